/*
 * Stamps lines with local time, sends them to the debugger and appends them to a file that rolls
 * over by size. Write formats before it takes the mutex, so lines from two threads can land
 * slightly out of time order.
 */
#include "log_file.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <memory>

#include "tarnwick/windows/wide_text.h"

namespace tarnwick::windows {

std::string LogLine(const SYSTEMTIME &time, std::string_view line) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u ", time.wYear, time.wMonth,
                time.wDay, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
  std::string text = stamp;
  for (const char c : line) text += (c == '\n' || c == '\r') ? ' ' : c;
  return text + "\r\n";
}

LogFile::LogFile(std::filesystem::path path, uintmax_t limit)
    : path_(std::move(path)), limit_(limit) {}

void LogFile::Write(std::string_view line) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  const std::string text = LogLine(now, line);
  OutputDebugStringW(Widen(text).c_str());
  if (path_.empty()) return;
  std::lock_guard lock(mutex_);
  std::error_code ignored;  // a log that cannot be written must not stop the update
  std::filesystem::create_directories(path_.parent_path(), ignored);
  // For a missing file, file_size returns the largest value and sets the error, so the second test
  // prevents a rename. At the default limit, 262,143 bytes still takes the line; 262,144 is
  // renamed first.
  if (std::filesystem::file_size(path_, ignored) >= limit_ && !ignored) {
    std::filesystem::path older = path_;
    older += L".1";
    std::filesystem::rename(path_, older, ignored);
  }
  // Binary mode keeps LogLine's \r\n; text mode would write \r\r\n.
  const std::unique_ptr<FILE, int (*)(FILE *)> file(_wfopen(path_.c_str(), L"ab"), &std::fclose);
  if (file) std::fwrite(text.data(), 1, text.size(), file.get());
}

std::filesystem::path UserLogPath() {
  wchar_t *folder = nullptr;
  std::filesystem::path path;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder))) {
    path = std::filesystem::path(folder) / L"Tarnwick" / L"tarnwick.log";
  }
  CoTaskMemFree(folder);
  return path;
}

}  // namespace tarnwick::windows
