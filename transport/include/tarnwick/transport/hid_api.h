#pragma once
// The hidapi calls of the bootloader link, as an object, so that one program
// can run against the real library or the simulated device (--simulate, tests).

#include <hidapi.h>

namespace tarnwick {

class HidApi {
 public:
  virtual ~HidApi() = default;

  virtual hid_device_info *Enumerate(unsigned short vendorId, unsigned short productId) const = 0;
  virtual void FreeEnumeration(hid_device_info *devices) const = 0;
  virtual hid_device *OpenPath(const char *path) const = 0;
  virtual int ReadTimeout(hid_device *device, unsigned char *data, size_t length,
                          int milliseconds) const = 0;
  virtual int Write(hid_device *device, const unsigned char *data, size_t length) const = 0;
  virtual const wchar_t *Error(hid_device *device) const = 0;
  virtual void Close(hid_device *device) const = 0;
};

}  // namespace tarnwick
