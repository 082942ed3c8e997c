#pragma once
// Passes every call on and hands each device opened and each report written and
// read to a sink, as a recording holds them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <tarnwick/support/traffic_sink.h>
#include <tarnwick/transport/forwarding_hid_api.h>

namespace tarnwick::support {

// Any thread may call it: --all runs devices side by side, the window's workers
// run on threads of their own.
class RecordingHidApi final : public ForwardingHidApi {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // sink must outlive this object; the records' times count from here.
  RecordingHidApi(const HidApi &inner, TrafficSink &sink,
                  Clock now = std::chrono::steady_clock::now);

  hid_device_info *Enumerate(unsigned short vendorId, unsigned short productId) const override;
  hid_device *OpenPath(const char *path) const override;
  int ReadTimeout(hid_device *device, unsigned char *data, size_t length,
                  int milliseconds) const override;
  int Write(hid_device *device, const unsigned char *data, size_t length) const override;

  // The end of the wait for the programmed device's application: back (with the
  // firmware it runs, when known) or not within the limit.
  void MarkWait(const std::optional<uint16_t> &version, bool back) const;

 private:
  void Record(TrafficRecord record) const;

  TrafficSink &sink_;
  Clock now_;
  std::chrono::steady_clock::time_point start_;
  // Held while a record is stamped and handed on, so that the sink sees the
  // records one at a time and in the order of their times.
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::pair<uint16_t, uint16_t>> idsByPath_;  // as last listed
};

}  // namespace tarnwick::support
