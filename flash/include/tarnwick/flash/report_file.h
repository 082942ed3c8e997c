#pragma once
// watch --report: the station's record, appended to a line at a time and
// synced to the disk with each line, so that a station that dies keeps every
// line of the devices it finished.

#include <cstdio>
#include <string>

namespace tarnwick::flash {

class ReportFile {
 public:
  // Opens path to append to (made when missing); throws std::runtime_error
  // when it cannot.
  explicit ReportFile(const std::string &path);
  ~ReportFile();
  ReportFile(const ReportFile &) = delete;
  ReportFile &operator=(const ReportFile &) = delete;

  // Writes line whole and syncs it; returns what went wrong, empty when nothing did.
  std::string Append(const std::string &line);

 private:
  std::string path_;
  std::FILE *file_ = nullptr;
};

}  // namespace tarnwick::flash
