#pragma once
// --simulate-slow: the simulated device's hidapi with a pause before each
// packet, so that a person or a test can watch (or interrupt) the flash.

#include <chrono>

#include <tarnwick/transport/hid_api.h>

namespace tarnwick::sim {

class SlowHidApi final : public HidApi {
 public:
  SlowHidApi(const HidApi &inner, std::chrono::milliseconds pause) : inner_(inner), pause_(pause) {}

  hid_device_info *Enumerate(unsigned short vendorId, unsigned short productId) const override {
    return inner_.Enumerate(vendorId, productId);
  }
  void FreeEnumeration(hid_device_info *devices) const override { inner_.FreeEnumeration(devices); }
  hid_device *OpenPath(const char *path) const override { return inner_.OpenPath(path); }
  int ReadTimeout(hid_device *device, unsigned char *data, size_t length,
                  int milliseconds) const override {
    return inner_.ReadTimeout(device, data, length, milliseconds);
  }
  int Write(hid_device *device, const unsigned char *data, size_t length) const override;
  const wchar_t *Error(hid_device *device) const override { return inner_.Error(device); }
  void Close(hid_device *device) const override { inner_.Close(device); }

 private:
  const HidApi &inner_;
  std::chrono::milliseconds pause_;
};

}  // namespace tarnwick::sim
