#pragma once
// -v/--verbose: every packet to and from the device as one line, "sent 01 38
// 00 00 c7 ff 17" and "got 01 00 ...", so a user sees where an exchange stops.

#include <iosfwd>
#include <mutex>

#include <tarnwick/transport/forwarding_hid_api.h>

namespace tarnwick::frontend {

class ExchangeLogHidApi final : public ForwardingHidApi {
 public:
  ExchangeLogHidApi(const HidApi &inner, std::ostream &log) : ForwardingHidApi(inner), log_(log) {}

  int ReadTimeout(hid_device *device, unsigned char *data, size_t length,
                  int milliseconds) const override;
  int Write(hid_device *device, const unsigned char *data, size_t length) const override;

 private:
  void Line(const char *what, const unsigned char *packet, size_t length) const;

  std::ostream &log_;
  mutable std::mutex mutex_;  // runs side by side write whole lines
};

}  // namespace tarnwick::frontend
