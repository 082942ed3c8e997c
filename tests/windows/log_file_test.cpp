/*
 * Checks the log's line format, the file it writes with its size limit, and the default location.
 * The file tests work in temporary folders and read the result back as raw bytes.
 */
#include "log_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "temp_file.h"

namespace tarnwick::windows {
namespace {

// Binary mode keeps each "\r\n" as written; text mode on Windows would turn it into "\n".
std::string Contents(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(LogLine, StampsTheLocalTimeToTheMillisecondAndKeepsItOneLine) {
  SYSTEMTIME time{};
  time.wYear = 2026;
  time.wMonth = 3;
  time.wDay = 7;
  time.wHour = 9;
  time.wMinute = 5;
  time.wSecond = 4;
  time.wMilliseconds = 42;
  EXPECT_EQ(LogLine(time, "USB HID Read Failure: timed out after 5 s"),
            "2026-03-07 09:05:04.042 USB HID Read Failure: timed out after 5 s\r\n");
  // The inner "\n" and the final "\r" each become a space, which is why a space stands before the
  // line's own ending.
  EXPECT_EQ(LogLine(time, "cannot open\nfile\r"), "2026-03-07 09:05:04.042 cannot open file \r\n");
}

TEST(LogFile, AppendsStampedLinesInAFolderItMakes) {
  testing::TempFolder folder("tarnwick-log");
  const auto path = folder.path() / "Tarnwick" / "tarnwick.log";
  LogFile log(path);
  log.Write("first");
  log.Write("second");
  const std::string text = Contents(path);
  EXPECT_NE(text.find(" first\r\n"), std::string::npos) << text;
  // Skips the first line with its two-character ending, then the second line's stamp: 23
  // characters and a space make 24.
  EXPECT_EQ(text.substr(text.find("\r\n") + 2 + 24), "second\r\n") << text;
}

TEST(LogFile, PastTheLimitTheFileBecomesDotOneAndANewOneBegins) {
  testing::TempFolder folder("tarnwick-log");
  const auto path = folder.path() / "tarnwick.log";
  auto older = path;
  older += ".1";
  // A line is 24 bytes of stamp, 6 of text and 2 of line ending. One line (32) is within 60, two
  // (64) are past it, so the third starts a new file.
  LogFile log(path, 60);  // two lines of 32 bytes pass it
  for (const char *line : {"line 1", "line 2", "line 3", "line 4", "line 5"}) log.Write(line);
  // 1 2 | 3 4 | 5: the last full file is kept as .1, the one before is dropped.
  EXPECT_NE(Contents(older).find("line 3"), std::string::npos);
  EXPECT_NE(Contents(older).find("line 4"), std::string::npos);
  EXPECT_EQ(Contents(older).find("line 2"), std::string::npos);
  EXPECT_EQ(Contents(path).substr(24), "line 5\r\n");
}

TEST(UserLogPath, IsTarnwickLogInTheLocalApplicationDataFolder) {
  const std::filesystem::path path = UserLogPath();
  EXPECT_EQ(path.filename(), "tarnwick.log");
  EXPECT_EQ(path.parent_path().filename(), "Tarnwick");
  const std::wstring local = _wgetenv(L"LOCALAPPDATA");
  // Asks the file system whether both name the same folder, so a different spelling of the path
  // does not matter.
  EXPECT_TRUE(std::filesystem::equivalent(path.parent_path().parent_path(), local)) << local;
}

}  // namespace
}  // namespace tarnwick::windows
