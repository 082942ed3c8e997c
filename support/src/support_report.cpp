#include <tarnwick/support/support_report.h>

#include <tarnwick/support/output_file.h>

#include <cstdio>
#include <cstdlib>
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

// Texts only: the recording's paths are the device's.
std::string WithoutHome(std::string text, const ReportContents &c) {
  if (c.home.size() < 2) return text;  // "/" alone is no one's home
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const bool program =
        !c.programFolder.empty() && text.compare(at, c.programFolder.size(), c.programFolder) == 0;
    if (program) {
      out += c.programFolder;
      at += c.programFolder.size();
    } else if (text.compare(at, c.home.size(), c.home) == 0) {
      out += '~';
      at += c.home.size();
    } else {
      out += text[at++];
    }
  }
  return out;
}

}  // namespace

std::string HomeFolder() {
#ifdef _WIN32
  const char *home = std::getenv("USERPROFILE");
#else
  const char *home = std::getenv("HOME");
#endif
  std::string folder = home != nullptr ? home : "";
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

void WriteReport(std::ostream &out, const ReportContents &c) {
  out << JsonLine(Index(c)) << '\n';
  if (!c.doctor.is_null()) out << JsonLine(c.doctor) << '\n';
  for (const std::string &line : c.journal.statusLines) {
    out << JsonLine({{"event", "status"}, {"line", WithoutHome(line, c)}}) << '\n';
  }
  for (const std::string &line : c.journal.details) {
    out << JsonLine({{"event", "detail"}, {"text", WithoutHome(line, c)}}) << '\n';
  }
  uint64_t number = 0;
  for (const TrafficRecord &r : c.journal.traffic) out << TrafficLine(r, number++) << '\n';
}

std::string SaveReport(const std::filesystem::path &path, const ReportContents &contents) {
  try {
    OutputFile file(path, OutputWay::Replace);
    WriteReport(file.stream(), contents);
    return file.Finish();
  } catch (const std::runtime_error &refused) {
    return refused.what();
  }
}

}  // namespace tarnwick::support
