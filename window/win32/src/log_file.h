#pragma once
// The window program's log, a file a user can send:
// %LOCALAPPDATA%\Tarnwick\tarnwick.log, one time-stamped line per detail,
// each also sent to the debugger (OutputDebugStringW).

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace tarnwick::windows {

// "2026-12-16 12:00:00.123 line" and a line end; line breaks inside become spaces.
std::string LogLine(const SYSTEMTIME &time, std::string_view line);

class LogFile {
 public:
  static constexpr uintmax_t kLimit = 256 * 1024;

  // An empty path sends the lines to the debugger only.
  explicit LogFile(std::filesystem::path path, uintmax_t limit = kLimit);

  // Safe from any thread. A file past the limit first becomes <path>.1, so the
  // log never takes more than about twice the limit.
  void Write(std::string_view line);

 private:
  std::mutex mutex_;
  std::filesystem::path path_;
  uintmax_t limit_;
};

// %LOCALAPPDATA%\Tarnwick\tarnwick.log; empty when Windows names no such folder.
std::filesystem::path UserLogPath();

}  // namespace tarnwick::windows
