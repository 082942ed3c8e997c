/*
 * Builds a FirmwareImageSummary over small temporary files and checks the row count and silicon ID
 * it reports, or the text it throws. The CyBtldr_* calls share one data file for the whole
 * process, so the tests also use them to check that a summary neither leaves that file open nor
 * disturbs one already being read. A test that opens it has to close it again, or the probe for
 * "no file open" would fail in a later test.
 */
#include "tarnwick/updater/firmware_image_summary.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tarnwick/cybtldr.h"
#include "temp_file.h"

namespace {

using tarnwick::FirmwareImageSummary;
using tarnwick::testing::TempFile;

// Relies on a read without an open data file giving FileError. If a file were open, the probe
// itself would consume one of its lines, so call it only where none is expected.
bool NoDataFileCurrent() {
  char buffer[768];
  uint32_t size = 0;
  return CyBtldr_ReadLine(&size, buffer) == FileError;
}

// A summary that unexpectedly succeeds yields a text that matches no expected message, so the
// comparison fails and shows why. An exception of another type is not caught here.
std::string FailureMessage(const std::string &path) {
  try {
    FirmwareImageSummary summary(path);
  } catch (const std::runtime_error &e) {
    return e.what();
  }
  return "(no exception)";
}

TEST(FirmwareImageSummary, MissingFileFailsWithCouldNotOpen) {
  const TempFile dir("");
  // Adding a suffix to the path of an existing file gives a name that is absent from a folder that
  // is present.
  const std::string path = dir.str() + " missing_1.cyacd";
  EXPECT_EQ(FailureMessage(path), "Could not open file: " + path);
  EXPECT_TRUE(NoDataFileCurrent());
}

struct BadFileCase {
  const char *name;
  const char *contents;
  // Holds just the fixed start of the message; the test appends the file's path.
  const char *message;
};

class FirmwareImageSummaryBadFile : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(FirmwareImageSummaryBadFile, FailsWithMessageAndPathAndClosesFile) {
  const TempFile file(GetParam().contents);
  EXPECT_EQ(FailureMessage(file.str()), GetParam().message + file.str());
  EXPECT_TRUE(NoDataFileCurrent());
  // The same path opens afresh afterwards.
  EXPECT_EQ(CyBtldr_OpenDataFile(file.str().c_str()), Success);
  EXPECT_EQ(CyBtldr_CloseDataFile(), Success);
}

// Headers of 8 and 11 digits are refused here, while the count cases below accept 10 and 12. In
// BlankHeader a well-formed row follows the empty first line and does not stand in for the header.
INSTANTIATE_TEST_SUITE_P(
    Files, FirmwareImageSummaryBadFile,
    ::testing::Values(BadFileCase{"Empty", "", "Could not read file: "},
                      BadFileCase{"BlankHeader", "\n:0000100000F0\n", "Premature end of file: "},
                      BadFileCase{"EightDigits", "0A1B2C3D\n", "Premature end of file: "},
                      BadFileCase{"ElevenDigits", "0A1B2C3D040\n", "Premature end of file: "}),
    [](const auto &p) { return std::string(p.param.name); });

struct CountCase {
  const char *name;
  std::string contents;
  int32_t rowCount;
};

class FirmwareImageSummaryCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(FirmwareImageSummaryCount, CountsLinesAfterHeaderAndKeepsSiliconId) {
  const TempFile file(GetParam().contents);
  const FirmwareImageSummary summary(file.str());
  EXPECT_EQ(summary.rowCount(), GetParam().rowCount);
  EXPECT_EQ(summary.siliconId(), 0xFA1B2C3Du);
  EXPECT_TRUE(NoDataFileCurrent());
}

// Has no final line break, so each case chooses its own ending: none or one break gives 3 rows,
// two breaks give 4.
const std::string kRows = ":0000100000F0\n:0000110000EF\n:0000120000EE";

INSTANTIATE_TEST_SUITE_P(
    Files, FirmwareImageSummaryCount,
    ::testing::Values(CountCase{"HeaderOnly", "FA1B2C3D04\n", 0},
                      CountCase{"HeaderOnlyNoLineBreak", "FA1B2C3D04", 0},
                      CountCase{"ThreeRows", "FA1B2C3D0400\n" + kRows + "\n", 3},
                      CountCase{"ThreeRowsNoFinalLineBreak", "FA1B2C3D0400\n" + kRows, 3},
                      CountCase{"BlankLineCounts", "FA1B2C3D0400\n" + kRows + "\n\n", 4},
                      CountCase{"InvalidRowsCount", "FA1B2C3D0400\r\nnot a row\r\n0000\r\n", 2},
                      CountCase{"LongLineCountsPerPiece",
                                "FA1B2C3D0400\n:" + std::string(799, '0') + "\n", 2}),
    [](const auto &p) { return std::string(p.param.name); });

// The summary reads through a reader of its own: a data file open through
// CyBtldr_OpenDataFile (a running bootload's, say) keeps its reading position,
// and a failing summary does not close it.
TEST(FirmwareImageSummary, LeavesTheCurrentDataFileWhereItWas) {
  const TempFile current("FA1B2C3D0400\n:0000100000F0\n:0000110000EF\n");
  const TempFile other("FA1B2C3D0400\n:0000120000EE\n");
  ASSERT_EQ(CyBtldr_OpenDataFile(current.str().c_str()), Success);
  char line[768];
  uint32_t size = 0;
  // Consumes the header, so the position is now just before the first row. If a summary rewound or
  // moved this file, the reads at the end would return a different line.
  ASSERT_EQ(CyBtldr_ReadLine(&size, line), Success);

  EXPECT_EQ(FirmwareImageSummary(other.str()).rowCount(), 1);
  // Summarizes the very file that is open, which must not move its position either.
  EXPECT_EQ(FirmwareImageSummary(current.str()).rowCount(), 2);
  const std::string missing = other.str() + ".missing";
  EXPECT_EQ(FailureMessage(missing), "Could not open file: " + missing);

  ASSERT_EQ(CyBtldr_ReadLine(&size, line), Success);
  EXPECT_EQ(std::string(line, size), ":0000100000F0");
  ASSERT_EQ(CyBtldr_ReadLine(&size, line), Success);
  EXPECT_EQ(std::string(line, size), ":0000110000EF");
  EXPECT_EQ(CyBtldr_CloseDataFile(), Success);
}

}  // namespace
