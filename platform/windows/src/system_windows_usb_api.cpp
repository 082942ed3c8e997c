#include "tarnwick/windows/system_windows_usb_api.h"

namespace tarnwick::windows {
namespace {

// GetProcAddress's generic pointer, as the function it names; through
// void (*)() so that the compiler accepts the cast between function types.
template <typename Function>
bool Resolve(HMODULE module, const char *name, Function &out) {
  // A missing name sets out to null; it does not keep its old value.
  out = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  return out != nullptr;
}

}  // namespace

SystemWindowsUsbApi::SystemWindowsUsbApi(const wchar_t *winUsbName) {
  configManager_ = LoadLibraryExW(L"cfgmgr32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (configManager_ != nullptr) {
    // Each one alone: a missing one fails only its own calls.
    Resolve(configManager_, "CM_Get_Device_Interface_PropertyW", interfaceProperty_);
    Resolve(configManager_, "CM_Locate_DevNodeW", locateDevNode_);
    Resolve(configManager_, "CM_Get_Parent", getParent_);
    Resolve(configManager_, "CM_Get_DevNode_Registry_PropertyW", registryProperty_);
    Resolve(configManager_, "CM_Get_DevNode_Status", devNodeStatus_);
    Resolve(configManager_, "CM_Register_Notification", registerNotification_);
    Resolve(configManager_, "CM_Unregister_Notification", unregisterNotification_);
  }
  // System32 only: a winusb.dll planted beside the program is never loaded.
  module_ = LoadLibraryExW(winUsbName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module_ == nullptr) {
    loadError_ = ERROR_MOD_NOT_FOUND;
    return;
  }
  const bool found = Resolve(module_, "WinUsb_Initialize", initialize_) &&
                     Resolve(module_, "WinUsb_Free", free_) &&
                     Resolve(module_, "WinUsb_GetDescriptor", getDescriptor_) &&
                     Resolve(module_, "WinUsb_ControlTransfer", controlTransfer_);
  if (!found) loadError_ = ERROR_PROC_NOT_FOUND;
}

SystemWindowsUsbApi::~SystemWindowsUsbApi() {
  if (module_ != nullptr) FreeLibrary(module_);
  if (configManager_ != nullptr) FreeLibrary(configManager_);
}

// Sets the last error again at each refused call, since other Windows calls in between may have
// overwritten it.
bool SystemWindowsUsbApi::Loaded() const {
  if (loadError_ == 0) return true;
  SetLastError(loadError_);
  return false;
}

// Failure is INVALID_HANDLE_VALUE, not null; a list that was returned is released with
// DestroyDeviceInfoList.
HDEVINFO SystemWindowsUsbApi::GetClassDevs(const GUID *classGuid, PCWSTR enumerator, HWND parent,
                                           DWORD flags) const {
  return SetupDiGetClassDevsW(classGuid, enumerator, parent, flags);
}

// The index counts from 0; past the last interface the result is FALSE with ERROR_NO_MORE_ITEMS.
BOOL SystemWindowsUsbApi::EnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA deviceInfo,
                                               const GUID *interfaceGuid, DWORD index,
                                               PSP_DEVICE_INTERFACE_DATA interfaceData) const {
  return SetupDiEnumDeviceInterfaces(set, deviceInfo, interfaceGuid, index, interfaceData);
}

// A null detail with detailSize 0 fails with ERROR_INSUFFICIENT_BUFFER but fills requiredSize. For
// the call that fetches the path, detail->cbSize must hold the size of the fixed structure, not
// detailSize.
BOOL SystemWindowsUsbApi::GetDeviceInterfaceDetail(HDEVINFO set,
                                                   PSP_DEVICE_INTERFACE_DATA interfaceData,
                                                   PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail,
                                                   DWORD detailSize, PDWORD requiredSize,
                                                   PSP_DEVINFO_DATA deviceInfo) const {
  return SetupDiGetDeviceInterfaceDetailW(set, interfaceData, detail, detailSize, requiredSize,
                                          deviceInfo);
}

BOOL SystemWindowsUsbApi::DestroyDeviceInfoList(HDEVINFO set) const {
  return SetupDiDestroyDeviceInfoList(set);
}

BOOL SystemWindowsUsbApi::EnumDeviceInfo(HDEVINFO set, DWORD index,
                                         PSP_DEVINFO_DATA deviceInfo) const {
  return SetupDiEnumDeviceInfo(set, index, deviceInfo);
}

BOOL SystemWindowsUsbApi::GetDeviceInstanceId(HDEVINFO set, PSP_DEVINFO_DATA deviceInfo,
                                              PWSTR instanceId, DWORD size,
                                              PDWORD requiredSize) const {
  return SetupDiGetDeviceInstanceIdW(set, deviceInfo, instanceId, size, requiredSize);
}

