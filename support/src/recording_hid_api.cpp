#include <tarnwick/support/recording_hid_api.h>

#include <tuple>

namespace tarnwick::support {

namespace {

// What the HID layer said of a failure, as UTF-8.
std::string Utf8(const wchar_t *text) {
  std::string utf8;
  for (; text != nullptr && *text != L'\0'; ++text) {
    const auto c = static_cast<uint32_t>(*text);
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000 && (c < 0xD800 || c > 0xDFFF)) {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += '?';  // halves of a UTF-16 pair, and what no character is
    }
  }
  return utf8.empty() ? "failed" : utf8;
}

}  // namespace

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
  // A timeout carries no report: a replay gives the host none either.
  if (received > 0) Record({"read", 0, {data, data + received}, {}, 0, 0});
  if (received < 0) {
    TrafficRecord failed{"read", 0, {}, {}, 0, 0};
    failed.error = Utf8(ForwardingHidApi::Error(device));
    Record(std::move(failed));
  }
  return received;
}

int RecordingHidApi::Write(hid_device *device, const unsigned char *data, size_t length) const {
  const int written = ForwardingHidApi::Write(device, data, length);
  TrafficRecord record{"write", 0, {data, data + length}, {}, 0, 0};
  if (written < 0) record.error = Utf8(ForwardingHidApi::Error(device));
  Record(std::move(record));
  return written;
}

void RecordingHidApi::MarkWait(const std::optional<uint16_t> &version, bool back) const {
  TrafficRecord record{"wait", 0, {}, {}, 0, 0};
  record.outcome = back ? "back" : "timeout";
  record.version = version;
  Record(std::move(record));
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
