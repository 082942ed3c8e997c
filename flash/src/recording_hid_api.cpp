/*
 * Passes HID calls on to the wrapped API and writes a numbered, timed log line for successful
 * opens, writes and non-empty reads. Enumerate remembers the ids of the paths it lists and
 * OpenPath looks them up, so a path that was never enumerated is logged with ids of 0. One mutex
 * guards that map, the numbering and the log stream.
 */
#include <tarnwick/flash/recording_hid_api.h>

namespace tarnwick::flash {

RecordingHidApi::RecordingHidApi(const HidApi &inner, std::ostream &log)
    : ForwardingHidApi(inner), log_(log), start_(std::chrono::steady_clock::now()) {}

hid_device_info *RecordingHidApi::Enumerate(unsigned short vendorId,
                                            unsigned short productId) const {
  hid_device_info *list = ForwardingHidApi::Enumerate(vendorId, productId);
  std::lock_guard lock(mutex_);
  for (const hid_device_info *d = list; d != nullptr; d = d->next) {
    if (d->path != nullptr) idsByPath_[d->path] = {d->vendor_id, d->product_id};
  }
  return list;
}

hid_device *RecordingHidApi::OpenPath(const char *path) const {
  hid_device *device = ForwardingHidApi::OpenPath(path);
  if (device == nullptr) return device;
  TrafficRecord record{"open", 0, {}, path, 0, 0};
  {
    // This block releases the mutex before Log locks it again.
    std::lock_guard lock(mutex_);
    const auto ids = idsByPath_.find(path);
    if (ids != idsByPath_.end()) std::tie(record.vendorId, record.productId) = ids->second;
  }
  Log(record);
  return device;
}

int RecordingHidApi::ReadTimeout(hid_device *device, unsigned char *data, size_t length,
                                 int milliseconds) const {
  const int received = ForwardingHidApi::ReadTimeout(device, data, length, milliseconds);
  // A failed read or a timeout carries no report: the replay gives the host none either.
  if (received > 0) Log({"read", 0, {data, data + received}, {}, 0, 0});
  return received;
}

int RecordingHidApi::Write(hid_device *device, const unsigned char *data, size_t length) const {
  // Logged before sending, so the line precedes any read that answers it and is there even if
  // sending fails.
  Log({"write", 0, {data, data + length}, {}, 0, 0});
  return ForwardingHidApi::Write(device, data, length);
}

void RecordingHidApi::Log(TrafficRecord record) const {
  std::lock_guard lock(mutex_);
  // The clock is read under the lock, so times never run backwards as the numbers rise.
  const std::chrono::duration<double, std::milli> since = std::chrono::steady_clock::now() - start_;
  record.timeMs = since.count();
  log_ << TrafficLine(record, number_++) << std::endl;
}

}  // namespace tarnwick::flash
