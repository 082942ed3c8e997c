#include <tarnwick/flash/traffic_log.h>

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include <tarnwick/flash/json_line.h>
#include <tarnwick/sim/hex_text.h>

namespace tarnwick::flash {
namespace {

TrafficRecord ParseRecord(const std::string &line) {
  const nlohmann::json json = nlohmann::json::parse(line);
  TrafficRecord record;
  record.dir = json.at("dir").get<std::string>();
  record.timeMs = json.value("t_ms", 0.0);
  if (record.dir == "open") {
    record.path = json.at("path").get<std::string>();
    record.vendorId = json.at("vendor_id").get<uint16_t>();
    record.productId = json.at("product_id").get<uint16_t>();
  } else if (record.dir == "write" || record.dir == "read") {
    record.data = sim::ParseHexText(json.at("data").get<std::string>());
  } else {
    throw std::invalid_argument("unknown dir " + record.dir);
  }
  return record;
}

}  // namespace

std::string TrafficLine(const TrafficRecord &record, uint64_t number) {
  nlohmann::json json{{"n", number}, {"t_ms", record.timeMs}, {"dir", record.dir}};
  if (record.dir == "open") {
    json["path"] = record.path;
    json["vendor_id"] = record.vendorId;
    json["product_id"] = record.productId;
  } else {
    json["data"] = sim::HexText(record.data);
  }
  return JsonLine(json);
}

std::vector<TrafficRecord> ReadTrafficLog(const std::string &path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open recording " + path);
  std::vector<TrafficRecord> records;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty()) continue;
    try {
      records.push_back(ParseRecord(line));
    } catch (const std::exception &error) {
      throw std::runtime_error(path + " line " + std::to_string(number) + ": " + error.what());
    }
  }
  return records;
}

}  // namespace tarnwick::flash