// A failed open gives INVALID_HANDLE_VALUE. WinUSB needs FILE_FLAG_OVERLAPPED among the flags.
HANDLE SystemWindowsUsbApi::CreateDeviceFile(PCWSTR path, DWORD access, DWORD shareMode,
                                             LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                             DWORD flags, HANDLE templateFile) const {
  return CreateFileW(path, access, shareMode, security, disposition, flags, templateFile);
}

BOOL SystemWindowsUsbApi::CloseDeviceFile(HANDLE file) const { return CloseHandle(file); }

BOOL SystemWindowsUsbApi::WinUsbInitialize(HANDLE file,
                                           PWINUSB_INTERFACE_HANDLE usbInterface) const {
  return Loaded() ? initialize_(file, usbInterface) : FALSE;
}

// Belongs before CloseDeviceFile on the file the interface was opened from.
BOOL SystemWindowsUsbApi::WinUsbFree(WINUSB_INTERFACE_HANDLE usbInterface) const {
  return Loaded() ? free_(usbInterface) : FALSE;
}

BOOL SystemWindowsUsbApi::WinUsbGetDescriptor(WINUSB_INTERFACE_HANDLE usbInterface, UCHAR type,
                                              UCHAR index, USHORT languageId, PUCHAR buffer,
                                              ULONG length, PULONG received) const {
  return Loaded() ? getDescriptor_(usbInterface, type, index, languageId, buffer, length, received)
                  : FALSE;
}

// With a null overlapped the call waits until the transfer has ended.
BOOL SystemWindowsUsbApi::WinUsbControlTransfer(WINUSB_INTERFACE_HANDLE usbInterface,
                                                WINUSB_SETUP_PACKET setup, PUCHAR buffer,
                                                ULONG length, PULONG transferred,
                                                LPOVERLAPPED overlapped) const {
  return Loaded() ? controlTransfer_(usbInterface, setup, buffer, length, transferred, overlapped)
                  : FALSE;
}

CONFIGRET SystemWindowsUsbApi::GetDeviceInterfaceProperty(PCWSTR interfacePath,
                                                          const DEVPROPKEY *key, DEVPROPTYPE *type,
                                                          PBYTE buffer, PULONG size,
                                                          ULONG flags) const {
  return interfaceProperty_ != nullptr
             ? interfaceProperty_(interfacePath, key, type, buffer, size, flags)
             : CR_CALL_NOT_IMPLEMENTED;
}

CONFIGRET SystemWindowsUsbApi::LocateDevNode(PDEVINST node, DEVINSTID_W instanceId,
                                             ULONG flags) const {
  return locateDevNode_ != nullptr ? locateDevNode_(node, instanceId, flags)
                                   : CR_CALL_NOT_IMPLEMENTED;
}

CONFIGRET SystemWindowsUsbApi::GetParent(PDEVINST parent, DEVINST node, ULONG flags) const {
  return getParent_ != nullptr ? getParent_(parent, node, flags) : CR_CALL_NOT_IMPLEMENTED;
}

CONFIGRET SystemWindowsUsbApi::GetDevNodeRegistryProperty(DEVINST node, ULONG property, PULONG type,
                                                          PVOID buffer, PULONG length,
                                                          ULONG flags) const {
  return registryProperty_ != nullptr
             ? registryProperty_(node, property, type, buffer, length, flags)
             : CR_CALL_NOT_IMPLEMENTED;
}

CONFIGRET SystemWindowsUsbApi::GetDevNodeStatus(PULONG status, PULONG problem, DEVINST node,
                                                ULONG flags) const {
  return devNodeStatus_ != nullptr ? devNodeStatus_(status, problem, node, flags)
                                   : CR_CALL_NOT_IMPLEMENTED;
}

CONFIGRET SystemWindowsUsbApi::RegisterNotification(PCM_NOTIFY_FILTER filter, PVOID context,
                                                    PCM_NOTIFY_CALLBACK callback,
                                                    PHCMNOTIFICATION notification) const {
  // Both or neither: a registration that cannot be undone is never made.
  if (registerNotification_ == nullptr || unregisterNotification_ == nullptr) {
    return CR_CALL_NOT_IMPLEMENTED;
  }
  return registerNotification_(filter, context, callback, notification);
}

CONFIGRET SystemWindowsUsbApi::UnregisterNotification(HCMNOTIFICATION notification) const {
  return unregisterNotification_ != nullptr ? unregisterNotification_(notification)
                                            : CR_CALL_NOT_IMPLEMENTED;
}

// Read it directly after the failed call: a later Windows call on the same thread can replace the
// value.
DWORD SystemWindowsUsbApi::LastError() const { return GetLastError(); }

}  // namespace tarnwick::windows
