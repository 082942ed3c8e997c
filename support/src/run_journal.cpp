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

void RunJournal::Stamp(TrafficRecord &record) const {
  const std::chrono::duration<double, std::milli> since = std::chrono::steady_clock::now() - start_;
  record.timeMs = since.count();
}

void RunJournal::StartTraffic(TrafficRecord open) {
  std::lock_guard lock(mutex_);
  start_ = std::chrono::steady_clock::now();
  Stamp(open);
  kept_.traffic.assign(1, std::move(open));
  kept_.trafficCut = false;
  trafficBytes_ = 0;
}

void RunJournal::AddTraffic(TrafficRecord record) {
  std::lock_guard lock(mutex_);
  // Cut at the end, not the start: a replay needs the run from its beginning.
  if (kept_.trafficCut || trafficBytes_ + record.data.size() > kMaxTrafficBytes) {
    kept_.trafficCut = true;
    return;
  }
  trafficBytes_ += record.data.size();
  Stamp(record);
  kept_.traffic.push_back(std::move(record));
}

JournalCopy RunJournal::Copy() const {
  std::lock_guard lock(mutex_);
  return kept_;
}

hid_device_info *JournalHidApi::Enumerate(unsigned short vendorId, unsigned short productId) const {
  hid_device_info *list = ForwardingHidApi::Enumerate(vendorId, productId);
  std::lock_guard lock(mutex_);
  for (const hid_device_info *d = list; d != nullptr; d = d->next) {
    if (d->path == nullptr) continue;
    std::erase_if(listed_, [&](const TrafficRecord &r) { return r.path == d->path; });
    listed_.push_back({"open", 0, {}, d->path, d->vendor_id, d->product_id});
  }
  return list;
}

hid_device *JournalHidApi::OpenPath(const char *path) const {
  hid_device *device = ForwardingHidApi::OpenPath(path);
  if (device == nullptr) return device;
  TrafficRecord open{"open", 0, {}, path, 0, 0};
  {
    std::lock_guard lock(mutex_);
    for (const TrafficRecord &r : listed_) {
      if (r.path == path) open = r;
    }
  }
  journal_.StartTraffic(std::move(open));
  return device;
}

int JournalHidApi::ReadTimeout(hid_device *device, unsigned char *data, size_t length,
                               int milliseconds) const {
  const int received = ForwardingHidApi::ReadTimeout(device, data, length, milliseconds);
  // A failed read or a timeout carries no report: a replay gives the host none either.
  if (received > 0) journal_.AddTraffic({"read", 0, {data, data + received}, {}, 0, 0});
  return received;
}

int JournalHidApi::Write(hid_device *device, const unsigned char *data, size_t length) const {
  journal_.AddTraffic({"write", 0, {data, data + length}, {}, 0, 0});
  return ForwardingHidApi::Write(device, data, length);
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
