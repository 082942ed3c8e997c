// The strict check of whole images, through a path and over the same bytes
// in memory: both must find the same problem on the same line.
#include <tarnwick/cybtldr.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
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

// "<path> line N: problem", or "<path>: problem" with no line; empty when the
// image passes. bytes: the check over the same text in memory instead.
std::string CheckMessage(const std::string &path, const std::string *bytes = nullptr,
                         uint32_t *rows = nullptr) {
  CyBtldr_Firmware firmware{sizeof firmware, 0, path.c_str(), nullptr, 0};
  // The image is given either by path or by data and size, so the path is cleared before the bytes
  // are set.
  if (bytes != nullptr) {
    firmware.path = nullptr;
    firmware.data = reinterpret_cast<const uint8_t *>(bytes->data());
    firmware.size = bytes->size();
  }
  CyBtldr_ImageInfo info{};
  info.structSize = sizeof info;
  CyBtldr_Failure failure{};
  failure.structSize = sizeof failure;
  const BootloadResult result = CyBtldr_CheckImage(&firmware, &info, nullptr, nullptr, &failure);
  if (rows != nullptr) *rows = info.rowCount;
  // The failure record must repeat the returned result, on success too.
  EXPECT_EQ(result, failure.result);
  if (result == Success) return {};
  EXPECT_EQ(failure.where, CyBtldr_WhereFile);
  // The path is put in front even when the bytes were checked in memory, so the messages of both
  // ways can be compared as they are.
  return cybtldr::Failure::From(failure).InFile(path);
}

class FirmwareCheckTest : public ::testing::Test {
 protected:
  std::string Write(const std::string &text) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned. Binary mode keeps the line breaks as given, which CR LF images and
    // exact file sizes need.
    std::ofstream(path_, std::ios::binary) << text;
    return path_;
  }

  testing::TempFolder folder_{"tarnwick-check"};
  // Built from folder_, which must stay declared above it. The file itself does not exist until
  // Write is called.
  std::string path_ = (folder_.path() / "Lorvo.cyacd").string();
};

TEST_F(FirmwareCheckTest, GoodImagesPassWithTheirRowCount) {
  tools::CyacdOptions crlf = SmallImage();
  crlf.lineEnding = tools::LineEnding::CrLf;
  crlf.checksum = tools::HeaderChecksum::Omitted;
  // Covers LF and CR LF line endings, and a header with and without its checksum type.
  for (const tools::CyacdOptions &options : {SmallImage(), crlf}) {
    const std::string text = tools::CyacdText(options);
    uint32_t rows = 0;
    EXPECT_EQ(CheckMessage(Write(text), nullptr, &rows), "");
    EXPECT_EQ(rows, 6u);
    // The file already holds this text; here path_ serves only to word a message, and the check
    // reads the bytes in memory.
    EXPECT_EQ(CheckMessage(path_, &text, &rows), "");
    EXPECT_EQ(rows, 6u);
  }
  // The check uses no context: the default one has no data file current.
  uint32_t size = 0;
  char line[768];
  EXPECT_EQ(CyBtldr_ReadLine(&size, line), FileError);
}

TEST_F(FirmwareCheckTest, SummaryNamesEachArrayWithItsRows) {
  tools::CyacdOptions options = SmallImage();
  options.checksum = tools::HeaderChecksum::Crc16;
  const cybtldr::Image image(
      [&] {
        const std::string text = tools::CyacdText(options);
        return std::vector<uint8_t>(text.begin(), text.end());
      }(),
      "small");
  cybtldr::ImageSummary summary;
  ASSERT_FALSE(image.Check(&summary).failed());
  // The Crc16 header option has to come back as checksum type 1, the value that selects the CRC in
  // the packet functions.
  EXPECT_EQ(summary.checksumType, 1);
  EXPECT_EQ(summary.rowCount, 6u);
  ASSERT_EQ(summary.arrays.size(), 2u);
  EXPECT_EQ(summary.arrays[1].id, 1);
  EXPECT_EQ(summary.arrays[1].firstRow, 0x10);
  // Two rows starting at 0x10 end at 0x11: lastRow is included in the range.
  EXPECT_EQ(summary.arrays[1].lastRow, 0x11);
  EXPECT_EQ(summary.arrays[1].rowSize, 32);
  EXPECT_EQ(summary.arrays[0].rows, 4u);
}

