// cyacd-gen, run as a program: its options must reach the writer unchanged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tarnwick/tools/cyacd_writer.h"
#include "temp_file.h"

namespace {

using namespace tarnwick::tools;
using tarnwick::testing::TempFile;

// Runs the generator through the command shell, its path quoted so that spaces survive. The result
// is the raw value of std::system, whose nonzero encoding differs between platforms, so callers
// compare it with 0 and nothing else.
int RunCyacdGen(const std::string &args) {
  std::string command = std::string("\"") + CYACD_GEN_PATH + "\" " + args;
#ifdef _WIN32
  // cmd.exe drops the first and the last quote of a line that holds more than two.
  command = "\"" + command + "\"";
#endif
  return std::system(command.c_str());
}

// Binary mode keeps CR LF pairs as they are on disk; text mode on Windows would turn them into LF
// and hide a wrong line ending.
std::string FileContents(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(CyacdGen, WritesTheImageItsOptionsDescribe) {
  const TempFile file("");
  // Hexadecimal and decimal numbers are mixed on purpose of parsing both: 0x40 must arrive as 64,
  // and 2:5:2 as array 2, first row 5, two rows. The arrays hold 3 + 2 = 5 rows, so the fault
  // indexes 1 to 4, counted from 0, all hit a row.
  ASSERT_EQ(RunCyacdGen("-o \"" + file.str() +
                        "\" --silicon-id 0x04C81193 --silicon-rev 0x11"
                        " --checksum crc16 --array 0:0x10:3 --array 2:5:2 --row-size 0x40"
                        " --pattern fill --fill-byte 0x3C --line-ending crlf --app-version 0x0112"
                        " --app-pid 0x0025 --bad-checksum-row 1 --odd-digit-row 2"
                        " --missing-colon-row 3 --short-line-row 4 --no-final-line-break"),
            0);
  CyacdOptions expected;
  expected.siliconId = 0x04C81193;
  expected.siliconRev = 0x11;
  expected.checksum = HeaderChecksum::Crc16;
  expected.arrays = {{0, 0x10, 3}, {2, 5, 2}};
  expected.rowSize = 64;
  expected.pattern = DataPattern::Fill;
  expected.fillByte = 0x3C;
  expected.lineEnding = LineEnding::CrLf;
  expected.appVersion = 0x0112;
  expected.appProductId = 0x0025;
  expected.faults.badChecksumRow = 1;
  expected.faults.oddDigitRow = 2;
  expected.faults.missingColonRow = 3;
  expected.faults.shortLineRow = 4;
  expected.faults.noFinalLineBreak = true;
  EXPECT_EQ(FileContents(file.path()), CyacdText(expected));
}

TEST(CyacdGen, DefaultsMatchTheWriterDefaults) {
  const TempFile file("");
  ASSERT_EQ(RunCyacdGen("-o \"" + file.str() + "\" --seed 9"), 0);
  CyacdOptions expected;
  expected.seed = 9;
  EXPECT_EQ(FileContents(file.path()), CyacdText(expected));
}

TEST(CyacdGen, FailsOnBadArguments) {
  const TempFile file("");
  const std::string out = "-o \"" + file.str() + "\" ";
  // Several entries sit just past a limit: 256 does not fit the one-byte revision, 0xFFFF:2 would
  // need row 0x10000, and a row of 8 bytes cannot hold the 18-byte descriptor.
  for (const std::string &args :
       {out + "--array 0:0", out + "--array 0:0:0x10001", out + "--checksum md5",
        out + "--silicon-rev 256", out + "--array 0:0xFFFF:2", out + "--row-size 8 --app-version 1",
        std::string("--seed 1"), out + "--demo Osprey", out + "--demo Lorvo --seed 2",
        out + "--demo Tamble --bad-checksum-row 0"}) {
    EXPECT_NE(RunCyacdGen(args + " 2>" + (file.str() + ".err")), 0) << args;
  }
}

}  // namespace
