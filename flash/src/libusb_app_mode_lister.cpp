/*
 * Finds supported devices in application mode by walking libusb's device list, and sends the one
 * at a given location a restart request. Each call opens and closes its own libusb context, so
 * nothing is kept between calls. The same Location text is built for listing and for restarting,
 * which lets an entry from List pick its device in RestartAt.
 */
#include "libusb_app_mode_lister.h"

#include <array>

#include <libusb.h>

#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/flash/usb_port.h>

namespace tarnwick::flash {
namespace {

constexpr unsigned kControlTimeoutMs = 1000;

// "bus-port.port...", the form the kernel names the device by in sysfs.
std::string Location(libusb_device *device) {
  // USB allows at most seven ports in a chain, so eight places are enough. Bus 1 with ports 2 and
  // 3 gives "1-2.3". A count of 0 or an error code below 0 skips the loop and leaves the bus
  // number alone.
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
  // A libusb that does not start looks to the caller like a bus without devices.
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
    // The 1 also drops the reference to each device, so no entry may be used after this. It has to
    // come before libusb_exit.
    libusb_free_device_list(devices, 1);
  }
  libusb_exit(context);
  return entries;
}

std::optional<std::string> LibusbAppModeLister::LocationOf(const std::string &hidPath) const {
  return UsbPortOfHidPath(hidPath);
}

RestartOutcome LibusbAppModeLister::RestartAt(const std::string &location) {
  libusb_context *context = nullptr;
  if (libusb_init(&context) != LIBUSB_SUCCESS) return RestartOutcome::NoDevice;
  RestartOutcome outcome = RestartOutcome::NoDevice;
  libusb_device **devices = nullptr;
  if (libusb_get_device_list(context, &devices) >= 0) {
    for (libusb_device **d = devices; *d != nullptr; ++d) {
      libusb_device_descriptor descriptor{};
      if (libusb_get_device_descriptor(*d, &descriptor) != LIBUSB_SUCCESS) continue;
      if (descriptor.idVendor != kOstrelVendorId || !IsSupportedAppProductId(descriptor.idProduct))
        continue;
      if (Location(*d) != location) continue;
      libusb_device_handle *handle = nullptr;
      const int opened = libusb_open(*d, &handle);
      // The outcome is set before the loop is left; other errors on opening keep NoDevice. One
      // device at most is tried, as a location names a single place.
      if (opened == LIBUSB_ERROR_ACCESS) outcome = RestartOutcome::NoPermission;
      if (opened == LIBUSB_ERROR_BUSY) outcome = RestartOutcome::InUse;
      if (opened != LIBUSB_SUCCESS) break;
      // The device restarts at once, so the result is not looked at.
      const UsbSetupPacket &r = kRestartRequest;
      libusb_control_transfer(handle, r.requestType, r.request, r.value, r.index, nullptr, r.length,
                              kControlTimeoutMs);
      libusb_close(handle);
      outcome = RestartOutcome::Sent;
      break;
    }
    libusb_free_device_list(devices, 1);
  }
  libusb_exit(context);
  return outcome;
}

}  // namespace tarnwick::flash
