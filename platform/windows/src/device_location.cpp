#include "tarnwick/windows/device_location.h"

#include <vector>

// clang-format off
#include <windows.h>
#include <initguid.h>
#include <devpkey.h>
// clang-format on

#include "tarnwick/windows/windows_usb_api.h"

namespace tarnwick::windows {
namespace {

std::optional<DEVINST> NodeOfInterface(const WindowsUsbApi &api, const std::wstring &path) {
  // One more than the longest ID, so that the ID read always ends in a null.
  wchar_t instanceId[MAX_DEVICE_ID_LEN + 1] = {};
  ULONG size = MAX_DEVICE_ID_LEN * sizeof(wchar_t);
  DEVPROPTYPE type = 0;
  if (api.GetDeviceInterfaceProperty(path.c_str(), &DEVPKEY_Device_InstanceId, &type,
                                     reinterpret_cast<PBYTE>(instanceId), &size, 0) != CR_SUCCESS ||
      type != DEVPROP_TYPE_STRING) {
    return std::nullopt;
  }
  DEVINST node = 0;
  if (api.LocateDevNode(&node, instanceId, CM_LOCATE_DEVNODE_NORMAL) != CR_SUCCESS) {
    return std::nullopt;
  }
  return node;
}

// The first string of the node's location paths (a list of strings).
std::optional<std::wstring> FirstLocationPath(const WindowsUsbApi &api, DEVINST node) {
  ULONG type = 0;
  ULONG length = 0;
  if (api.GetDevNodeRegistryProperty(node, CM_DRP_LOCATION_PATHS, &type, nullptr, &length, 0) !=
          CR_BUFFER_SMALL ||
      length == 0) {
    return std::nullopt;
  }
  // One more character than asked for: the value may lack its final null.
  std::vector<wchar_t> value(length / sizeof(wchar_t) + 1, L'\0');
  if (api.GetDevNodeRegistryProperty(node, CM_DRP_LOCATION_PATHS, &type, value.data(), &length,
                                     0) != CR_SUCCESS ||
      type != REG_MULTI_SZ) {
    return std::nullopt;
  }
  std::wstring first(value.data());
  if (first.empty()) return std::nullopt;
  return first;
}

}  // namespace

std::optional<std::wstring> UsbDeviceLocation(const WindowsUsbApi &api,
                                              const std::wstring &interfacePath) {
  const std::optional<DEVINST> node = NodeOfInterface(api, interfacePath);
  if (!node) return std::nullopt;
  return FirstLocationPath(api, *node);
}

std::optional<std::wstring> UsbNodeLocation(const WindowsUsbApi &api, unsigned long node) {
  return FirstLocationPath(api, node);
}

std::optional<std::wstring> HidDeviceLocation(const WindowsUsbApi &api,
                                              const std::wstring &hidPath) {
  const std::optional<DEVINST> node = NodeOfInterface(api, hidPath);
  DEVINST parent = 0;
  if (!node || api.GetParent(&parent, *node, 0) != CR_SUCCESS) return std::nullopt;
  const std::optional<std::wstring> location = FirstLocationPath(api, parent);
  if (!location) return std::nullopt;
  return std::wstring(DeviceOfInterfaceLocation(*location));
}

std::wstring_view DeviceOfInterfaceLocation(std::wstring_view location) {
  constexpr std::wstring_view kInterface = L"#USBMI(";
  const size_t at = location.rfind(kInterface);
  if (at == std::wstring_view::npos || location.back() != L')' ||
      location.find(L'#', at + 1) != std::wstring_view::npos) {
    return location;
  }
  return location.substr(0, at);
}

}  // namespace tarnwick::windows
