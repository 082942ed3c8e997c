#pragma once
// A HidApi that passes every call on to another one, for wrappers that change
// one or two calls (a pause, an injected fault) and leave the rest alone.

#include "hid_api.h"

namespace tarnwick {

class ForwardingHidApi : public HidApi {
 public:
  explicit ForwardingHidApi(const HidApi &inner) : inner_(inner) {}

  hid_device_info *Enumerate(unsigned short vendorId, unsigned short productId) const override {
    return inner_.Enumerate(vendorId, productId);
  }
  void FreeEnumeration(hid_device_info *devices) const override { inner_.FreeEnumeration(devices); }
  hid_device *OpenPath(const char *path) const override { return inner_.OpenPath(path); }
  int ReadTimeout(hid_device *device, unsigned char *data, size_t length,
                  int milliseconds) const override {
    return inner_.ReadTimeout(device, data, length, milliseconds);
  }
  int Write(hid_device *device, const unsigned char *data, size_t length) const override {
    return inner_.Write(device, data, length);
  }
  const wchar_t *Error(hid_device *device) const override { return inner_.Error(device); }
  void Close(hid_device *device) const override { inner_.Close(device); }

 private:
  const HidApi &inner_;
};

}  // namespace tarnwick
