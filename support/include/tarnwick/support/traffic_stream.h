#pragma once
// --record FILE: each record as a line of the recording as it comes, numbered
// from 0, so that a run cut short still leaves its traffic up to the cut.

#include <cstdint>
#include <ostream>

#include <tarnwick/support/traffic_sink.h>

namespace tarnwick::support {

class TrafficStream final : public TrafficSink {
 public:
  // out must outlive this object.
  explicit TrafficStream(std::ostream &out) : out_(out) {}

  void AddTraffic(TrafficRecord record) override;

 private:
  std::ostream &out_;
  uint64_t number_ = 0;
};

}  // namespace tarnwick::support
