#pragma once
// --record / --replay: every HID report of a run as JSON lines, in order:
//   {"n": 1, "t_ms": 0.42, "dir": "write", "data": "<hex>"}      a report the host wrote
//   {"n": 2, "t_ms": 0.51, "dir": "read", "data": "<hex>"}       what a read returned
//   {"n": 0, "t_ms": 0.00, "dir": "open", "path": P, "vendor_id": V, "product_id": D}
//   {"n": 3, "t_ms": 0.60, "dir": "write", "data": "<hex>", "error": "write failed"}
//   {"n": 4, "t_ms": 0.70, "dir": "read", "data": "", "error": "read failed"}
//   {"n": 9, "t_ms": 30000, "dir": "wait", "outcome": "timeout"}    or "back", "version": V
// n counts from 0 and t_ms is the time since the start; IDs are from 0 to 65535.
// "error" marks a write or read that failed, with what the HID layer said; a
// read that timed out is not recorded. "wait" is the end of the wait for the
// programmed device to come back in application mode, with the firmware it runs.
// A support report holds these lines after lines of its own, which carry
// "event" and start with its index ("event": "report"); reading a report takes
// its recording only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::support {

struct TrafficRecord {
  TrafficRecord() = default;
  TrafficRecord(std::string dir_, double timeMs_, std::vector<uint8_t> data_, std::string path_,
                uint16_t vendorId_, uint16_t productId_)
      : dir(std::move(dir_)),
        timeMs(timeMs_),
        data(std::move(data_)),
        path(std::move(path_)),
        vendorId(vendorId_),
        productId(productId_) {}

  std::string dir;  // "open", "write", "read" or "wait"
  double timeMs = 0;
  std::vector<uint8_t> data;
  std::string path;  // open only
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string error;                // write and read: why it failed; empty: it did not
  std::string outcome;              // wait: "back" or "timeout"
  std::optional<uint16_t> version;  // wait "back": the firmware it runs, when known
  uint64_t number = 0;              // the recording's "n", as read
  // The number is the line's place, not what it records.
  bool operator==(const TrafficRecord &other) const {
    return dir == other.dir && timeMs == other.timeMs && data == other.data && path == other.path &&
           vendorId == other.vendorId && productId == other.productId && error == other.error &&
           outcome == other.outcome && version == other.version;
  }
};

std::string TrafficLine(const TrafficRecord &record, uint64_t number);
// Throws std::runtime_error naming the file and line that cannot be read, and the
// key of it with its type and range; refuses a path that is not a regular file
// before opening it.
std::vector<TrafficRecord> ReadTrafficLog(const std::string &path);
// The same from a recording's text; name stands for the file in the messages.
std::vector<TrafficRecord> ParseTrafficLog(std::string_view text, const std::string &name);

}  // namespace tarnwick::support
