#include "tarnwick/windows/winusb_app_mode_device.h"

#include <algorithm>
#include <cwctype>
#include <span>

#include <tarnwick/device/device_descriptor.h>
#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/updater/identities.h>

#include "tarnwick/windows/device_location.h"
#include "tarnwick/windows/system_windows_usb_api.h"
#include "tarnwick/windows/wide_text.h"
#include "tarnwick/windows/windows_error.h"

namespace tarnwick::windows {
namespace {

constexpr UCHAR kDeviceDescriptorType = 1;  // USB_DEVICE_DESCRIPTOR_TYPE
constexpr ULONG kDeviceDescriptorLength = 18;

// The product whose match string the path holds; the search found it by that.
uint16_t ProductIdInPath(const std::wstring &path) {
  std::wstring lower = path;
  for (wchar_t &c : lower) c = static_cast<wchar_t>(std::towlower(c));
  for (const uint16_t productId : kAppModeProductIds) {
    if (lower.find(AppModeMatchString(productId)) != std::wstring::npos) return productId;
  }
  return 0;
}

// The location path as the list names ports; none for a device that Windows
// gives none: a present USB device has one, so that device is leaving (it
// restarted as it was listed).
std::optional<std::string> LocationOfDevice(const WindowsUsbApi &api, const std::wstring &path) {
  const std::optional<std::wstring> location = UsbDeviceLocation(api, path);
  if (!location) return std::nullopt;
  return Narrow(*location);
}

HANDLE OpenDeviceFile(const WindowsUsbApi &api, const wchar_t *path) {
  return api.CreateDeviceFile(path, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
}

// bcdDevice, when the device opens and answers with a whole descriptor.
std::optional<uint16_t> ReadVersion(const WindowsUsbApi &api, const std::wstring &path) {
  HANDLE file = OpenDeviceFile(api, path.c_str());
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

RestartOutcome SendRestart(const WindowsUsbApi &api, const std::wstring &path) {
  HANDLE file = OpenDeviceFile(api, path.c_str());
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
    api.WinUsbControlTransfer(usbInterface, RestartSetupPacket(), nullptr, 0, &transferred,
                              nullptr);
    api.WinUsbFree(usbInterface);
    outcome = RestartOutcome::Sent;
  }
  api.CloseDeviceFile(file);
  return outcome;
}

}  // namespace

WINUSB_SETUP_PACKET RestartSetupPacket() {
  WINUSB_SETUP_PACKET setup{};
  setup.RequestType = kRestartRequest.requestType;
  setup.Request = kRestartRequest.request;
  setup.Value = kRestartRequest.value;
  setup.Index = kRestartRequest.index;
  setup.Length = kRestartRequest.length;
  return setup;
}

// ownApi_ is declared before api_ in the class, so it is already built when the reference binds to
// it.
WinUsbAppModeDevice::WinUsbAppModeDevice()
    : ownApi_(std::make_unique<SystemWindowsUsbApi>()), api_(*ownApi_) {}

WinUsbAppModeDevice::WinUsbAppModeDevice(const WindowsUsbApi &api) : api_(api) {}

// The body runs before the members are destroyed, so an owned API still exists for the closing
// calls.
WinUsbAppModeDevice::~WinUsbAppModeDevice() { Release(); }

std::vector<AppModeEntry> WinUsbAppModeDevice::List() {
  std::vector<AppModeEntry> entries;
  for (const std::wstring &path : FindAppModeDevicePaths(api_)) {
    std::optional<std::string> location = LocationOfDevice(api_, path);
    if (!location) continue;
    entries.push_back(
        {kOstrelVendorId, ProductIdInPath(path), std::move(*location), ReadVersion(api_, path)});
  }
  return entries;
}

std::optional<std::string> WinUsbAppModeDevice::LocationOf(const std::string &hidPath) const {
  const std::optional<std::wstring> location = HidDeviceLocation(api_, Widen(hidPath));
  if (!location) return std::nullopt;
  return Narrow(*location);
}

RestartOutcome WinUsbAppModeDevice::RestartAt(const std::string &location) {
  for (const std::wstring &path : FindAppModeDevicePaths(api_)) {
    if (LocationOfDevice(api_, path) == location) return SendRestart(api_, path);
  }
  return RestartOutcome::NoDevice;
}

int32_t WinUsbAppModeDevice::SearchAndOpen() {
  Release();  // a device still open from before would otherwise leak its handles
  refusal_ = SearchRefusal::None;
  int32_t status = kNoDeviceFound;
  // A device that another program holds, or that another driver serves, must
  // not hide a usable one behind it.
  for (const std::wstring &path : FindAppModeDevicePaths(api_)) {
    const int32_t attempt = Open(path);
    if (attempt == 0) {
      // An earlier path may have set InUse, which no longer holds once a later one opens.
      refusal_ = SearchRefusal::None;
      return 0;
    }
    // Keeps the first failure: if two paths fail with 0x80070005 and then 0x80070002, the search
    // returns 0x80070005.
    if (status == kNoDeviceFound) status = attempt;
  }
  return status;
}

int32_t WinUsbAppModeDevice::Open(const std::wstring &path) {
  const int32_t copied = CopyDevicePath(path, devicePath_);
  if (copied != 0) {
    return copied;
  }
  HANDLE file = OpenDeviceFile(api_, devicePath_.data());
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = FailedCallError(api_.LastError());
    // WinUSB lets one program at a time open the device.
    if (error == ERROR_ACCESS_DENIED) refusal_ = SearchRefusal::InUse;
    return HResultFromWin32(error);
  }
  WINUSB_INTERFACE_HANDLE usbInterface = nullptr;
  if (!api_.WinUsbInitialize(file, &usbInterface)) {
    const int32_t status = HResultFromWin32(FailedCallError(api_.LastError()));
    api_.CloseDeviceFile(file);
    return status;
  }
  deviceFile_ = file;
  usbInterface_ = usbInterface;
  opened_ = 1;
  return 0;
}

DescriptorRead WinUsbAppModeDevice::ReadDeviceDescriptor() {
  DescriptorRead read;
  if (usbInterface_ == nullptr) {
    // What WinUSB itself answers for no interface; some WinUSB stand-ins abort
    // on a null handle instead.
    read.lastError = ERROR_INVALID_HANDLE;
    return read;
  }
  ULONG received = 0;
  read.callSucceeded =
      api_.WinUsbGetDescriptor(usbInterface_, kDeviceDescriptorType, 0, 0, read.bytes.data(),
                               kDeviceDescriptorLength, &received) != FALSE;
  if (!read.callSucceeded) {
    read.lastError = static_cast<int32_t>(FailedCallError(api_.LastError()));
  }
  read.lengthReceived = received;
  return read;
}

void WinUsbAppModeDevice::SendRestartRequest() {
  if (usbInterface_ == nullptr) {
    return;
  }
  ULONG transferred = 0;
  api_.WinUsbControlTransfer(usbInterface_, RestartSetupPacket(), nullptr, 0, &transferred,
                             nullptr);
}

void WinUsbAppModeDevice::Release() {
  if (opened_ == 0) {
    return;
  }
  // The interface handle was made from the file handle, so it is freed first.
  api_.WinUsbFree(usbInterface_);
  api_.CloseDeviceFile(deviceFile_);
  opened_ = 0;
  usbInterface_ = nullptr;
  deviceFile_ = nullptr;
  devicePath_.fill(L'\0');
}

}  // namespace tarnwick::windows
