#include <tarnwick/support/traffic_log.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include <tarnwick/support/json_line.h>
#include <tarnwick/support/hex_text.h>
#include <tarnwick/support/json_fields.h>
#include <tarnwick/support/regular_file.h>

namespace tarnwick::support {
namespace {

TrafficRecord ParseRecord(std::string_view line) {
  const nlohmann::json json = ParseJsonObject(line);
  TrafficRecord record;
  // Messages name packets by it, as the recording does.
  if (json.contains("n")) {
    record.number =
        static_cast<uint64_t>(IntegerKey(json, "n", 0, std::numeric_limits<int64_t>::max()));
  }
  if (json.contains("t_ms")) record.timeMs = NonNegativeNumberKey(json, "t_ms");
  record.dir = ChoiceKey(json, "dir", {"open", "write", "read", "wait"});
  if (record.dir == "open") {
    record.path = StringKey(json, "path");
    record.vendorId = IntegerKey<uint16_t>(json, "vendor_id");
    record.productId = IntegerKey<uint16_t>(json, "product_id");
  } else if (record.dir == "wait") {
    record.outcome = ChoiceKey(json, "outcome", {"back", "timeout"});
    if (json.contains("version")) record.version = IntegerKey<uint16_t>(json, "version");
  } else {
    record.data = HexKey(json, "data");
    if (json.contains("error")) record.error = StringKey(json, "error");
  }
  return record;
}

// A report's own lines are told from the recording's by their "event".
bool IsReportLine(std::string_view line) { return ParseJsonObject(line).contains("event"); }

bool IsReportIndex(std::string_view line) {
  const nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
  return json.is_object() && json.value("event", nlohmann::json()) == "report";
}

}  // namespace

std::string TrafficLine(const TrafficRecord &record, uint64_t number) {
  nlohmann::json json{{"n", number}, {"t_ms", record.timeMs}, {"dir", record.dir}};
  if (record.dir == "open") {
    json["path"] = record.path;
    json["vendor_id"] = record.vendorId;
    json["product_id"] = record.productId;
  } else if (record.dir == "wait") {
    json["outcome"] = record.outcome;
    if (record.version) json["version"] = *record.version;
  } else {
    json["data"] = HexText(record.data);
    if (!record.error.empty()) json["error"] = record.error;
  }
  return JsonLine(json);
}

std::vector<TrafficRecord> ParseTrafficLog(std::string_view text, const std::string &name) {
  std::vector<TrafficRecord> records;
  bool report = false;
  for (size_t number = 1; !text.empty(); ++number) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty()) continue;
    try {
      if (number == 1) report = IsReportIndex(line);
      if (report && IsReportLine(line)) continue;
      records.push_back(ParseRecord(line));
    } catch (const std::exception &error) {
      throw std::runtime_error(name + " line " + std::to_string(number) + ": " + error.what());
    }
  }
  return records;
}

std::vector<TrafficRecord> ReadTrafficLog(const std::string &path) {
  if (const std::optional<std::string> kind = NotRegularFile(path)) {
    throw std::runtime_error("the recording " + path + " is " + *kind +
                             ", not a regular file; give a file that --record wrote");
  }
  const std::optional<std::string> text = ReadWholeFile(path);
  if (!text) throw std::runtime_error("cannot open recording " + path);
  return ParseTrafficLog(*text, path);
}

}  // namespace tarnwick::support
