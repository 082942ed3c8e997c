#include "tarnwick/windows/winusb_app_mode_device.h"

#include <tarnwick/device/ostrel_usb.h>

#include "tarnwick/windows/system_windows_usb_api.h"
#include "tarnwick/windows/windows_error.h"

namespace tarnwick::windows {
namespace {

constexpr UCHAR kDeviceDescriptorType = 1;  // USB_DEVICE_DESCRIPTOR_TYPE
constexpr ULONG kDeviceDescriptorLength = 18;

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

WinUsbAppModeDevice::WinUsbAppModeDevice()
    : ownApi_(std::make_unique<SystemWindowsUsbApi>()), api_(*ownApi_) {}

WinUsbAppModeDevice::WinUsbAppModeDevice(const WindowsUsbApi &api) : api_(api) {}

WinUsbAppModeDevice::~WinUsbAppModeDevice() { Release(); }

int32_t WinUsbAppModeDevice::SearchAndOpen() {
  Release();  // a device still open from before would otherwise leak its handles
  refusal_ = SearchRefusal::None;
  int32_t status = kNoDeviceFound;
  // A device that another program holds, or that another driver serves, must
  // not hide a usable one behind it.
  for (const std::wstring &path : FindAppModeDevicePaths(api_)) {
    const int32_t attempt = Open(path);
    if (attempt == 0) {
      refusal_ = SearchRefusal::None;
      return 0;
    }
    if (status == kNoDeviceFound) status = attempt;
  }
  return status;
}

int32_t WinUsbAppModeDevice::Open(const std::wstring &path) {
  const int32_t copied = CopyDevicePath(path, devicePath_);
  if (copied != 0) {
    return copied;
  }
  HANDLE file = api_.CreateDeviceFile(devicePath_.data(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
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
  api_.WinUsbFree(usbInterface_);
  api_.CloseDeviceFile(deviceFile_);
  opened_ = 0;
  usbInterface_ = nullptr;
  deviceFile_ = nullptr;
  devicePath_.fill(L'\0');
}

}  // namespace tarnwick::windows
