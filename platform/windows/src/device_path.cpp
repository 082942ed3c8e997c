/*
 * Lists the present USB device interfaces and keeps the paths that name a supported vendor and
 * product ID. FindAppModeDevicePaths holds the SetupAPI set for the length of its loop, gets each
 * path through InterfacePath and filters it with IsAppModeDevicePath. CopyDevicePath stands apart
 * from that search and puts a path into a fixed-size buffer.
 */
#include "tarnwick/windows/device_path.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>

// clang-format off
#include <windows.h>
#include <initguid.h>
#include <setupapi.h>
#include <usbiodef.h>
// Only StringCchCopyW is used; the rest of the C library stays usable.
#define STRSAFE_NO_DEPRECATE
#include <strsafe.h>
// clang-format on

#include "tarnwick/updater/identities.h"
#include "tarnwick/windows/windows_usb_api.h"

namespace tarnwick::windows {
namespace {

// The path of one interface of the set, or an empty string.
std::wstring InterfacePath(const WindowsUsbApi &api, HDEVINFO set,
                           SP_DEVICE_INTERFACE_DATA &interfaceData) {
  DWORD size = 0;
  // This call has no buffer and is expected to fail; it is made for the size in bytes. If it
  // reports none, size stays 0 and the check below returns an empty path.
  api.GetDeviceInterfaceDetail(set, &interfaceData, nullptr, 0, &size, nullptr);
  if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
    return {};
  }
  HANDLE heap = GetProcessHeap();
  auto *detail =
      static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W *>(HeapAlloc(heap, HEAP_ZERO_MEMORY, size));
  if (detail == nullptr) {
    return {};
  }
  // SetupAPI wants the size of the fixed structure here, not of the longer buffer allocated, and
  // refuses the call otherwise.
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
  SP_DEVINFO_DATA deviceInfo{};
  deviceInfo.cbSize = sizeof(deviceInfo);
  std::wstring path;
  if (api.GetDeviceInterfaceDetail(set, &interfaceData, detail, size, nullptr, &deviceInfo)) {
    // The path runs to the end of the buffer at most, even if unterminated.
    const size_t room =
        (size - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)) / sizeof(wchar_t);
    path.assign(detail->DevicePath, wcsnlen(detail->DevicePath, room));
  }
  HeapFree(heap, 0, detail);
  return path;
}

// ASCII letters in upper case, as libusb compares Windows device paths.
std::wstring UpperCase(std::wstring_view text) {
  std::wstring upper(text);
  for (wchar_t &c : upper) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return upper;
}

}  // namespace

std::wstring AppModeMatchString(uint16_t productId) {
  // The narrow literal's sizeof counts its 17 characters and the terminator, so this holds 18 wide
  // ones. Padding to four digits keeps the length fixed: 0x19 becomes "0019".
  wchar_t text[sizeof("vid_7c2e&pid_0019")];
  std::swprintf(text, std::size(text), L"vid_%04x&pid_%04x", unsigned{kOstrelVendorId},
                unsigned{productId});
  return text;
}

bool IsAppModeDevicePath(std::wstring_view path) {
  // Both sides are put in upper case, so "VID_" and "vid_" match, and so do hex digits in either
  // case.
  const std::wstring upper = UpperCase(path);
  return std::any_of(kAppModeProductIds.begin(), kAppModeProductIds.end(), [&upper](uint16_t id) {
    return upper.find(UpperCase(AppModeMatchString(id))) != std::wstring::npos;
  });
}

int32_t CopyDevicePath(std::wstring_view path, DevicePath &out) {
  // A view need not end in a null character, which StringCchCopyW relies on, hence the copy.
  const std::wstring terminated(path);
  const HRESULT result = StringCchCopyW(out.data(), out.size(), terminated.c_str());
  return result == STRSAFE_E_INSUFFICIENT_BUFFER ? kDevicePathTooLong : 0;
}

std::vector<std::wstring> FindAppModeDevicePaths(const WindowsUsbApi &api) {
  std::vector<std::wstring> paths;
  HDEVINFO set = api.GetClassDevs(&GUID_DEVINTERFACE_USB_DEVICE, nullptr, nullptr,
                                  DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) {
    return paths;
  }
  SP_DEVICE_INTERFACE_DATA interfaceData{};
  // SetupAPI checks this size, so it must be set before the first enumeration call.
  interfaceData.cbSize = sizeof(interfaceData);
  for (DWORD index = 0;
       api.EnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USB_DEVICE, index, &interfaceData);
       ++index) {
    std::wstring path = InterfacePath(api, set, interfaceData);
    if (!path.empty() && IsAppModeDevicePath(path)) paths.push_back(std::move(path));
  }
  // The loop has no early exit, so the set is released here once, after the last path was read
  // from it.
  api.DestroyDeviceInfoList(set);
  return paths;
}

}  // namespace tarnwick::windows
