#pragma once
// The hidapi calls of the bootloader link, as a table, so that one program can
// run against the real library or the simulated device (--simulate, tests).

#include <hidapi/hidapi.h>

namespace tarnwick {

struct HidApi {
  hid_device_info *(*enumerate)(unsigned short vendorId, unsigned short productId);
  void (*free_enumeration)(hid_device_info *devices);
  hid_device *(*open_path)(const char *path);
  int (*read_timeout)(hid_device *device, unsigned char *data, size_t length, int milliseconds);
  int (*write)(hid_device *device, const unsigned char *data, size_t length);
  const wchar_t *(*error)(hid_device *device);
  void (*close)(hid_device *device);
};

// The system's hidapi.
const HidApi &SystemHidApi();

}  // namespace tarnwick
