#pragma once
// The system's SetupAPI and kernel calls, and WinUSB and the configuration
// manager's calls loaded from System32 when this object is made (the program
// imports neither DLL, so it starts where WinUSB is missing and says so).

#include "tarnwick/windows/windows_usb_api.h"

namespace tarnwick::windows {

class SystemWindowsUsbApi final : public WindowsUsbApi {
 public:
  // The name is for tests; the program always loads System32's winusb.dll.
  explicit SystemWindowsUsbApi(const wchar_t *winUsbName = L"winusb.dll");
  ~SystemWindowsUsbApi() override;
  SystemWindowsUsbApi(const SystemWindowsUsbApi &) = delete;
  SystemWindowsUsbApi &operator=(const SystemWindowsUsbApi &) = delete;

  // 0 when the DLL and its four functions were found; else ERROR_MOD_NOT_FOUND
  // or ERROR_PROC_NOT_FOUND, which each WinUSB call then fails with.
  DWORD LoadError() const { return loadError_; }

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
  // Each answers CR_CALL_NOT_IMPLEMENTED when cfgmgr32.dll lacks it.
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
  // False, with the load error as the thread's last error, when WinUSB is not there.
  bool Loaded() const;

  HMODULE module_ = nullptr;
  DWORD loadError_ = 0;
  decltype(&::WinUsb_Initialize) initialize_ = nullptr;
  decltype(&::WinUsb_Free) free_ = nullptr;
  decltype(&::WinUsb_GetDescriptor) getDescriptor_ = nullptr;
  decltype(&::WinUsb_ControlTransfer) controlTransfer_ = nullptr;

  // Newer than mingw-w64's cfgmgr32.h, which does not declare it.
  using InterfacePropertyFunction = CONFIGRET(WINAPI *)(PCWSTR, const DEVPROPKEY *, DEVPROPTYPE *,
                                                        PBYTE, PULONG, ULONG);
  HMODULE configManager_ = nullptr;
  InterfacePropertyFunction interfaceProperty_ = nullptr;
  decltype(&::CM_Locate_DevNodeW) locateDevNode_ = nullptr;
  decltype(&::CM_Get_Parent) getParent_ = nullptr;
  decltype(&::CM_Get_DevNode_Registry_PropertyW) registryProperty_ = nullptr;
  decltype(&::CM_Get_DevNode_Status) devNodeStatus_ = nullptr;
  using RegisterFunction = CONFIGRET(WINAPI *)(PCM_NOTIFY_FILTER, PVOID, PCM_NOTIFY_CALLBACK,
                                               PHCMNOTIFICATION);
  using UnregisterFunction = CONFIGRET(WINAPI *)(HCMNOTIFICATION);
  RegisterFunction registerNotification_ = nullptr;
  UnregisterFunction unregisterNotification_ = nullptr;
};

}  // namespace tarnwick::windows
