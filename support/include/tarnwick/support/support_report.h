#pragma once
// A support report: one file of JSON lines that a user sends when an update
// fails. Its first line, the index ("event": "report"), names the program, its
// version, the system and what the file holds; then the doctor's findings, the
// last run's status lines and failure details, and the last update's HID
// traffic as tarnwick-flash records it, so that `tarnwick-flash --replay
// REPORT program FILE` runs the update again against it. Nothing else: no
// user or host names, no paths but the program's own and the devices'.

#include <filesystem>
#include <iosfwd>
#include <string>

#include <nlohmann/json.hpp>

#include <tarnwick/support/run_journal.h>

namespace tarnwick::support {

struct ReportContents {
  std::string program;  // "tarnwick-console"
  std::string version;
  std::string system;     // SystemDescription()
  nlohmann::json doctor;  // the doctor's object; null where there is none
  JournalCopy journal;
  // In the lines and details, the user's home folder becomes "~", except where it
  // begins the program's own folder.
  std::string home;
  std::string programFolder;
};

// The user's home folder from the environment; empty when it names none.
std::string HomeFolder();

void WriteReport(std::ostream &out, const ReportContents &contents);
// Written to a new file beside path and moved over it, so that a failed save leaves
// no half report; returns the reason of a failure, or empty.
std::string SaveReport(const std::filesystem::path &path, const ReportContents &contents);

// "Linux 6.1.0-18-amd64 x86_64, Debian GNU/Linux 12 (bookworm)": no host name.
std::string SystemDescription();

}  // namespace tarnwick::support
