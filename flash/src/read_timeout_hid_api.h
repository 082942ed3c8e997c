#pragma once
// --timeout MS: every response read waits this long instead of the link's default.

#include <tarnwick/transport/forwarding_hid_api.h>

namespace tarnwick::flash {

class ReadTimeoutHidApi final : public ForwardingHidApi {
 public:
  ReadTimeoutHidApi(const HidApi &inner, int milliseconds)
      : ForwardingHidApi(inner), milliseconds_(milliseconds) {}

  int ReadTimeout(hid_device *device, unsigned char *data, size_t length, int) const override {
    return ForwardingHidApi::ReadTimeout(device, data, length, milliseconds_);
  }

 private:
  int milliseconds_;
};

}  // namespace tarnwick::flash
