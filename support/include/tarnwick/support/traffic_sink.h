#pragma once
// Where a RecordingHidApi puts what it records: tarnwick-flash --record's file,
// or the run's journal for a support report.

#include <tarnwick/support/traffic_log.h>

namespace tarnwick::support {

class TrafficSink {
 public:
  virtual ~TrafficSink() = default;
  // One record at a time, in the order of the calls; an "open" starts a device's
  // traffic, and timeMs counts from the recorder's start.
  virtual void AddTraffic(TrafficRecord record) = 0;
};

}  // namespace tarnwick::support
