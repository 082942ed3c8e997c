/*
 * Writes small .cyacd images to a temporary folder, some with one fault put in, and checks what
 * reading them back reports. The tests that write a file share one image of two arrays, so the
 * numbers expected in the struct, the printed text and the JSON all follow from the same options.
 * A file that is bad or cannot be opened is expected to come back as a problem text in the
 * returned info, not as an exception.
 */
#include <tarnwick/flash/image_info.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include <tarnwick/tools/cyacd_writer.h>

#include <gtest/gtest.h>

#include "temp_file.h"

namespace tarnwick::flash {
namespace {

// Each array is given as ID, first row and number of rows. So {0, 0x10, 4} covers rows 0x10 to
// 0x13 and {1, 0x200, 3} covers rows 0x200 to 0x202, 7 rows in all; changing a count here moves
// the last rows and totals expected below.
tools::CyacdOptions TwoArrays() {
  tools::CyacdOptions image;
  image.siliconId = 0x04C81193;
  image.siliconRev = 0x21;
  image.checksum = tools::HeaderChecksum::Crc16;
  image.arrays = {tools::FlashArray{0, 0x10, 4}, tools::FlashArray{1, 0x200, 3}};
  image.rowSize = 64;
  return image;
}

TEST(ImageInfoTest, ReadImageInfo_GivesTheHeaderArraysAndRows) {
  testing::TempFolder folder;
  const std::string path = (folder.path() / "two.cyacd").string();
  tools::WriteCyacd(TwoArrays(), path);
  const ImageInfo info = ReadImageInfo(path);
  EXPECT_TRUE(info.headerRead);
  EXPECT_EQ(info.siliconId, 0x04C81193u);
  EXPECT_EQ(info.siliconRevision, 0x21);
  EXPECT_EQ(info.checksumType, 1);
  ASSERT_EQ(info.arrays.size(), 2u);
  EXPECT_EQ(info.arrays[0].id, 0);
  EXPECT_EQ(info.arrays[0].firstRow, 0x10);
  EXPECT_EQ(info.arrays[0].lastRow, 0x13);
  EXPECT_EQ(info.arrays[0].rowSize, 64);
  EXPECT_EQ(info.arrays[1].id, 1);
  EXPECT_EQ(info.arrays[1].firstRow, 0x200);
  EXPECT_EQ(info.arrays[1].lastRow, 0x202);
  EXPECT_EQ(info.arrays[1].rows, 3u);
  EXPECT_EQ(info.rowCount, 7u);
  EXPECT_EQ(info.problem, "");

  std::ostringstream text;
  PrintImageInfo(text, path, info);
  EXPECT_NE(text.str().find("Silicon ID: 0x04c81193\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("Array 0x01: rows 0x0200..0x0202 (3 rows of 64 bytes)\n"),
            std::string::npos)
      << text.str();
  EXPECT_NE(text.str().find("Check: passed\n"), std::string::npos);

  const nlohmann::json json = ImageInfoJson(path, info);
  EXPECT_EQ(json["check_passed"], true);
  EXPECT_EQ(json["checksum_type"], "CRC-16");
  EXPECT_EQ(json["arrays"][1]["last_row"], 0x202);
  EXPECT_EQ(json["rows"], 7);
}

TEST(ImageInfoTest, ReadImageInfo_NamesTheFirstProblemsLine) {
  using Field = std::optional<uint32_t> tools::CyacdFaults::*;
  // Each case picks its fault through a pointer to member, so one loop body serves all three.
  const std::pair<const char *, Field> cases[] = {
      {"bad checksum", &tools::CyacdFaults::badChecksumRow},
      {"odd digits", &tools::CyacdFaults::oddDigitRow},
      {"missing colon", &tools::CyacdFaults::missingColonRow},
  };
  for (const auto &[name, field] : cases) {
    tools::CyacdOptions image = TwoArrays();
    image.faults.*field = 2;
    testing::TempFolder folder;
    const std::string path = (folder.path() / "bad.cyacd").string();
    tools::WriteCyacd(image, path);
    const ImageInfo info = ReadImageInfo(path);
    EXPECT_NE(info.problem.find(path + " line 4: "), std::string::npos) << name << info.problem;
    EXPECT_TRUE(info.headerRead) << name;
  }
}

TEST(ImageInfoTest, ReadImageInfo_OfAMissingFileReportsItAndNoHeader) {
  const ImageInfo info = ReadImageInfo("/nonexistent/image.cyacd");
  EXPECT_FALSE(info.headerRead);
  EXPECT_NE(info.problem.find("the file cannot be opened: No such file"), std::string::npos)
      << info.problem;
}

}  // namespace
}  // namespace tarnwick::flash
