#pragma once
// --record FILE: passes every call on and writes each report written and read
// (and each device opened) to the log as it happens.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <ostream>
#include <string>

#include <tarnwick/flash/traffic_log.h>
#include <tarnwick/transport/forwarding_hid_api.h>

namespace tarnwick::flash {

class RecordingHidApi final : public ForwardingHidApi {
 public:
  // log must outlive this object.
  RecordingHidApi(const HidApi &inner, std::ostream &log);

  hid_device_info *Enumerate(unsigned short vendorId, unsigned short productId) const override;
  hid_device *OpenPath(const char *path) const override;
  int ReadTimeout(hid_device *device, unsigned char *data, size_t length,
                  int milliseconds) const override;
  int Write(hid_device *device, const unsigned char *data, size_t length) const override;

 private:
  void Log(TrafficRecord record) const;

  std::ostream &log_;
  std::chrono::steady_clock::time_point start_;
  mutable std::mutex mutex_;
  mutable uint64_t number_ = 0;
  mutable std::map<std::string, std::pair<uint16_t, uint16_t>> idsByPath_;
};

}  // namespace tarnwick::flash
