#include "libusb_app_mode_lister.h"

#include <array>

#include <libusb.h>

#include <tarnwick/device/ostrel_usb.h>

namespace tarnwick::flash {
namespace {

// "bus-port.port...", the form the kernel names the device by in sysfs.
std::string Location(libusb_device *device) {
  std::array<uint8_t, 8> ports{};
  const int count = libusb_get_port_numbers(device, ports.data(), static_cast<int>(ports.size()));
  std::string text = std::to_string(libusb_get_bus_number(device));
  for (int i = 0; i < count; ++i) text += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
  return text;
}

}  // namespace

std::vector<AppModeEntry> LibusbAppModeLister::List() {
  std::vector<AppModeEntry> entries;
  libusb_context *context = nullptr;
  if (libusb_init(&context) != LIBUSB_SUCCESS) return entries;
  libusb_device **devices = nullptr;
  if (libusb_get_device_list(context, &devices) >= 0) {
    for (libusb_device **d = devices; *d != nullptr; ++d) {
      libusb_device_descriptor descriptor{};
      if (libusb_get_device_descriptor(*d, &descriptor) != LIBUSB_SUCCESS) continue;
      if (descriptor.idVendor != kOstrelVendorId) continue;
      if (!IsSupportedAppProductId(descriptor.idProduct)) continue;
      entries.push_back(
          {descriptor.idVendor, descriptor.idProduct, Location(*d), descriptor.bcdDevice});
    }
    libusb_free_device_list(devices, 1);
  }
  libusb_exit(context);
  return entries;
}

}  // namespace tarnwick::flash