TEST_F(FirmwareCheckTest, BadFilesNameTheLineAndTheProblem) {
  const std::string good = tools::CyacdText(SmallImage());
  const size_t row2 = good.find('\n', good.find('\n', good.find('\n') + 1) + 1) + 1;  // line 4
  std::string stray = good;
  stray[row2 + 20] = 'G';
  std::string nulInRow = good;
  nulInRow[row2 + 20] = '\0';
  // The reader's size ends at a NUL; what follows it is checked all the same.
  const size_t row2End = good.find('\n', row2);
  std::string nulThenText = good;
  nulThenText.insert(row2End, std::string(1, '\0') + "junk");
  std::string nulInHeader = good;
  nulInHeader.insert(good.find('\n'), std::string(1, '\0') + "zz");
  std::string otherSize = good;
  otherSize.insert(good.find('\n') + 1, ":000005000100FA\n");

  struct Case {
    const char *name;
    std::string text;
    std::string message;  // after "<path> "
  };
  auto fault = [](auto set) {
    tools::CyacdOptions options = SmallImage();
    set(options.faults);
    return tools::CyacdText(options);
  };
  const Case cases[] = {
      {"empty", "", ": the file is empty"},
      {"header only", good.substr(0, good.find('\n') + 1),
       "line 1: the file holds a header and no rows"},
      {"short header", "1E9602A8\n" + good.substr(good.find('\n') + 1),
       "line 1: the header is not 10 or 12 hexadecimal digits"},
      {"stray character", stray,
       "line 4: a row line holds a character that is not a hexadecimal digit, at column 21"},
      {"NUL inside a row", nulInRow,
       "line 4: a row line holds a character that is not a hexadecimal digit, at column 21"},
      {"NUL then text after a row", nulThenText,
       ("line 4: a row line holds a character that is not a hexadecimal digit, at column " +
        std::to_string(row2End - row2 + 1))},
      {"NUL then text after the header", nulInHeader,
       "line 1: the header is not 10 or 12 hexadecimal digits"},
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
    const std::string separator = c.message[0] == ':' ? "" : " ";
    const std::string message = CheckMessage(Write(c.text));
    EXPECT_EQ(message.rfind(path_ + separator + c.message, 0), 0u) << c.name << ": " << message;
    EXPECT_EQ(CheckMessage(path_, &c.text), message) << c.name;
  }
}

// The digits are tested eight at a time, and the rest one by one: a character
// that is not one is found at every place of a row line, of every kind.
TEST_F(FirmwareCheckTest, ACharacterThatIsNotAHexDigitIsFoundWhereverItStands) {
  const std::string good = tools::CyacdText(SmallImage());
  const size_t row = good.find('\n') + 1;  // line 2, after its colon
  const size_t digits = good.find('\n', row) - row - 1;
  ASSERT_NE(digits % 8, 0u) << "a line with no digits left over after the eights";
  for (const char bad : {'G', 'g', '/', ':', '@', '`', ' ', '\x80', '\xC6', '\xFF'}) {
    for (size_t at = 0; at < digits; ++at) {
      std::string text = good;
      text[row + 1 + at] = bad;
      EXPECT_EQ(CheckMessage(path_, &text),
                path_ + " line 2: a row line holds a character that is not a hexadecimal digit, " +
                    "at column " + std::to_string(at + 2))
          << "character " << static_cast<int>(static_cast<unsigned char>(bad));
    }
  }
}

TEST_F(FirmwareCheckTest, LinesTooLongForTheReaderAreRefused) {
  const std::string good = tools::CyacdText(SmallImage());
  const std::string header = good.substr(0, good.find('\n') + 1);
  // 767 characters: the reader would deliver it, then an empty piece.
  const std::string longRow = header + ":" + std::string(766, '0') + "\n";
  // The colon and 766 zeros make 767 characters, one over the limit. The length is reported
  // although the row would be wrong in other ways too.
  EXPECT_EQ(CheckMessage(Write(longRow)),
            path_ + " line 2: the line is longer than 766 characters");
}

TEST_F(FirmwareCheckTest, FilesThatCannotBeReadSaySo) {
  // Nothing has been written in this test, so path_ names a file that does not exist.
  EXPECT_EQ(CheckMessage(path_), path_ + ": the file cannot be opened");
  // A folder opens on some systems, and then fails to read.
  const std::string folder = folder_.path().string();
  // Either message is accepted, because the system decides whether opening a folder fails or the
  // first read does.
  const std::string message = CheckMessage(folder);
  EXPECT_TRUE(message == folder + ": the file cannot be opened" ||
              message == folder + ": the file cannot be read")
      << message;
}

// Programs hold an image in memory up to a limit, and refuse a larger file.
TEST_F(FirmwareCheckTest, ReadingRefusesAFileOverTheLimit) {
  const std::string text = tools::CyacdText(SmallImage());
  Write(text);
  cybtldr::Failure failure;
  // The limit is inclusive: a file of exactly that many bytes loads, and a limit one byte lower
  // refuses it. Comparing with text.size() works because Write stores the text unchanged.
  EXPECT_TRUE(cybtldr::Image::Load(path_, &failure, text.size()));
  EXPECT_FALSE(cybtldr::Image::Load(path_, &failure, text.size() - 1));
  EXPECT_EQ(failure.problem, CyBtldr_ImageTooLarge);
  EXPECT_EQ(failure.where, cybtldr::Where::File);
}

}  // namespace
}  // namespace tarnwick
