#include <tarnwick/support/recording_hid_api.h>

#include <tuple>

namespace tarnwick::support {

RecordingHidApi::RecordingHidApi(const HidApi &inner, TrafficSink &sink, Clock now)
    : ForwardingHidApi(inner), sink_(sink), now_(std::move(now)), start_(now_()) {}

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
  if (device != nullptr) Record({"open", 0, {}, path, 0, 0});
  return device;
}

int RecordingHidApi::ReadTimeout(hid_device *device, unsigned char *data, size_t length,
                                 int milliseconds) const {
  const int received = ForwardingHidApi::ReadTimeout(device, data, length, milliseconds);
  // A failed read or a timeout carries no report: a replay gives the host none either.
  if (received > 0) Record({"read", 0, {data, data + received}, {}, 0, 0});
  return received;
}

int RecordingHidApi::Write(hid_device *device, const unsigned char *data, size_t length) const {
  Record({"write", 0, {data, data + length}, {}, 0, 0});
  return ForwardingHidApi::Write(device, data, length);
}

void RecordingHidApi::Record(TrafficRecord record) const {
  std::lock_guard lock(mutex_);
  if (record.dir == "open") {
    const auto ids = idsByPath_.find(record.path);
    if (ids != idsByPath_.end()) std::tie(record.vendorId, record.productId) = ids->second;
  }
  const std::chrono::duration<double, std::milli> since = now_() - start_;
  record.timeMs = since.count();
  sink_.AddTraffic(std::move(record));
}

}  // namespace tarnwick::support
