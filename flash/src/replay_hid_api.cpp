/*
 * Answers HID calls from a list of recorded packets instead of a device. Enumerating and opening
 * use the first "open" record; after that, reads and writes take records from one shared position,
 * so the caller has to repeat the recorded order. A write that departs from the recording is kept
 * as the difference, and from then on reads and writes fail. The methods are const but move the
 * position and set the texts, which a mutex guards.
 */
#include <tarnwick/flash/replay_hid_api.h>

#include <algorithm>
#include <cstring>

#include <tarnwick/support/hex_text.h>

namespace tarnwick::flash {
namespace {

// Stands in for an open device; never looked into.
hid_device *ReplayHandle(const void *owner) {
  return reinterpret_cast<hid_device *>(const_cast<void *>(owner));
}

// When one packet is the beginning of the other, the result is the shorter length: {1, 2} against
// {1, 2, 3} gives 2.
size_t FirstDifferingByte(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
  const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return static_cast<size_t>(ia - a.begin());
}

// The recorded error is UTF-8, as the recorder wrote what the HID layer said.
std::wstring Wide(const std::string &text) {
  std::wstring wide;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Length 0 marks a byte that starts no sequence handled here: a stray continuation byte or a
    // four-byte lead. It becomes one question mark and the loop moves on by one byte, so bad input
    // can't stall it.
    const size_t length = lead < 0x80    ? 1
                          : lead >= 0xF0 ? 0
                          : lead >= 0xE0 ? 3
                          : lead >= 0xC0 ? 2
                                         : 0;
    uint32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1F) : (lead & 0x0F);
    bool valid = length != 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      // For C3 A9, the lead leaves 0x03, which shifts to 0xC0 and with 0x29 makes 0xE9.
      c = (c << 6) | (next & 0x3F);
    }
    wide += valid ? static_cast<wchar_t>(c) : L'?';
    i += valid ? length : 1;
  }
  return wide;
}

}  // namespace

ReplayHidApi::ReplayHidApi(std::vector<TrafficRecord> records) : records_(std::move(records)) {
  for (const TrafficRecord &record : records_) {
    // opened_ points into records_, so the vector must stay unchanged from here on. Later "open"
    // and "wait" records are passed over.
    if (record.dir == "open" && opened_ == nullptr) opened_ = &record;
    if (record.dir == "wait" && !wait_) wait_ = record;
  }
}

std::optional<TrafficRecord> ReplayHidApi::recordedWait() const { return wait_; }

hid_device_info *ReplayHidApi::Enumerate(unsigned short vendorId, unsigned short productId) const {
  if (opened_ == nullptr) return nullptr;
  // A vendor or product number of 0 matches any device.
  if ((vendorId != 0 && vendorId != opened_->vendorId) ||
      (productId != 0 && productId != opened_->productId)) {
    return nullptr;
  }
  // The braces zero the remaining fields, so next is null and the list ends here. The node and its
  // path come from new and have to go back through FreeEnumeration.
  auto *info = new hid_device_info{};
  info->path = new char[opened_->path.size() + 1];
  std::memcpy(info->path, opened_->path.c_str(), opened_->path.size() + 1);
  info->vendor_id = opened_->vendorId;
  info->product_id = opened_->productId;
  return info;
}

void ReplayHidApi::FreeEnumeration(hid_device_info *devices) const {
  while (devices != nullptr) {
    hid_device_info *next = devices->next;
    delete[] devices->path;
    delete devices;
    devices = next;
  }
}

hid_device *ReplayHidApi::OpenPath(const char *path) const {
  if (opened_ == nullptr || opened_->path != path) return nullptr;
  return ReplayHandle(this);
}

// The caller holds mutex_. A record of the other direction gives null and stays in place for the
// call it belongs to.
const TrafficRecord *ReplayHidApi::Next(const char *dir) const {
  while (next_ < records_.size() &&
         (records_[next_].dir == "open" || records_[next_].dir == "wait")) {
    ++next_;
  }
  if (next_ == records_.size() || records_[next_].dir != dir) return nullptr;
  return &records_[next_++];
}

// The "n" the recording would have given the next packet.
uint64_t ReplayHidApi::NextNumber() const {
  if (next_ < records_.size()) return records_[next_].number;
  return records_.empty() ? 0 : records_.back().number + 1;
}

int ReplayHidApi::ReadTimeout(hid_device *, unsigned char *data, size_t length, int) const {
  std::lock_guard lock(mutex_);
  if (!difference_.empty()) return -1;
  const TrafficRecord *record = Next("read");
  // Zero is also how hidapi reports a timeout. Here it comes at once, when the recording has a
  // write next or has ended.
  if (record == nullptr) return 0;
  if (!record->error.empty()) {
    error_ = Wide(record->error);
    return -1;
  }
  // A record longer than the buffer is cut; the next read goes on with the next record, not with
  // the rest.
  const size_t count = std::min(length, record->data.size());
  std::copy_n(record->data.begin(), count, data);
  return static_cast<int>(count);
}

int ReplayHidApi::Write(hid_device *, const unsigned char *data, size_t length) const {
  std::lock_guard lock(mutex_);
  if (!difference_.empty()) return -1;
  const std::vector<uint8_t> actual(data, data + length);
  const uint64_t expected = NextNumber();
  const TrafficRecord *record = Next("write");
  const uint64_t number = record != nullptr ? record->number : expected;
  if (record == nullptr) {
    difference_ = "packet " + std::to_string(number) + " is not in the recording: got " +
                  support::HexText(actual);
  } else if (record->data != actual) {
    difference_ = "packet " + std::to_string(number) + " differs from the recording at byte " +
                  std::to_string(FirstDifferingByte(record->data, actual)) + ": expected " +
                  support::HexText(record->data) + ", got " + support::HexText(actual);
  }
  // A recorded write error fails just this call and leaves difference_ empty, so the replay goes
  // on after it.
  if (difference_.empty() && record->error.empty()) return static_cast<int>(length);
  error_ = Wide(difference_.empty() ? record->error : difference_);
  return -1;
}

const wchar_t *ReplayHidApi::Error(hid_device *) const {
  std::lock_guard lock(mutex_);
  return error_.c_str();
}

void ReplayHidApi::Close(hid_device *) const {}

std::string ReplayHidApi::firstDifference() const {
  std::lock_guard lock(mutex_);
  return difference_;
}

}  // namespace tarnwick::flash
