#include "tarnwick/platform/libusb_app_mode_device.h"

#include <libusb.h>

#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/platform/device_nodes.h>
#include <tarnwick/updater/identities.h>

namespace tarnwick {
namespace {

constexpr unsigned kControlTimeoutMs = 1000;
// bmRequestType values; libusb's enums cannot be or-ed in C++20.
constexpr uint8_t kStandardDeviceIn = 0x80;

bool IsSupported(const libusb_device_descriptor &descriptor) {
  if (descriptor.idVendor != kOstrelVendorId) return false;
  for (uint16_t productId : kAppModeProductIds) {
    if (descriptor.idProduct == productId) return true;
  }
  return false;
}

// The first supported device in enumeration order, or null; a second one
// attached at the same time is not looked at.
libusb_device *FindSupportedDevice(libusb_device *const *devices) {
  for (libusb_device *const *d = devices; *d != nullptr; ++d) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(*d, &descriptor) != LIBUSB_SUCCESS) continue;
    if (IsSupported(descriptor)) return *d;
  }
  return nullptr;
}

}  // namespace

LibusbAppModeDevice::LibusbAppModeDevice(std::unique_ptr<ChangeSource> nodes)
    : nodes_(nodes ? std::move(nodes) : UsbDeviceNodes()), gate_(*nodes_) {}

LibusbAppModeDevice::~LibusbAppModeDevice() { Release(); }

int32_t LibusbAppModeDevice::SearchAndOpen() {
  Release();
  refusal_ = SearchRefusal::None;
  std::optional<std::string> fingerprint = gate_.Begin(0);
  if (!fingerprint) return kNothingFound;
  // A fresh context per search rescans the bus, so a device that appeared
  // since the last one (the restarted device too) is seen even where no udev
  // daemon delivers hotplug events to a long-lived context.
  if (libusb_init(&context_) != LIBUSB_SUCCESS) {
    context_ = nullptr;
    return kNothingFound;
  }
  libusb_device **devices = nullptr;
  int32_t status = kNothingFound;
  bool listedNone = false;
  if (libusb_get_device_list(context_, &devices) >= 0) {
    libusb_device *device = FindSupportedDevice(devices);
    listedNone = device == nullptr;
    if (device != nullptr) {
      status = libusb_open(device, &handle_);
      if (status != LIBUSB_SUCCESS) handle_ = nullptr;
    }
    libusb_free_device_list(devices, 1);
  }
  if (handle_ == nullptr) Release();
  refusal_ = status == LIBUSB_ERROR_ACCESS ? SearchRefusal::NoPermission : SearchRefusal::None;
  gate_.Searched(0, std::move(*fingerprint), listedNone);
  return status;
}

DescriptorRead LibusbAppModeDevice::ReadDeviceDescriptor() {
  DescriptorRead read;
  if (handle_ == nullptr) {
    read.lastError = LIBUSB_ERROR_NO_DEVICE;
    return read;
  }
  const int received = libusb_control_transfer(
      handle_, kStandardDeviceIn, LIBUSB_REQUEST_GET_DESCRIPTOR, LIBUSB_DT_DEVICE << 8, 0,
      read.bytes.data(), static_cast<uint16_t>(read.bytes.size()), kControlTimeoutMs);
  if (received < 0) {
    read.lastError = received;
  } else {
    read.callSucceeded = true;
    read.lengthReceived = static_cast<uint32_t>(received);
  }
  return read;
}

void LibusbAppModeDevice::SendRestartRequest() {
  if (handle_ == nullptr) return;
  // The device restarts at once, so the result is not looked at.
  const UsbSetupPacket &r = kRestartRequest;
  libusb_control_transfer(handle_, r.requestType, r.request, r.value, r.index, nullptr, r.length,
                          kControlTimeoutMs);
}

void LibusbAppModeDevice::Release() {
  if (handle_ != nullptr) libusb_close(handle_);
  handle_ = nullptr;
  if (context_ != nullptr) libusb_exit(context_);
  context_ = nullptr;
}

}  // namespace tarnwick
