#include "tarnwick/platform/libusb_app_mode_device.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include <libusb.h>

#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/platform/device_nodes.h>
#include <tarnwick/platform/system_files.h>
#include <tarnwick/platform/usb_port.h>
#include <tarnwick/updater/identities.h>

namespace tarnwick {
namespace {

constexpr unsigned kControlTimeoutMs = 1000;
// bmRequestType values; libusb's enums cannot be or-ed in C++20.
constexpr uint8_t kStandardDeviceIn = 0x80;

bool IsSupported(const libusb_device_descriptor &descriptor) {
  return IsAppModeIdentity(descriptor.idVendor, descriptor.idProduct);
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

// "bus-port.port...", the form the kernel names the device by in sysfs.
std::string Location(libusb_device *device) {
  std::array<uint8_t, 8> ports{};
  const int count = libusb_get_port_numbers(device, ports.data(), static_cast<int>(ports.size()));
  std::string text = std::to_string(libusb_get_bus_number(device));
  for (int i = 0; i < count; ++i) text += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
  return text;
}

// The iSerialNumber string: from the device where this user may open it,
// else as the kernel keeps it in sysfs; none when it has none.
std::optional<std::string> SerialNumber(libusb_device *device,
                                        const libusb_device_descriptor &descriptor,
                                        const std::string &location) {
  if (descriptor.iSerialNumber == 0) return std::nullopt;
  libusb_device_handle *handle = nullptr;
  if (libusb_open(device, &handle) == LIBUSB_SUCCESS) {
    std::array<unsigned char, 128> text{};
    const int length = libusb_get_string_descriptor_ascii(handle, descriptor.iSerialNumber,
                                                          text.data(), text.size());
    libusb_close(handle);
    if (length > 0) return std::string(reinterpret_cast<const char *>(text.data()), length);
  }
  return SystemFiles("/").Read(std::filesystem::path("/sys/bus/usb/devices") / location / "serial");
}

// Calls each(device, descriptor) for every supported device present, in
// enumeration order, until it returns false; a context of its own, so that
// the list and the restart by port run beside the monitor's open device.
template <typename Each>
void ForEachSupported(Each each) {
  libusb_context *context = nullptr;
  if (libusb_init(&context) != LIBUSB_SUCCESS) return;
  libusb_device **devices = nullptr;
  if (libusb_get_device_list(context, &devices) >= 0) {
    for (libusb_device **d = devices; *d != nullptr; ++d) {
      libusb_device_descriptor descriptor{};
      if (libusb_get_device_descriptor(*d, &descriptor) != LIBUSB_SUCCESS) continue;
      if (IsSupported(descriptor) && !each(*d, descriptor)) break;
    }
    libusb_free_device_list(devices, 1);
  }
  libusb_exit(context);
}

}  // namespace

LibusbAppModeDevice::LibusbAppModeDevice(std::unique_ptr<ChangeSource> nodes)
    : nodes_(nodes ? std::move(nodes) : UsbDeviceNodes()), gate_(*nodes_) {}

LibusbAppModeDevice::~LibusbAppModeDevice() { Release(); }

std::vector<AppModeEntry> LibusbAppModeDevice::List() {
  std::vector<AppModeEntry> entries;
  ForEachSupported([&entries](libusb_device *device, const libusb_device_descriptor &descriptor) {
    const std::string location = Location(device);
    entries.push_back({descriptor.idVendor, descriptor.idProduct, location, descriptor.bcdDevice,
                       SerialNumber(device, descriptor, location)});
    return true;
  });
  return entries;
}

std::optional<std::string> LibusbAppModeDevice::LocationOf(const std::string &hidPath) const {
  return UsbPortOfHidPath(hidPath);
}

RestartOutcome LibusbAppModeDevice::RestartAt(const std::string &location) {
  RestartOutcome outcome = RestartOutcome::NoDevice;
  ForEachSupported([&](libusb_device *device, const libusb_device_descriptor &) {
    if (Location(device) != location) return true;
    libusb_device_handle *handle = nullptr;
    const int opened = libusb_open(device, &handle);
    if (opened == LIBUSB_ERROR_ACCESS) outcome = RestartOutcome::NoPermission;
    if (opened == LIBUSB_ERROR_BUSY) outcome = RestartOutcome::InUse;
    if (opened != LIBUSB_SUCCESS) return false;
    // The device restarts at once, so the result is not looked at.
    const UsbSetupPacket &r = kRestartRequest;
    libusb_control_transfer(handle, r.requestType, r.request, r.value, r.index, nullptr, r.length,
                            kControlTimeoutMs);
    libusb_close(handle);
    outcome = RestartOutcome::Sent;
    return false;
  });
  return outcome;
}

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
