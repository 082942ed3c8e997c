#include <tarnwick/flash/winusb_app_mode_lister.h>

#include <algorithm>
#include <cwctype>
#include <span>

#include <tarnwick/device/device_descriptor.h>
#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/windows/device_location.h>
#include <tarnwick/windows/device_path.h>
#include <tarnwick/windows/system_windows_usb_api.h>
#include <tarnwick/windows/wide_text.h>
#include <tarnwick/windows/winusb_app_mode_device.h>

namespace tarnwick::flash {
namespace {

constexpr UCHAR kDeviceDescriptorType = 1;  // USB_DEVICE_DESCRIPTOR_TYPE

// The model whose match string the path holds; the search found it by that.
uint16_t ProductIdInPath(const std::wstring &path) {
  std::wstring lower = path;
  // Only the path is lowered here, so a match string has to be lower case itself to be found.
  for (wchar_t &c : lower) c = static_cast<wchar_t>(std::towlower(c));
  for (const OstrelModel &model : kOstrelModels) {
    if (lower.find(windows::AppModeMatchString(model.appProductId)) != std::wstring::npos) {
      return model.appProductId;
    }
  }
  // No model matched; the device is still listed, with product id 0.
  return 0;
}

// The location path as the lister names places; none for a device that
// Windows gives none: a present USB device has one, so that device is leaving
// (it restarted as it was listed).
std::optional<std::string> LocationOfDevice(const windows::WindowsUsbApi &api,
                                            const std::wstring &path) {
  const std::optional<std::wstring> location = windows::UsbDeviceLocation(api, path);
  if (!location) return std::nullopt;
  return windows::Narrow(*location);
}

HANDLE OpenDevice(const windows::WindowsUsbApi &api, const std::wstring &path) {
  return api.CreateDeviceFile(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
}

// bcdDevice, when the device opens and answers with a whole descriptor.
std::optional<uint16_t> ReadVersion(const windows::WindowsUsbApi &api, const std::wstring &path) {
  HANDLE file = OpenDevice(api, path);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<uint16_t> version;
  WINUSB_INTERFACE_HANDLE usbInterface = nullptr;
  if (api.WinUsbInitialize(file, &usbInterface)) {
    UCHAR bytes[kDeviceDescriptorSize] = {};
    ULONG received = 0;
    if (api.WinUsbGetDescriptor(usbInterface, kDeviceDescriptorType, 0, 0, bytes,
                                kDeviceDescriptorSize, &received)) {
      const auto descriptor =
          ParseDeviceDescriptor(std::span(bytes, std::min<size_t>(received, sizeof bytes)));
      if (descriptor) version = descriptor->bcdDevice;
    }
    api.WinUsbFree(usbInterface);
  }
  api.CloseDeviceFile(file);
  return version;
}

RestartOutcome SendRestart(const windows::WindowsUsbApi &api, const std::wstring &path) {
  HANDLE file = OpenDevice(api, path);
  if (file == INVALID_HANDLE_VALUE) {
    // WinUSB lets one program at a time open the device.
    return api.LastError() == ERROR_ACCESS_DENIED ? RestartOutcome::InUse
                                                  : RestartOutcome::NoDevice;
  }
  RestartOutcome outcome = RestartOutcome::NoDevice;
  WINUSB_INTERFACE_HANDLE usbInterface = nullptr;
  if (api.WinUsbInitialize(file, &usbInterface)) {
    ULONG transferred = 0;
    // The device restarts at once, so the result is not looked at.
    api.WinUsbControlTransfer(usbInterface, windows::RestartSetupPacket(), nullptr, 0, &transferred,
                              nullptr);
    api.WinUsbFree(usbInterface);
    outcome = RestartOutcome::Sent;
  }
  api.CloseDeviceFile(file);
  return outcome;
}

}  // namespace

WinUsbAppModeLister::WinUsbAppModeLister()
    : ownApi_(std::make_unique<windows::SystemWindowsUsbApi>()), api_(*ownApi_) {}

WinUsbAppModeLister::WinUsbAppModeLister(const windows::WindowsUsbApi &api) : api_(api) {}

WinUsbAppModeLister::~WinUsbAppModeLister() = default;

std::vector<AppModeEntry> WinUsbAppModeLister::List() {
  std::vector<AppModeEntry> entries;
  for (const std::wstring &path : windows::FindAppModeDevicePaths(api_)) {
    std::optional<std::string> location = LocationOfDevice(api_, path);
    if (!location) continue;
    entries.push_back(
        {kOstrelVendorId, ProductIdInPath(path), std::move(*location), ReadVersion(api_, path)});
  }
  return entries;
}

std::optional<std::string> WinUsbAppModeLister::LocationOf(const std::string &hidPath) const {
  const std::optional<std::wstring> location =
      windows::HidDeviceLocation(api_, windows::Widen(hidPath));
  if (!location) return std::nullopt;
  return windows::Narrow(*location);
}

RestartOutcome WinUsbAppModeLister::RestartAt(const std::string &location) {
  for (const std::wstring &path : windows::FindAppModeDevicePaths(api_)) {
    if (LocationOfDevice(api_, path) == location) return SendRestart(api_, path);
  }
  return RestartOutcome::NoDevice;
}

}  // namespace tarnwick::flash
