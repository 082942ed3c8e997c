// clang-format off
#include <windows.h>
#include <cfgmgr32.h>
#include <setupapi.h>
#include <initguid.h>
#include <usbiodef.h>
// clang-format on

#include <cctype>
#include <cwchar>
#include <cwctype>
#include <string_view>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>

#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/windows/device_location.h>
#include <tarnwick/windows/ostrel_devices.h>
#include <tarnwick/windows/system_windows_usb_api.h>

namespace tarnwick::windows {
namespace {

std::string Ascii(const std::wstring &text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// A node's driver service ("WinUSB"), or empty when none is bound.
std::wstring Service(const WindowsUsbApi &api, DEVINST node) {
  wchar_t buffer[256] = {};
  ULONG type = 0;
  ULONG length = sizeof buffer - sizeof(wchar_t);  // the last one stays a null
  if (api.GetDevNodeRegistryProperty(node, CM_DRP_SERVICE, &type, buffer, &length, 0) !=
          CR_SUCCESS ||
      type != REG_SZ) {
    return {};
  }
  return buffer;
}

// "USB\VID_7C2E&PID_001A\5&..." : the IDs, or false for another kind of name.
bool IdsOf(const std::wstring &instance, uint16_t &vendor, uint16_t &product) {
  unsigned v = 0, p = 0;
  if (std::swscanf(instance.c_str(), L"USB\\VID_%4x&PID_%4x", &v, &p) != 2) return false;
  vendor = static_cast<uint16_t>(v);
  product = static_cast<uint16_t>(p);
  return true;
}

// A USB device's interface path is "\\?\" and its instance ID with '#' for '\', then "#{class}".
bool PathOfInstance(std::wstring_view path, const std::wstring &instance) {
  constexpr std::wstring_view kPrefix = L"\\\\?\\";
  if (!path.starts_with(kPrefix) || path.size() < kPrefix.size() + instance.size() + 1) {
    return false;
  }
  for (size_t i = 0; i < instance.size(); ++i) {
    const wchar_t want = instance[i] == L'\\' ? L'#' : instance[i];
    if (std::towupper(path[kPrefix.size() + i]) != std::towupper(want)) return false;
  }
  return path[kPrefix.size() + instance.size()] == L'#';
}

// Opened as the updater opens it, a device another program holds fails with a sharing violation.
bool InUse(const WindowsUsbApi &api, const std::wstring &instance) {
  HDEVINFO set = api.GetClassDevs(&GUID_DEVINTERFACE_USB_DEVICE, nullptr, nullptr,
                                  DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return false;
  bool inUse = false;
  SP_DEVICE_INTERFACE_DATA entry{};
  entry.cbSize = sizeof entry;
  for (DWORD i = 0;
       api.EnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USB_DEVICE, i, &entry); ++i) {
    alignas(SP_DEVICE_INTERFACE_DETAIL_DATA_W) unsigned char storage[2048] = {};
    auto *detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(storage);
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!api.GetDeviceInterfaceDetail(set, &entry, detail, sizeof storage, nullptr, nullptr) ||
        !PathOfInstance(detail->DevicePath, instance)) {
      continue;
    }
    HANDLE file = api.CreateDeviceFile(detail->DevicePath, GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OVERLAPPED, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      inUse = api.LastError() == ERROR_SHARING_VIOLATION;
    } else {
      api.CloseDeviceFile(file);
    }
    break;
  }
  api.DestroyDeviceInfoList(set);
  return inUse;
}

UsbDeviceFacts Describe(const WindowsUsbApi &api, const std::wstring &instance, DEVINST node) {
  UsbDeviceFacts device;
  IdsOf(instance, device.vendorId, device.productId);
  device.instanceId = Ascii(instance);
  device.location = Ascii(UsbNodeLocation(api, node).value_or(L""));
  device.service = Ascii(Service(api, node));
  ULONG status = 0, problem = 0;
  if (api.GetDevNodeStatus(&status, &problem, node, 0) == CR_SUCCESS &&
      (status & DN_HAS_PROBLEM) != 0) {
    device.problemCode = problem;
  }
  device.inUse = InUse(api, instance);
  return device;
}

}  // namespace

// The installer's package lands in the driver store as an oem*.inf that names our vendor ID.
bool DriverPackagePresent() {
  wchar_t windows[MAX_PATH] = {};
  if (GetWindowsDirectoryW(windows, MAX_PATH) == 0) return false;
  const std::wstring folder = std::wstring(windows) + L"\\INF\\";
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + L"oem*.inf").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool present = false;
  do {
    std::ifstream in(std::filesystem::path(folder + found.cFileName), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::string narrow;  // INF files come in UTF-16 too: keep the ASCII bytes only
    for (char c : text) {
      if (c != 0) narrow += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    present = narrow.find("VID_7C2E") != std::string::npos;
  } while (!present && FindNextFileW(search, &found));
  FindClose(search);
  return present;
}

std::vector<UsbDeviceFacts> ListOstrelUsbDevices(const WindowsUsbApi &api) {
  std::vector<UsbDeviceFacts> devices;
  HDEVINFO set = api.GetClassDevs(nullptr, L"USB", nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return devices;
  SP_DEVINFO_DATA info{};
  info.cbSize = sizeof info;
  for (DWORD i = 0; api.EnumDeviceInfo(set, i, &info); ++i) {
    wchar_t instance[MAX_DEVICE_ID_LEN + 1] = {};
    uint16_t vendor = 0, product = 0;
    if (!api.GetDeviceInstanceId(set, &info, instance, MAX_DEVICE_ID_LEN, nullptr) ||
        !IdsOf(instance, vendor, product) || vendor != kOstrelVendorId) {
      continue;
    }
    devices.push_back(Describe(api, instance, info.DevInst));
  }
  api.DestroyDeviceInfoList(set);
  return devices;
}

}  // namespace tarnwick::windows
