#pragma once
// What a support report tells of the last run: its status lines, the details
// behind its failures and the last update's HID traffic. Kept in memory and
// bounded: a report is saved by the program that ran the update.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include <tarnwick/support/traffic_log.h>
#include <tarnwick/transport/detail_log.h>
#include <tarnwick/transport/forwarding_hid_api.h>

namespace tarnwick::support {

struct JournalCopy {
  std::vector<std::string> statusLines;
  std::vector<std::string> details;
  std::vector<TrafficRecord> traffic;
  bool trafficCut = false;  // the traffic went past the bound; the recording ends early
};

// Any thread may add; the bounds keep a run that goes on for days small.
class RunJournal {
 public:
  static constexpr size_t kMaxLines = 1000;
  static constexpr size_t kMaxTrafficBytes = 16u << 20;

  void AddStatusLine(const std::string &line);
  void AddDetail(const std::string &line);
  // A device opened for an update: its traffic replaces the last update's.
  void StartTraffic(TrafficRecord open);
  void AddTraffic(TrafficRecord record);
  JournalCopy Copy() const;

 private:
  void Stamp(TrafficRecord &record) const;

  mutable std::mutex mutex_;
  JournalCopy kept_;
  size_t trafficBytes_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Passes every call on and keeps each device opened and each report written and
// read in the journal, as tarnwick-flash --record writes them.
class JournalHidApi final : public ForwardingHidApi {
 public:
  JournalHidApi(const HidApi &inner, RunJournal &journal)
      : ForwardingHidApi(inner), journal_(journal) {}

  hid_device_info *Enumerate(unsigned short vendorId, unsigned short productId) const override;
  hid_device *OpenPath(const char *path) const override;
  int ReadTimeout(hid_device *device, unsigned char *data, size_t length,
                  int milliseconds) const override;
  int Write(hid_device *device, const unsigned char *data, size_t length) const override;

 private:
  RunJournal &journal_;
  mutable std::mutex mutex_;
  mutable std::vector<TrafficRecord> listed_;  // the IDs of the paths last enumerated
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
