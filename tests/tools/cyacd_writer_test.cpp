/*
 * Checks the .cyacd writer by reading its text back through the firmware reader. CyacdOptions
 * describe an image, CyacdRows gives the rows it means, CyacdText the file's text, and WriteCyacd
 * puts that text in a file. ReadImage then returns what the reader saw, for comparison with the
 * rows. The first suite covers images that must read back whole, the second breaks one row at a
 * time, and the single tests look at checksums, line ends, the version, seeds and options that are
 * refused.
 */
#include "tarnwick/tools/cyacd_writer.h"

#include <gtest/gtest.h>

#include <tarnwick/device/application_checksum.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "image_reader.h"
#include "temp_file.h"

namespace {

using namespace tarnwick::tools;
using tarnwick::testing::kChecksumTypeUnset;
using tarnwick::testing::ReadImage;
using tarnwick::testing::TempFile;

// Binary mode keeps CR LF as it was written, so the comparison with CyacdText is byte for byte.
std::string FileContents(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct ImageCase {
  const char *name;
  CyacdOptions options;
};
// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const ImageCase &c, std::ostream *out) { *out << c.name; }

// Lets a case be written as one expression inside Values: the lambdas capture nothing, so they
// convert to this function pointer, and what they leave alone keeps its default.
CyacdOptions With(void (*change)(CyacdOptions &)) {
  CyacdOptions options;
  change(options);
  return options;
}

class CyacdWriterImages : public ::testing::TestWithParam<ImageCase> {};

TEST_P(CyacdWriterImages, FileReadsBackAsTheRowsItMeans) {
  const CyacdOptions &options = GetParam().options;
  // Starts as an empty file, which WriteCyacd then overwrites.
  const TempFile file("");
  WriteCyacd(options, file.path());
  EXPECT_EQ(FileContents(file.path()), CyacdText(options));

  const auto image = ReadImage(file.str());
  ASSERT_EQ(image.headerResult, Success);
  EXPECT_EQ(image.siliconId, options.siliconId);
  EXPECT_EQ(image.siliconRev, options.siliconRev);
  // With the checksum type left out of the header, the reader must leave the variable alone, so
  // ReadImage's starting value has to come back.
  const uint8_t checksumType = options.checksum == HeaderChecksum::Omitted ? kChecksumTypeUnset
                               : options.checksum == HeaderChecksum::Crc16 ? 1
                                                                           : 0;
  EXPECT_EQ(image.checksumType, checksumType);
  const std::vector<ImageRow> rows = CyacdRows(options);
  EXPECT_EQ(image.rows, rows);
  // Must hold before the loop, which indexes both lists by the same i.
  ASSERT_EQ(image.checksums.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    // All bytes after the colon add up to 0 modulo 256.
    unsigned sum = image.checksums[i] + rows[i].arrayId + (rows[i].rowNum >> 8) +
                   (rows[i].rowNum & 0xFF) + (rows[i].data.size() >> 8) +
                   (rows[i].data.size() & 0xFF);
    for (uint8_t b : rows[i].data) sum += b;
    // For array 1, row 0x20 with 64 data bytes, the fields before the data add 1 + 0x20 + 0x40 =
    // 0x61; the checksum makes up what that and the data lack to a multiple of 256.
    ASSERT_EQ(sum % 256, 0u) << "row " << i;
  }
  EXPECT_EQ(image.end, EndOfFile);
}

INSTANTIATE_TEST_SUITE_P(
    Options, CyacdWriterImages,
    ::testing::Values(ImageCase{"Default", CyacdOptions{}},
                      ImageCase{"Crc16FourArrays", With([](CyacdOptions &o) {
                                  o.checksum = HeaderChecksum::Crc16;
                                  // Each entry is array id, first row and number of rows. The
                                  // third one ends on row 0xFFFF, the last that a 16-bit row
                                  // number can hold.
                                  o.arrays = {{0, 0, 5}, {1, 0x20, 3}, {2, 0xFFFE, 2}, {3, 7, 1}};
                                  o.rowSize = 64;
                                })},
                      ImageCase{"TenDigitHeaderCrLf", With([](CyacdOptions &o) {
                                  o.checksum = HeaderChecksum::Omitted;
                                  o.lineEnding = LineEnding::CrLf;
                                  // The id takes 8 hex digits and the revision 2, which makes ten
                                  // once the checksum type is omitted. The id's top bit is set, so
                                  // a reader that went through a signed number would show.
                                  o.siliconId = 0xFEDCBA98;
                                  o.siliconRev = 0x7F;
                                })},
                      ImageCase{"EmptyRows", With([](CyacdOptions &o) { o.rowSize = 0; })},
                      ImageCase{"LargestRowsOneReadHolds", With([](CyacdOptions &o) {
                                  // A row line is then 1 + 2 * (1 + 2 + 2 + 377 + 1) = 767
                                  // characters before its line ending, one less than the 768 of
                                  // ReadImage's line buffer.
                                  o.rowSize = 377;
                                  o.lineEnding = LineEnding::CrLf;
                                })},
                      ImageCase{"CountingWithVersion", With([](CyacdOptions &o) {
                                  o.pattern = DataPattern::Counting;
                                  o.appVersion = 0x0303;
                                })},
                      ImageCase{"FillHeaderOnly", With([](CyacdOptions &o) {
                                  o.pattern = DataPattern::Fill;
                                  // No arrays means no rows: the file is the header alone and must
                                  // still end in EndOfFile.
                                  o.arrays.clear();
                                })}),
    [](const auto &p) { return std::string(p.param.name); });

struct FaultCase {
  const char *name;
  // Points at the member of CyacdFaults to set, so one test body can serve every kind of fault.
  std::optional<uint32_t> CyacdFaults::*row;
  BootloadResult result;
};
void PrintTo(const FaultCase &c, std::ostream *out) { *out << c.name; }

class CyacdWriterFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CyacdWriterFaults, BreaksOnlyTheChosenRowTheWayItShould) {
  CyacdOptions options;
  options.arrays = {{0, 0, 3}, {1, 0, 2}};
  options.rowSize = 16;
  // Rows are counted from 0 across the arrays: array 0 has rows 0 to 2 of the file, so 3 is the
  // first row of array 1.
  options.faults.*GetParam().row = 3;
  const TempFile file(CyacdText(options));
  const auto image = ReadImage(file.str());
  // The row after the broken one must still parse, which shows that the fault stays within its
  // line.
  const std::vector<BootloadResult> expected{Success, Success, Success, GetParam().result, Success};
  EXPECT_EQ(image.rowResults, expected);
  EXPECT_EQ(image.end, EndOfFile);
}

// The wrong checksum is expected to parse with Success: the parser hands the checksum byte back
// and leaves the comparing to its caller.
INSTANTIATE_TEST_SUITE_P(
    Faults, CyacdWriterFaults,
    ::testing::Values(FaultCase{"OddDigit", &CyacdFaults::oddDigitRow, LengthError},
                      FaultCase{"MissingColon", &CyacdFaults::missingColonRow, MissingRowMarker},
                      FaultCase{"ShortLine", &CyacdFaults::shortLineRow, LengthError},
                      FaultCase{"LengthMismatch", &CyacdFaults::lengthMismatchRow, DataError},
                      FaultCase{"BadChecksumStillParses", &CyacdFaults::badChecksumRow, Success}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(CyacdWriter, BadChecksumRowCarriesChecksumOffByOne) {
  CyacdOptions options;
  options.arrays = {{0, 0, 3}};
  options.faults.badChecksumRow = 1;
  const TempFile file(CyacdText(options));
  const auto image = ReadImage(file.str());
  const auto rows = CyacdRows(options);
  // The data must be untouched; the fault is in the checksum byte alone.
  ASSERT_EQ(image.rows, rows);
  EXPECT_EQ(image.checksums[0], RowChecksum(0, 0, rows[0].data));
  // The cast wraps as the byte in the file does: a right checksum of 0xFF becomes 0x00.
  EXPECT_EQ(image.checksums[1], static_cast<uint8_t>(RowChecksum(0, 1, rows[1].data) + 1));
}

TEST(CyacdWriter, NoFinalLineBreakEndsWithFileError) {
  // With no rows the header is the last line, with two it is a row. Either must still be read, and
  // the end is then reported as FileError instead of EndOfFile.
  for (uint32_t rowCount : {0u, 2u}) {
    CyacdOptions options;
    options.arrays = {{0, 0, rowCount}};
    options.lineEnding = LineEnding::CrLf;
    options.faults.noFinalLineBreak = true;
    const std::string text = CyacdText(options);
    EXPECT_NE(text.back(), '\n');
    const TempFile file(text);
    const auto image = ReadImage(file.str());
    EXPECT_EQ(image.headerResult, Success);
    EXPECT_EQ(image.rows.size(), rowCount);
    EXPECT_EQ(image.end, FileError);
  }
}

TEST(CyacdWriter, VersionGoesIntoTheFirstRowAsDeviceDescriptorFollowedByTheChecksum) {
  CyacdOptions options;
  options.arrays = {{0, 4, 2}, {1, 0, 1}};
  // Room for the 18 bytes of the descriptor and the 4 of the checksum, with none to spare.
  options.rowSize = 22;
  options.appVersion = 0x0303;
  options.appProductId = 0x001B;
  // Numbers stand low byte first: the product id 0x001B is the pair 0x1B, 0x00 at offset 10, and
  // the version 0x0303 follows it.
  const std::vector<uint8_t> descriptor{0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40, 0x2E,
                                        0x7C, 0x1B, 0x00, 0x03, 0x03, 0x01, 0x02, 0x00, 0x01};
  const auto rows = CyacdRows(options);
  EXPECT_EQ(std::vector<uint8_t>(rows[0].data.begin(), rows[0].data.begin() + 18), descriptor);
  EXPECT_NE(std::vector<uint8_t>(rows[1].data.begin(), rows[1].data.begin() + 18), descriptor);

  // The checksum covers every row of every array, its own bytes excepted.
  const uint32_t expected = tarnwick::AppChecksumOfRow(0, 4, rows[0].data, true) +
                            tarnwick::AppChecksumOfRow(0, 5, rows[1].data, false) +
                            tarnwick::AppChecksumOfRow(1, 0, rows[2].data, false);
  EXPECT_EQ(tarnwick::StoredAppChecksum(rows[0].data), expected);
  // Keeps the check above from passing on a checksum that was left at zero.
  EXPECT_NE(expected, 0u);
}

TEST(CyacdWriter, RandomDataFollowsTheSeed) {
  CyacdOptions options;
  options.arrays = {{0, 0, 4}};
  const auto first = CyacdRows(options);
  EXPECT_EQ(CyacdRows(options), first);
  // Rows within one image must differ too, or data written to the wrong row would go unnoticed.
  EXPECT_NE(first[0].data, first[1].data);
  options.seed = 2;
  EXPECT_NE(CyacdRows(options)[0].data, first[0].data);
}

TEST(CyacdWriter, RefusesImpossibleImages) {
  CyacdOptions pastLastRow;
  // The second row would be number 0x10000, past 16 bits.
  pastLastRow.arrays = {{0, 0xFFFF, 2}};
  EXPECT_THROW(CyacdRows(pastLastRow), std::invalid_argument);
  EXPECT_THROW(CyacdText(pastLastRow), std::invalid_argument);

  CyacdOptions versionInShortRow;
  // One byte short of the 18 that the descriptor needs.
  versionInShortRow.rowSize = 17;
  versionInShortRow.appVersion = 0x0100;
  EXPECT_THROW(CyacdRows(versionInShortRow), std::invalid_argument);

  // Used just for its folder, which exists; the two folders below it do not, and the writer does
  // not create them. Unlike refused options, this is a runtime_error.
  const TempFile dir("");
  EXPECT_THROW(WriteCyacd(CyacdOptions{}, dir.path().parent_path() / "no" / "such" / "x.cyacd"),
               std::runtime_error);
}

}  // namespace
