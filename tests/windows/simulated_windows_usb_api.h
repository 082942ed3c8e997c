#pragma once
// WindowsUsbApi over a SimulatedBus, for running the WinUSB device class under
// Wine. SetupAPI lists every present device of the bus in plug order, in
// either mode, under a path made of its vendor and product ID; WinUSB opens
// only a device in application mode and serves its descriptor and control
// requests. Any call can be made to fail with any last error, and every
// handle made and released is counted.
// The configuration manager knows each device's USB node, in either mode, at
// a location of its own, and in bootloader mode a HID node under it whose
// interface path is the hidapi stand-in's ("sim:<index>").
// Listed over all classes (enumerator "USB"), each present device's USB node
// is bound to WinUSB in application mode and HidUsb in bootloader mode, with
// no problem, unless a test sets its driver or problem code.
// Each registered notification hears an interface arrival whenever a device
// is plugged in or restarts, on the thread that made the change.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <tarnwick/sim/simulated_bus.h>

#include "tarnwick/windows/windows_usb_api.h"

namespace tarnwick::windows {

class SimulatedWindowsUsbApi final : public WindowsUsbApi {
 public:
  enum class Call {
    GetClassDevs,
    EnumDeviceInterfaces,
    DetailSize,  // the first detail call, which asks for the size
    Detail,
    CreateDeviceFile,
    WinUsbInitialize,
    WinUsbGetDescriptor,
    WinUsbControlTransfer,
    LocationPaths,         // fails with CR_NO_SUCH_VALUE, the error as the value's
    RegisterNotification,  // fails with CR_FAILURE
  };
  static constexpr size_t kEveryDevice = SIZE_MAX;

  struct Counts {
    int listsMade = 0;
    int listsDestroyed = 0;
    int filesOpened = 0;
    int filesClosed = 0;
    int interfacesMade = 0;
    int interfacesFreed = 0;
    int unknownHandles = 0;  // releases of a handle that is not open: double or stray
  };

  // The bus must outlive this object.
  explicit SimulatedWindowsUsbApi(sim::SimulatedBus &bus) : bus_(bus) {}
  ~SimulatedWindowsUsbApi() override;

  // From now on the call fails, with this last error (0 too), for the device
  // at this bus index or for every device.
  void Fail(Call call, DWORD error, size_t device = kEveryDevice);
  void ClearFaults();
  // The interface path listed for the device at this bus index.
  void SetPath(size_t device, std::wstring path);
  static std::wstring PathOf(uint16_t productId, size_t device);
  // The location of the device at this bus index, in either mode.
  void SetLocation(size_t device, std::wstring location);
  static std::wstring LocationOf(size_t device);
  // The driver service bound to the device at this bus index ("": none).
  void SetService(size_t device, std::wstring service);
  // The problem code Windows reports for the device at this bus index.
  void SetProblem(size_t device, ULONG problem);

  Counts counts() const;
  // The setup packet of each control transfer that reached WinUSB, as its 8 bytes.
  std::vector<std::array<uint8_t, 8>> controlTransfers() const;

