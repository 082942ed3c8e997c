/*
 * Looks through logind's session files for the first active, non-remote session of the user that
 * has a seat, and copies its name and seat into the finding.
 */
#include <map>
#include <sstream>

#include "linux_parts.h"

namespace tarnwick::doctor {
namespace {

// logind's session files: KEY=value lines.
std::map<std::string, std::string> SessionKeys(const std::string &text) {
  std::map<std::string, std::string> keys;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t equals = line.find('=');
    // Splits at the first equals sign, so "A=b=c" gives A the value "b=c"; a repeated key keeps
    // its last value.
    if (equals != std::string::npos) keys[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return keys;
}

}  // namespace

SeatFinding FindSeat(SystemFiles &files, uint32_t uid) {
  SeatFinding seat;
  const fs::path sessions = files.root() / "run/systemd/sessions";
  std::error_code error;
  if (!fs::is_directory(sessions, error)) return seat;
  // Set before the scan, so logind without a fitting session differs from no logind.
  seat.logind = true;
  for (const auto &entry : fs::directory_iterator(sessions, error)) {
    const std::optional<std::string> text = files.Read(entry.path());
    if (!text) continue;
    auto keys = SessionKeys(*text);
    if (keys["UID"] != std::to_string(uid) || keys["SEAT"].empty()) continue;
    if (keys["REMOTE"] == "1" || keys["ACTIVE"] != "1") continue;
    seat.local = true;
    seat.session = entry.path().filename().string();
    seat.seat = keys["SEAT"];
    break;
  }
  return seat;
}

}  // namespace tarnwick::doctor
