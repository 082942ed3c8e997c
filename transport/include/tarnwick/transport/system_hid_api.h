#pragma once
// The system's hidapi: hidraw on Linux, the Windows backend (compiled into the
// program) on Windows. Link tarnwick::system_hid_api.

#include "hid_api.h"

namespace tarnwick {

class SystemHidApi final : public HidApi {
 public:
  hid_device_info *Enumerate(unsigned short vendorId, unsigned short productId) const override;
  void FreeEnumeration(hid_device_info *devices) const override;
  hid_device *OpenPath(const char *path) const override;
  int ReadTimeout(hid_device *device, unsigned char *data, size_t length,
                  int milliseconds) const override;
  int Write(hid_device *device, const unsigned char *data, size_t length) const override;
  const wchar_t *Error(hid_device *device) const override;
  void Close(hid_device *device) const override;
};

}  // namespace tarnwick
