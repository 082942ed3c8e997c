#pragma once
// The SetupAPI, file and WinUSB calls of the application-mode device, as an
// object: the program loads WinUSB at run time (SystemWindowsUsbApi), and the
// tests run the same device class over a simulated bus, as Wine has no WinUSB.

// clang-format off
#include <windows.h>
#include <cfgmgr32.h>
#include <devpropdef.h>
#include <setupapi.h>
#include <winusb.h>
// clang-format on

namespace tarnwick::windows {

class WindowsUsbApi {
 public:
  virtual ~WindowsUsbApi() = default;

  // SetupDiGetClassDevsW, SetupDiEnumDeviceInterfaces,
  // SetupDiGetDeviceInterfaceDetailW and SetupDiDestroyDeviceInfoList.
  virtual HDEVINFO GetClassDevs(const GUID *classGuid, PCWSTR enumerator, HWND parent,
                                DWORD flags) const = 0;
  virtual BOOL EnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA deviceInfo,
                                    const GUID *interfaceGuid, DWORD index,
                                    PSP_DEVICE_INTERFACE_DATA interfaceData) const = 0;
  virtual BOOL GetDeviceInterfaceDetail(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                        PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD detailSize,
                                        PDWORD requiredSize, PSP_DEVINFO_DATA deviceInfo) const = 0;
  virtual BOOL DestroyDeviceInfoList(HDEVINFO set) const = 0;
  // SetupDiEnumDeviceInfo and SetupDiGetDeviceInstanceIdW: the devices of a
  // list made without DIGCF_DEVICEINTERFACE, as the doctor lists every class.
  virtual BOOL EnumDeviceInfo(HDEVINFO set, DWORD index, PSP_DEVINFO_DATA deviceInfo) const = 0;
  virtual BOOL GetDeviceInstanceId(HDEVINFO set, PSP_DEVINFO_DATA deviceInfo, PWSTR instanceId,
                                   DWORD size, PDWORD requiredSize) const = 0;

  // CreateFileW and CloseHandle on a device path.
  virtual HANDLE CreateDeviceFile(PCWSTR path, DWORD access, DWORD shareMode,
                                  LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                  HANDLE templateFile) const = 0;
  virtual BOOL CloseDeviceFile(HANDLE file) const = 0;

  virtual BOOL WinUsbInitialize(HANDLE file, PWINUSB_INTERFACE_HANDLE usbInterface) const = 0;
  virtual BOOL WinUsbFree(WINUSB_INTERFACE_HANDLE usbInterface) const = 0;
  virtual BOOL WinUsbGetDescriptor(WINUSB_INTERFACE_HANDLE usbInterface, UCHAR type, UCHAR index,
                                   USHORT languageId, PUCHAR buffer, ULONG length,
                                   PULONG received) const = 0;
  virtual BOOL WinUsbControlTransfer(WINUSB_INTERFACE_HANDLE usbInterface,
                                     WINUSB_SETUP_PACKET setup, PUCHAR buffer, ULONG length,
                                     PULONG transferred, LPOVERLAPPED overlapped) const = 0;

  // CM_Get_Device_Interface_PropertyW, CM_Locate_DevNodeW, CM_Get_Parent and
  // CM_Get_DevNode_Registry_PropertyW: from an interface path to its device
  // node, the node above, and where a node sits on the bus.
  virtual CONFIGRET GetDeviceInterfaceProperty(PCWSTR interfacePath, const DEVPROPKEY *key,
                                               DEVPROPTYPE *type, PBYTE buffer, PULONG size,
                                               ULONG flags) const = 0;
  virtual CONFIGRET LocateDevNode(PDEVINST node, DEVINSTID_W instanceId, ULONG flags) const = 0;
  virtual CONFIGRET GetParent(PDEVINST parent, DEVINST node, ULONG flags) const = 0;
  virtual CONFIGRET GetDevNodeRegistryProperty(DEVINST node, ULONG property, PULONG type,
                                               PVOID buffer, PULONG length, ULONG flags) const = 0;
  // CM_Get_DevNode_Status: whether the node has a problem, and its code.
  virtual CONFIGRET GetDevNodeStatus(PULONG status, PULONG problem, DEVINST node,
                                     ULONG flags) const = 0;

  // CM_Register_Notification and CM_Unregister_Notification: word of an
  // interface class's devices arriving and leaving. Not every table has them.
  virtual CONFIGRET RegisterNotification(PCM_NOTIFY_FILTER filter, PVOID context,
                                         PCM_NOTIFY_CALLBACK callback,
                                         PHCMNOTIFICATION notification) const {
    (void)filter, (void)context, (void)callback, (void)notification;
    return CR_CALL_NOT_IMPLEMENTED;
  }
  virtual CONFIGRET UnregisterNotification(HCMNOTIFICATION notification) const {
    (void)notification;
    return CR_CALL_NOT_IMPLEMENTED;
  }

  // GetLastError of the calling thread, right after a call above failed.
  virtual DWORD LastError() const = 0;
};

}  // namespace tarnwick::windows
