#pragma once
// What a support report tells of the last run: its status lines, the details
// behind its failures and the last update's HID traffic. Kept in memory and
// bounded: a report is saved by the program that ran the update.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include <tarnwick/support/traffic_sink.h>
#include <tarnwick/transport/detail_log.h>

namespace tarnwick::support {

struct JournalCopy {
  std::vector<std::string> statusLines;
  std::vector<std::string> details;
  std::vector<TrafficRecord> traffic;
  bool trafficCut = false;  // the traffic went past the bound; the recording ends early
};

// Any thread may add; the bounds keep a run that goes on for days small. Its
// traffic comes from a RecordingHidApi.
class RunJournal final : public TrafficSink {
 public:
  static constexpr size_t kMaxLines = 1000;
  static constexpr size_t kMaxTrafficBytes = 16u << 20;

  void AddStatusLine(const std::string &line);
  void AddDetail(const std::string &line);
  // An open is a device opened for an update: its traffic replaces the last
  // update's, and its times count from the open.
  void AddTraffic(TrafficRecord record) override;
  JournalCopy Copy() const;

 private:
  mutable std::mutex mutex_;
  JournalCopy kept_;
  size_t trafficBytes_ = 0;
  double openMs_ = 0;
};

// For as long as it lives, every detail goes to the journal and on to next (standard
// error when next is empty), as it went before.
class JournalDetails {
 public:
  JournalDetails(RunJournal &journal, DetailSink next);
  ~JournalDetails();
  JournalDetails(const JournalDetails &) = delete;
  JournalDetails &operator=(const JournalDetails &) = delete;

 private:
  DetailSink next_;
};

}  // namespace tarnwick::support
