/*
 * Runs CheckFirmwareFile on .cyacd files written to a temporary folder. Good images must pass and
 * return their row count, and damaged ones must throw an error that names the path, the line and
 * the problem. The damaged texts all derive from one small image, by editing its text or by asking
 * the writer for a fault, so the expected line numbers follow from that image's layout.
 */
#include <tarnwick/updater/firmware_check.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <tarnwick/cybtldr.h>
#include <tarnwick/tools/cyacd_writer.h>

#include "temp_file.h"

namespace tarnwick {
namespace {

tools::CyacdOptions SmallImage() {
  tools::CyacdOptions options;
  options.arrays = {{0, 0, 4}, {1, 0x10, 2}};
  options.rowSize = 32;
  options.appVersion = 0x0303;
  return options;
}

// The message of the check's error, empty when the file passes.
std::string CheckMessage(const std::string &path) {
  // Only FirmwareFileError is caught; an exception of another type escapes and fails the test.
  try {
    CheckFirmwareFile(path);
  } catch (const FirmwareFileError &error) {
    return error.what();
  }
  return {};
}

class FirmwareCheckTest : public ::testing::Test {
 protected:
  std::string Write(const std::string &text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned. Opening truncates, so each case replaces the one before, and binary mode
    // keeps the line endings as given.
    std::ofstream(path_, std::ios::binary) << text;
    return path_;
  }

  // Must stay above path_, which is built from it: members are initialized in order of
  // declaration.
  testing::TempFolder folder_{"tarnwick-check"};
  std::string path_ = (folder_.path() / "Lorvo.cyacd").string();
};

TEST_F(FirmwareCheckTest, GoodImagesPassWithTheirRowCount) {
  tools::CyacdOptions crlf = SmallImage();
  crlf.lineEnding = tools::LineEnding::CrLf;
  crlf.checksum = tools::HeaderChecksum::Omitted;
  for (const tools::CyacdOptions &options : {SmallImage(), crlf}) {
    tools::WriteCyacd(options, path_);
    EXPECT_EQ(CheckFirmwareFile(path_), 6u);
  }
  // No data file stays current for whoever reads next.
  uint32_t size = 0;
  char line[768];
  // The call takes no file handle and reads the library's current data file, so an error here
  // shows that the check left none behind.
  EXPECT_EQ(CyBtldr_ReadLine(&size, line), FileError);
}

TEST_F(FirmwareCheckTest, BadFilesNameTheLineAndTheProblem) {
  const std::string good = tools::CyacdText(SmallImage());
  const size_t row2 = good.find('\n', good.find('\n', good.find('\n') + 1) + 1) + 1;  // line 4
  std::string stray = good;
  stray[row2 + 20] = 'G';
  std::string otherSize = good;
  otherSize.insert(good.find('\n') + 1, ":000005000100FA\n");

  struct Case {
    const char *name;
    std::string text;
    const char *message;  // after "<path> "
  };
  auto fault = [](auto set) {
    tools::CyacdOptions options = SmallImage();
    set(options.faults);
    return tools::CyacdText(options);
  };
  const Case cases[] = {
      {"empty", "", "line 0: the file is empty"},
      {"header only", good.substr(0, good.find('\n') + 1),
       "line 1: the file holds a header and no rows"},
      {"short header", "1E9602A8\n" + good.substr(good.find('\n') + 1),
       "line 1: the header is not 10 or 12 hexadecimal digits"},
      {"stray character", stray,
       "line 4: a row line holds a character that is not a hexadecimal digit"},
      {"bad row checksum", fault([](auto &f) { f.badChecksumRow = 1; }),
       "line 3: the row's checksum does not match its bytes"},
      {"missing colon", fault([](auto &f) { f.missingColonRow = 0; }),
       "line 2: a row line must start with ':'"},
      {"row cut short", fault([](auto &f) { f.lengthMismatchRow = 5; }),
       "line 7: the row does not parse"},
      {"trailing blank line", good + "\n", "line 8: the line is blank"},
      {"blank line inside", good.substr(0, row2) + "\n" + good.substr(row2),
       "line 4: the line is blank"},
      {"no final line break", fault([](auto &f) { f.noFinalLineBreak = true; }),
       "line 7: the last line ends without a line break"},
      {"rows of two sizes in one array", otherSize,
       "line 3: the row has 32 bytes, other rows of array 0 have 1"},
  };
  for (const Case &c : cases) {
    const std::string message = CheckMessage(Write(c.text));
    // rfind from position 0 matches only at the start, so the message may go on after the expected
    // words.
    EXPECT_EQ(message.rfind(path_ + " " + c.message, 0), 0u) << c.name << ": " << message;
  }
}

// The test writes nothing first, so path_ names no file; this message carries no line number.
TEST_F(FirmwareCheckTest, MissingFileIsNamed) {
  EXPECT_EQ(CheckMessage(path_), "Could not open file: " + path_);
}

}  // namespace
}  // namespace tarnwick