  HDEVINFO GetClassDevs(const GUID *classGuid, PCWSTR enumerator, HWND parent,
                        DWORD flags) const override;
  BOOL EnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA deviceInfo, const GUID *interfaceGuid,
                            DWORD index, PSP_DEVICE_INTERFACE_DATA interfaceData) const override;
  BOOL GetDeviceInterfaceDetail(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD detailSize,
                                PDWORD requiredSize, PSP_DEVINFO_DATA deviceInfo) const override;
  BOOL DestroyDeviceInfoList(HDEVINFO set) const override;
  BOOL EnumDeviceInfo(HDEVINFO set, DWORD index, PSP_DEVINFO_DATA deviceInfo) const override;
  BOOL GetDeviceInstanceId(HDEVINFO set, PSP_DEVINFO_DATA deviceInfo, PWSTR instanceId, DWORD size,
                           PDWORD requiredSize) const override;
  HANDLE CreateDeviceFile(PCWSTR path, DWORD access, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                          HANDLE templateFile) const override;
  BOOL CloseDeviceFile(HANDLE file) const override;
  BOOL WinUsbInitialize(HANDLE file, PWINUSB_INTERFACE_HANDLE usbInterface) const override;
  BOOL WinUsbFree(WINUSB_INTERFACE_HANDLE usbInterface) const override;
  BOOL WinUsbGetDescriptor(WINUSB_INTERFACE_HANDLE usbInterface, UCHAR type, UCHAR index,
                           USHORT languageId, PUCHAR buffer, ULONG length,
                           PULONG received) const override;
  BOOL WinUsbControlTransfer(WINUSB_INTERFACE_HANDLE usbInterface, WINUSB_SETUP_PACKET setup,
                             PUCHAR buffer, ULONG length, PULONG transferred,
                             LPOVERLAPPED overlapped) const override;
  CONFIGRET GetDeviceInterfaceProperty(PCWSTR interfacePath, const DEVPROPKEY *key,
                                       DEVPROPTYPE *type, PBYTE buffer, PULONG size,
                                       ULONG flags) const override;
  CONFIGRET LocateDevNode(PDEVINST node, DEVINSTID_W instanceId, ULONG flags) const override;
  CONFIGRET GetParent(PDEVINST parent, DEVINST node, ULONG flags) const override;
  CONFIGRET GetDevNodeRegistryProperty(DEVINST node, ULONG property, PULONG type, PVOID buffer,
                                       PULONG length, ULONG flags) const override;
  CONFIGRET GetDevNodeStatus(PULONG status, PULONG problem, DEVINST node,
                             ULONG flags) const override;
  CONFIGRET RegisterNotification(PCM_NOTIFY_FILTER filter, PVOID context,
                                 PCM_NOTIFY_CALLBACK callback,
                                 PHCMNOTIFICATION notification) const override;
  CONFIGRET UnregisterNotification(HCMNOTIFICATION notification) const override;
  DWORD LastError() const override;

 private:
  struct Fault {
    Call call;
    DWORD error;
    size_t device;
  };
  // One listed interface: the device's bus index and its path.
  struct Listed {
    size_t device;
    std::wstring path;
  };
  // An open file or WinUSB interface: the device as it was when opened.
  struct Opened {
    size_t device;
    uint32_t generation;
  };

  struct Notification {
    PVOID context;
    PCM_NOTIFY_CALLBACK callback;
  };
  void Notify() const;

  // True, with the fault's error as last error, when the call is to fail.
  bool Faulted(Call call, size_t device) const;
  std::wstring PathLocked(size_t device, uint16_t productId) const;
  // CM_DRP_SERVICE of a USB node.
  CONFIGRET ServiceLocked(DEVINST node, PULONG type, PVOID buffer, PULONG length) const;
  // The bus index of a present device's USB node, or kEveryDevice for any other node.
  size_t UsbDeviceLocked(DEVINST node) const;
  // A device node's instance ID; empty when the node is not present.
  std::wstring InstanceIdLocked(DEVINST node) const;
  // The device an interface was initialized on, while it has not restarted since.
  sim::SimulatedDevice *DeviceOf(WINUSB_INTERFACE_HANDLE usbInterface) const;

  sim::SimulatedBus &bus_;
  mutable std::mutex mutex_;
  std::vector<Fault> faults_;
  std::map<size_t, std::wstring> paths_;
  std::map<size_t, std::wstring> locations_;
  std::map<size_t, std::wstring> services_;
  std::map<size_t, ULONG> problems_;
  mutable Counts counts_;
  mutable std::vector<std::array<uint8_t, 8>> controlTransfers_;
  mutable std::map<void *, std::unique_ptr<std::vector<Listed>>> lists_;
  mutable std::map<void *, std::unique_ptr<Opened>> files_;
  mutable std::map<void *, std::unique_ptr<Opened>> interfaces_;
  // Its own lock: a restart notifies with the device's mutex held.
  mutable std::atomic<bool> listening_{false};
  mutable std::mutex notifyMutex_;
  mutable std::map<void *, std::unique_ptr<Notification>> notifications_;
};

}  // namespace tarnwick::windows
