#include <tarnwick/support/run_journal.h>

#include <iostream>

namespace tarnwick::support {

void RunJournal::AddStatusLine(const std::string &line) {
  std::lock_guard lock(mutex_);
  if (kept_.statusLines.size() < kMaxLines) kept_.statusLines.push_back(line);
}

void RunJournal::AddDetail(const std::string &line) {
  std::lock_guard lock(mutex_);
  if (kept_.details.size() < kMaxLines) kept_.details.push_back(line);
}

void RunJournal::AddTraffic(TrafficRecord record) {
  std::lock_guard lock(mutex_);
  if (record.dir == "open") {
    openMs_ = record.timeMs;
    kept_.traffic.clear();
    kept_.trafficCut = false;
    trafficBytes_ = 0;
  } else if (kept_.trafficCut || trafficBytes_ + record.data.size() > kMaxTrafficBytes) {
    // Cut at the end, not the start: a replay needs the run from its beginning.
    kept_.trafficCut = true;
    return;
  }
  trafficBytes_ += record.data.size();
  record.timeMs -= openMs_;
  kept_.traffic.push_back(std::move(record));
}

JournalCopy RunJournal::Copy() const {
  std::lock_guard lock(mutex_);
  return kept_;
}

JournalDetails::JournalDetails(RunJournal &journal, DetailSink next) : next_(std::move(next)) {
  SetDetailSink([&journal, next = next_](std::string_view line) {
    journal.AddDetail(std::string(line));
    if (next) {
      next(line);
    } else {
      std::cerr << line << std::endl;
    }
  });
}

JournalDetails::~JournalDetails() { SetDetailSink(next_); }

}  // namespace tarnwick::support
