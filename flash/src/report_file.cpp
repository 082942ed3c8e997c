/*
 * Appends text to a file held open for the object's life, and reports success only once the write,
 * the flush and the disk sync have all succeeded.
 */
#include <tarnwick/flash/report_file.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <tarnwick/system/system_platform.h>

namespace tarnwick::flash {

ReportFile::ReportFile(const std::string &path) : path_(path) {
  file_ = std::fopen(path.c_str(), "ab");
  if (file_ == nullptr) {
    throw std::runtime_error("cannot append to the report " + path + ": " + std::strerror(errno));
  }
}

ReportFile::~ReportFile() { std::fclose(file_); }

std::string ReportFile::Append(const std::string &line) {
  // Zeroed so that a failure which sets no errno isn't explained by an older one.
  errno = 0;
  const bool written = std::fwrite(line.data(), 1, line.size(), file_) == line.size() &&
                       std::fflush(file_) == 0 && system::SyncToDisk(file_);
  if (written) return {};
  // Kept before clearerr and the string building, which may change errno.
  const int error = errno;
  std::clearerr(file_);
  return "cannot write the report " + path_ +
         (error != 0 ? std::string(": ") + std::strerror(error) : std::string());
}

}  // namespace tarnwick::flash
