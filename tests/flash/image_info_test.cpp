/*
 * Checks what is reported about a firmware image file that is only read, not written to a device.
 * The tests write a small image into a temporary folder with the tools' writer, read it back with
 * ReadImageInfo, and hand the resulting ImageInfo to PrintImageInfo and ImageInfoJson, so text and
 * JSON are judged from the same read. Damaged, missing and signed files take the same path, and
 * what went wrong arrives in the info's problem text rather than as an exception. CutShortNotes is
 * tested apart, on array ranges built by hand.
 */
#include <tarnwick/flash/image_info.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include <fstream>

#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/signing/signer.h>
#include <tarnwick/tools/cyacd_writer.h>

#include <gtest/gtest.h>

#include "temp_file.h"

namespace tarnwick::flash {
namespace {

// The shared starting image, returned by value so that a test can change its own copy. A
// FlashArray here is the array's number, its first row and its count of rows: array 0 covers rows
// 0x10 to 0x13 and array 1 rows 0x200 to 0x202, seven rows in all.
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
  // The number as the header holds it; the JSON further down names the same type "CRC-16".
  EXPECT_EQ(info.checksumType, 1);
  ASSERT_EQ(info.arrays.size(), 2u);
  EXPECT_EQ(info.arrays[0].id, 0);
  EXPECT_EQ(info.arrays[0].firstRow, 0x10);
  // The last row is inclusive: four rows from 0x10 end at 0x10 + 4 - 1 = 0x13.
  EXPECT_EQ(info.arrays[0].lastRow, 0x13);
  EXPECT_EQ(info.arrays[0].rowSize, 64);
  EXPECT_EQ(info.arrays[1].id, 1);
  EXPECT_EQ(info.arrays[1].firstRow, 0x200);
  EXPECT_EQ(info.arrays[1].lastRow, 0x202);
  EXPECT_EQ(info.arrays[1].rows, 3u);
  // Rows are summed over the arrays: 4 + 3.
  EXPECT_EQ(info.rowCount, 7u);
  EXPECT_EQ(info.problem, "");

