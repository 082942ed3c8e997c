#include <tarnwick/support/support_report.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>

#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/support/json_line.h>

namespace tarnwick::support {
namespace {

// The firmware file a replay needs: the model of the device the recording opened.
std::string FirmwareOf(const JournalCopy &journal) {
  for (const TrafficRecord &r : journal.traffic) {
    if (r.dir != "open") continue;
    for (const OstrelModel &model : kOstrelModels) {
      if (r.productId == model.bootloaderProductId) return std::string(model.firmwareFile);
    }
  }
  return {};
}

nlohmann::json Index(const ReportContents &c) {
  const JournalCopy &j = c.journal;
  nlohmann::json parts = nlohmann::json::array();
  const auto part = [&parts](const char *name, size_t lines, const char *what) {
    parts.push_back({{"part", name}, {"lines", lines}, {"what", what}});
  };
  part("doctor", c.doctor.is_null() ? 0 : 1,
       "what the system knows of each supported device, whether this user may open it, and why "
       "not");
  part("status", j.statusLines.size(), "each status line the last run showed, in order");
  part("detail", j.details.size(), "the details behind its failures");
  part("traffic", j.traffic.size(),
       "the last update's HID traffic as tarnwick-flash --record writes it");
  nlohmann::json index{{"event", "report"},  {"program", c.program}, {"version", c.version},
                       {"system", c.system}, {"contains", parts},    {"traffic_cut", j.trafficCut}};
  const std::string firmware = FirmwareOf(j);
  index["replay"] = firmware.empty()
                        ? nlohmann::json(nullptr)
                        : nlohmann::json("tarnwick-flash --replay THIS-FILE program " + firmware);
  return index;
}

}  // namespace

void WriteReport(std::ostream &out, const ReportContents &c) {
  out << JsonLine(Index(c)) << '\n';
  if (!c.doctor.is_null()) out << JsonLine(c.doctor) << '\n';
  for (const std::string &line : c.journal.statusLines) {
    out << JsonLine({{"event", "status"}, {"line", line}}) << '\n';
  }
  for (const std::string &line : c.journal.details) {
    out << JsonLine({{"event", "detail"}, {"text", line}}) << '\n';
  }
  uint64_t number = 0;
  for (const TrafficRecord &r : c.journal.traffic) out << TrafficLine(r, number++) << '\n';
}

std::string SaveReport(const std::string &path, const ReportContents &contents) {
  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) return "cannot write " + path;
    WriteReport(out, contents);
    out.close();
    if (!out) {
      std::remove(part.c_str());
      return "cannot write " + path;
    }
  }
  std::error_code error;
  std::filesystem::rename(part, path, error);
  if (error) {
    std::remove(part.c_str());
    return "cannot write " + path + ": " + error.message();
  }
  return {};
}

}  // namespace tarnwick::support
