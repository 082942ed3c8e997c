#pragma once
// --record / --replay: every HID report of a run as JSON lines, in order:
//   {"n": 1, "t_ms": 0.42, "dir": "write", "data": "<hex>"}      a report the host wrote
//   {"n": 2, "t_ms": 0.51, "dir": "read", "data": "<hex>"}       what a read returned
//   {"n": 0, "t_ms": 0.00, "dir": "open", "path": P, "vendor_id": V, "product_id": D}
// n counts from 0 and t_ms is the time since the start; IDs are from 0 to 65535.
// A support report holds these lines after lines of its own, which carry
// "event" and start with its index ("event": "report"); reading a report takes
// its recording only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::support {

struct TrafficRecord {
  std::string dir;  // "open", "write" or "read"
  double timeMs = 0;
  std::vector<uint8_t> data;
  std::string path;  // open only
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  bool operator==(const TrafficRecord &) const = default;
};

std::string TrafficLine(const TrafficRecord &record, uint64_t number);
// Throws std::runtime_error naming the file and line that cannot be read, and the
// key of it with its type and range; refuses a path that is not a regular file
// before opening it.
std::vector<TrafficRecord> ReadTrafficLog(const std::string &path);
// The same from a recording's text; name stands for the file in the messages.
std::vector<TrafficRecord> ParseTrafficLog(std::string_view text, const std::string &name);

}  // namespace tarnwick::support