  std::ostringstream text;
  PrintImageInfo(text, path, info);
  // The expected text ends in a line break, so anything added at the end of the line fails the
  // check. The ID is padded to eight digits and rows to four.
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

// Damage in a row must not cost the user the header, which was read before it. Each fault is put
// into the same row, so the expected line number is the same for all the cases.
TEST(ImageInfoTest, ReadImageInfo_NamesTheFirstProblemsLine) {
  using Field = std::optional<uint32_t> tools::CyacdFaults::*;
  // Pairs a label for failure messages with a pointer to the fault's member, so that one loop can
  // set a different fault each time.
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
    // The header is shown; the rows counted up to the damage are not, as text or JSON.
    std::ostringstream text;
    PrintImageInfo(text, path, info);
    EXPECT_NE(text.str().find("Silicon ID: "), std::string::npos) << name << text.str();
    EXPECT_EQ(text.str().find("Rows: "), std::string::npos) << name << text.str();
    EXPECT_EQ(text.str().find("Array "), std::string::npos) << name << text.str();
    const nlohmann::json json = ImageInfoJson(path, info);
    EXPECT_FALSE(json.contains("rows")) << name;
    EXPECT_FALSE(json.contains("arrays")) << name;
  }
}

// Nothing was parsed, so headerRead stays false, and the problem has to carry the operating
// system's own words. A folder is a case of its own because systems differ in how they refuse it.
TEST(ImageInfoTest, ReadImageInfo_OfAMissingFileOrAFolderGivesTheSystemsReason) {
  testing::TempFolder folder;
  const std::pair<std::string, const char *> cases[] = {
      {"/nonexistent/image.cyacd", "the file cannot be opened: No such file"},
#ifdef _WIN32
      {folder.path().string(), "Permission denied"},  // what Windows says of a folder
#else
      {folder.path().string(), "Is a directory"},
#endif
  };
  for (const auto &[path, reason] : cases) {
    const ImageInfo info = ReadImageInfo(path);
    EXPECT_FALSE(info.headerRead) << path;
    EXPECT_NE(info.problem.find(reason), std::string::npos) << info.problem;
  }
}

// Model and version are looked up separately: an unknown product ID still gives a version, while a
// file without a descriptor gives neither. The version's digits are those of the number in
// decimal: 0x0303 is 771, shown as 7.7.1, and 0x0112 is 274, shown as 2.7.4.
TEST(ImageInfoTest, ReadImageInfo_NamesTheModelAndVersionFromTheFilesDescriptor) {
  const struct {
    std::optional<uint16_t> version;
    uint16_t productId;
    std::string line;
    const char *jsonModel;  // null: none in the JSON
  } cases[] = {
      {0x0303, kLorvo.appProductId, "Model: " + std::string(kLorvo.name) + ", firmware 7.7.1\n",
       kLorvo.name.data()},
      {0x0112, kKestrin.appProductId, "Model: " + std::string(kKestrin.name) + ", firmware 2.7.4\n",
       kKestrin.name.data()},
      {0x0303, 0x0042,
       "Model: product ID 0x0042 (not a model this program knows), firmware 7.7.1\n", nullptr},
      {std::nullopt, kLorvo.appProductId, "Model: unknown: the file holds no device descriptor\n",
       nullptr},
  };
  for (const auto &c : cases) {
    tools::CyacdOptions image = TwoArrays();
    // With no version the image carries no descriptor, so the product ID set next does not reach
    // the reader: the last case sets Lorvo's and still expects an unknown model.
    image.appVersion = c.version;
    image.appProductId = c.productId;
    testing::TempFolder folder;
    const std::string path = (folder.path() / "app.cyacd").string();
    tools::WriteCyacd(image, path);
    const ImageInfo info = ReadImageInfo(path);
    std::ostringstream text;
    PrintImageInfo(text, path, info);
    EXPECT_NE(text.str().find(c.line), std::string::npos) << text.str();
    const nlohmann::json json = ImageInfoJson(path, info);
    if (c.jsonModel != nullptr) {
      EXPECT_EQ(json["model"], c.jsonModel);
    } else {
      EXPECT_FALSE(json.contains("model")) << json.dump();
    }
    // Follows the version alone, so the unknown product 0x0042 has this key though it has no
    // "model".
    EXPECT_EQ(json.contains("firmware_version"), c.version.has_value()) << json.dump();
  }
}

TEST(ImageInfoTest, ReadImageInfo_NamesTheSignerOrWhyTheSignatureFails) {
  testing::TempFolder folder;
  const std::string path = (folder.path() / "app.cyacd").string();
  const std::string text = tools::CyacdText(TwoArrays());
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // read. Binary mode keeps the bytes equal to the ones signed below.
  std::ofstream(path, std::ios::binary) << text;
  const signing::KeyPair key = signing::GenerateKeyPair();
  const SignatureOptions trusting{{key.publicKey}, "", false};

  // This read has to come before the signature is written, since the signature is looked for
  // beside the image, under its name plus .minisig.
  std::ostringstream unsigned_;
  PrintImageInfo(unsigned_, path, ReadImageInfo(path, nullptr, &trusting));
  EXPECT_NE(unsigned_.str().find("Signature: the file is not signed\n"), std::string::npos)
      << unsigned_.str();

  const std::vector<uint8_t> bytes(text.begin(), text.end());
  std::ofstream(path + ".minisig")
      << signing::SignatureFileText(signing::Sign(bytes, key.secretKey, "release 7"), "u");
  const ImageInfo good = ReadImageInfo(path, nullptr, &trusting);
  std::ostringstream shown;
  PrintImageInfo(shown, path, good);
  EXPECT_NE(
      shown.str().find("Signature: good signature by key " + signing::KeyIdText(key.publicKey.id) +
                       ", trusted comment: release 7\n"),
      std::string::npos)
      << shown.str();
  EXPECT_EQ(ImageInfoJson(path, good)["signature_key_id"], signing::KeyIdText(key.publicKey.id));

  // Default options hold no trusted key. The signature that was good a moment ago is still found,
  // but it is reported as not accepted.
  const SignatureOptions trustingNone;
  const ImageInfo untrusted = ReadImageInfo(path, nullptr, &trustingNone);
  EXPECT_EQ(ImageInfoJson(path, untrusted)["signature_accepted"], false);
}

// The cases fit an array size counted from row 0 and rounded up to a power of two. A last row of
// 0xa0 means 161 rows, so 256 and an end at 0xff; 0x100 means 257, so 512 and an end at 0x1ff. A
// last row of 0x1f means exactly 32, which gives no note.
TEST(ImageInfoTest, CutShortNotes_NameAnArrayWhoseRowsStopShortOfItsEnd) {
  const struct {
    uint16_t firstRow;
    uint16_t lastRow;
    const char *note;  // "" for none
  } cases[] = {
      {0, 0x00FF, ""},
      {0x10, 0x001F, ""},
      {0, 0, ""},
      {0, 0x00A0,
       "the rows of array 0x00 end at row 0x00a0, short of row 0x00ff, the last of an array of "
       "256 rows: the file may be cut short"},
      {0x80, 0x0100, "short of row 0x01ff"},
  };
  for (const auto &c : cases) {
    // Both ends count, hence the 1: rows 0x80 to 0x100 are 129 rows.
    const std::vector<std::string> notes =
        CutShortNotes({ArrayInfo{0, c.firstRow, c.lastRow, 64, 1u + c.lastRow - c.firstRow}});
    if (std::string(c.note).empty()) {
      EXPECT_TRUE(notes.empty()) << c.lastRow;
    } else {
      ASSERT_EQ(notes.size(), 1u) << c.lastRow;
      EXPECT_NE(notes[0].find(c.note), std::string::npos) << notes[0];
    }
  }
}

}  // namespace
}  // namespace tarnwick::flash
