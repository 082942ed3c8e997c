// The recording reader of tarnwick-flash --replay over arbitrary text: it takes
// a recording or refuses it with a std::runtime_error, never anything else, and
// what it takes is written back by the recorder's own TrafficLine and read
// again as the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <tarnwick/flash/traffic_log.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using tarnwick::flash::TrafficRecord;
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  std::vector<TrafficRecord> records;
  try {
    records = tarnwick::flash::ParseTrafficLog(text, "fuzz.jsonl");
  } catch (const std::runtime_error &) {
    return 0;
  }
  std::string again;
  for (size_t i = 0; i < records.size(); ++i) {
    again += tarnwick::flash::TrafficLine(records[i], i) + '\n';
  }
  if (tarnwick::flash::ParseTrafficLog(again, "again.jsonl") != records) std::abort();
  return 0;
}
