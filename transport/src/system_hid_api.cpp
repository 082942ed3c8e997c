/*
 * Forwards device calls unchanged to the system's hidapi library, keeping no state, so return
 * values and ownership rules are hidapi's own.
 */
#include <tarnwick/transport/system_hid_api.h>

namespace tarnwick {

hid_device_info *SystemHidApi::Enumerate(unsigned short vendorId, unsigned short productId) const {
  // An ID of 0 matches any; the list must go back through FreeEnumeration.
  return hid_enumerate(vendorId, productId);
}

void SystemHidApi::FreeEnumeration(hid_device_info *devices) const {
  hid_free_enumeration(devices);
}

hid_device *SystemHidApi::OpenPath(const char *path) const { return hid_open_path(path); }

int SystemHidApi::ReadTimeout(hid_device *device, unsigned char *data, size_t length,
                              int milliseconds) const {
  // 0 means the time ran out; a negative time blocks.
  return hid_read_timeout(device, data, length, milliseconds);
}

int SystemHidApi::Write(hid_device *device, const unsigned char *data, size_t length) const {
  return hid_write(device, data, length);
}

const wchar_t *SystemHidApi::Error(hid_device *device) const { return hid_error(device); }

void SystemHidApi::Close(hid_device *device) const { hid_close(device); }

}  // namespace tarnwick
