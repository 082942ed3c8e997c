/*
 * Checks the two text parsers, which turn lines of hexadecimal digits into values through output
 * pointers. The table cases fill the outputs with markers first, so they show which ones a refused
 * line leaves alone. The larger row tests build lines with RowWithDataText, parse them through
 * ParsedData and compare the bytes with DecodeByRule, a plain decoder that takes one digit at a
 * time. The rest tries the length limit and null text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tarnwick/cybtldr.h"

namespace {

// Outputs start with these values; a case that expects one of them says that the parser must not
// have written that output.
constexpr uint8_t kUnset8 = 0xA5;
constexpr uint16_t kUnset16 = 0xA5A5;
constexpr uint32_t kUnset32 = 0xA5A5A5A5;

struct HeaderCase {
  const char *text;
  BootloadResult result;
  uint32_t siliconId;
  uint8_t siliconRev;
  uint8_t checksumType;  // kUnset8: left as it was
};
void PrintTo(const HeaderCase &c, std::ostream *out) { *out << c.text; }

class ParseHeaderCases : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ParseHeaderCases, DecodesOrRejects) {
  const HeaderCase &c = GetParam();
  uint32_t siliconId = kUnset32;
  uint8_t rev = kUnset8, checksumType = kUnset8;
  const std::string text = c.text;
  EXPECT_EQ(CyBtldr_ParseHeader(static_cast<uint32_t>(text.size()), text.c_str(), &siliconId, &rev,
                                &checksumType),
            c.result);
  EXPECT_EQ(siliconId, c.siliconId);
  EXPECT_EQ(rev, c.siliconRev);
  EXPECT_EQ(checksumType, c.checksumType);
}

// The ID is written highest byte first, then the revision, then the checksum type if there is one:
// 0A1B2C3D, 04, 01. Ten digits leave the checksum type alone, digits after the twelfth are
// ignored, and fewer than ten or an odd count writes nothing. With G as 0 the pair 1G gives 0x10,
// hence 0x0A102C3D.
INSTANTIATE_TEST_SUITE_P(
    Headers, ParseHeaderCases,
    ::testing::Values(HeaderCase{"0A1B2C3D04", Success, 0x0A1B2C3D, 4, kUnset8},
                      HeaderCase{"0A1B2C3D0401", Success, 0x0A1B2C3D, 4, 1},
                      HeaderCase{"0A1B2C3D040155", Success, 0x0A1B2C3D, 4, 1},
                      HeaderCase{"0a1b2c3d0401", Success, 0x0A1B2C3D, 4, 1},
                      HeaderCase{"0A1G2C3D04", Success, 0x0A102C3D, 4,
                                 kUnset8},  // stray G decodes as 0
                      HeaderCase{"0A1B2C3D", LengthError, kUnset32, kUnset8, kUnset8},
                      HeaderCase{"0A1B2C3D040", LengthError, kUnset32, kUnset8, kUnset8},
                      HeaderCase{"", LengthError, kUnset32, kUnset8, kUnset8}));

struct RowCase {
  const char *text;
  BootloadResult result;
  uint8_t arrayId;
  uint16_t rowNum;
  uint16_t size;
  uint8_t checksum;
  std::vector<uint8_t> data;  // what the data output holds afterwards
};
void PrintTo(const RowCase &c, std::ostream *out) { *out << c.text; }

class ParseRowDataCases : public ::testing::TestWithParam<RowCase> {};

TEST_P(ParseRowDataCases, DecodesOrRejects) {
  const RowCase &c = GetParam();
  uint8_t arrayId = kUnset8, checksum = kUnset8;
  uint16_t rowNum = kUnset16, size = kUnset16;
  std::array<uint8_t, 768> data;
  data.fill(kUnset8);
  const std::string text = c.text;
  EXPECT_EQ(CyBtldr_ParseRowData(static_cast<uint32_t>(text.size()), text.c_str(), &arrayId,
                                 &rowNum, data.data(), &size, &checksum),
            c.result);
  EXPECT_EQ(arrayId, c.arrayId);
  EXPECT_EQ(rowNum, c.rowNum);
  EXPECT_EQ(size, c.size);
  EXPECT_EQ(checksum, c.checksum);
  EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), data.begin()));
  // Bytes behind the expected data must still hold the marker; for a refused line the expected
  // data is empty, so this covers the whole output.
  for (size_t i = c.data.size(); i < data.size(); ++i) ASSERT_EQ(data[i], kUnset8) << i;
}

// After the colon come one byte for the array, two for the row, two for the size, the data and one
// checksum byte, high bytes first: 03, 1234, 0002, AB CD, EF. The checksum is handed on without a
// comparison, so 00 passes as well as E2. When the size does not match the data, the four number
// outputs are written but no data; a line too short for the fixed fields writes nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, ParseRowDataCases,
    ::testing::Values(
        RowCase{":000010000401020304E2", Success, 0, 16, 4, 0xE2, {1, 2, 3, 4}},
        RowCase{":000010000401020304e2", Success, 0, 16, 4, 0xE2, {1, 2, 3, 4}},
        RowCase{":00001000040102030400", Success, 0, 16, 4, 0x00, {1, 2, 3, 4}},
        RowCase{":0312340002AbCdEF", Success, 3, 0x1234, 2, 0xEF, {0xAB, 0xCD}},
        RowCase{":0000100000F0", Success, 0, 16, 0, 0xF0, {}},
        RowCase{":000010000501020304E2", DataError, 0, 16, 5, 0xE2, {}},
        // Decodes to seven bytes: one more than an empty row holds.
        RowCase{":000010000000F0", DataError, 0, 16, 0, 0xF0, {}},
        RowCase{":000010", DataError, kUnset8, kUnset16, kUnset16, kUnset8, {}},
        RowCase{":0A0B1C0D0E0", LengthError, kUnset8, kUnset16, kUnset16, kUnset8, {}},
        RowCase{":00001", LengthError, kUnset8, kUnset16, kUnset16, kUnset8, {}},
        RowCase{"", LengthError, kUnset8, kUnset16, kUnset16, kUnset8, {}},
        RowCase{"0A0B1C0D0E", MissingRowMarker, kUnset8, kUnset16, kUnset16, kUnset8, {}}));

// Text beyond what the 768-byte work buffer decodes is refused instead of
// overrunning it; the largest row that fits still parses.
TEST(ParseRowData, RowFillingTheWorkBufferParsesOneMoreDigitPairIsLengthError) {
  // Builds 5 fixed bytes, the data and 1 checksum byte as digits. 762 data bytes give 768 in all,
  // which just fits; 763 give 769.
  auto row = [](size_t dataBytes, size_t extraDigits) {
    char prefix[12];
    std::snprintf(prefix, sizeof prefix, ":000001%04X", static_cast<unsigned>(dataBytes));
    return std::string(prefix) + std::string(dataBytes * 2 + 2 + extraDigits, '7');
  };
  std::vector<uint8_t> data(768 + 16, kUnset8);
  uint8_t arrayId = 0, checksum = 0;
  uint16_t rowNum = 0, size = 0;

  const std::string largest = row(762, 0);  // 768 bytes after the colon
  ASSERT_EQ(CyBtldr_ParseRowData(static_cast<uint32_t>(largest.size()), largest.c_str(), &arrayId,
                                 &rowNum, data.data(), &size, &checksum),
            Success);
  EXPECT_EQ(size, 762);
  EXPECT_EQ(data[761], 0x77);
  EXPECT_EQ(data[762], kUnset8);

  std::fill(data.begin(), data.end(), kUnset8);
  const std::string overlong = row(763, 0);
  EXPECT_EQ(CyBtldr_ParseRowData(static_cast<uint32_t>(overlong.size()), overlong.c_str(), &arrayId,
                                 &rowNum, data.data(), &size, &checksum),
            LengthError);
  EXPECT_EQ(std::count(data.begin(), data.end(), kUnset8), static_cast<long>(data.size()));
}

// The digit rule, one character at a time: the decoder works on several
// characters at once and must agree with this for every character.
uint8_t DigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  return 0;
}

// A row line (array 0, row 0) carrying the given data text, checksum digits 00.
std::string RowWithDataText(const std::string &dataText) {
  char prefix[12];
  // The size field counts bytes, two characters each, so the data text must have an even length.
  // The checksum digits can be 00 for any data, since the parser does not compare them.
  std::snprintf(prefix, sizeof prefix, ":000000%04X", static_cast<unsigned>(dataText.size() / 2));
  return prefix + dataText + "00";
}

std::vector<uint8_t> DecodeByRule(const std::string &dataText) {
  std::vector<uint8_t> bytes(dataText.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto high = static_cast<unsigned char>(dataText[2 * i]);
    const auto low = static_cast<unsigned char>(dataText[2 * i + 1]);
    bytes[i] = static_cast<uint8_t>(DigitValue(high) << 4 | DigitValue(low));
  }
  return bytes;
}

std::vector<uint8_t> ParsedData(const std::string &line) {
  uint8_t arrayId = 0, checksum = 0;
  uint16_t rowNum = 0, size = 0;
  std::vector<uint8_t> data(768, kUnset8);
  EXPECT_EQ(CyBtldr_ParseRowData(static_cast<uint32_t>(line.size()), line.c_str(), &arrayId,
                                 &rowNum, data.data(), &size, &checksum),
            Success);
  // Cut to the size the parser reported, so a wrong size makes the comparison fail as well as a
  // wrong byte.
  data.resize(size);
  return data;
}

// Every byte value in every position of rows whose data ends at different
// offsets of the decoder's eight-character steps, and in the tail behind them.
TEST(ParseRowData, EveryCharacterInEveryDataPositionDecodesByTheDigitRule) {
  // Texts of 2 to 22 characters, so shorter than, equal to and longer than eight. The lengths add
  // up to 66 positions, each tried with 256 characters: 16896 lines.
  for (size_t dataBytes : {1u, 2u, 3u, 4u, 5u, 7u, 11u}) {
    for (size_t position = 0; position < 2 * dataBytes; ++position) {
      for (int c = 0; c < 256; ++c) {
        // The neighbours are b, a digit with a value other than 0, so a character that disturbs
        // the one beside it changes the result. The value 0 puts a NUL inside the line, which must
        // decode as 0 and not end it.
        std::string text(2 * dataBytes, 'b');
        text[position] = static_cast<char>(c);
        ASSERT_EQ(ParsedData(RowWithDataText(text)), DecodeByRule(text))
            << "bytes " << dataBytes << " position " << position << " char " << c;
      }
    }
  }
}

TEST(ParseRowData, RandomTextDecodesByTheDigitRule) {
  std::mt19937 random(7);
  const std::string digits = "0123456789abcdefABCDEF";
  for (int line = 0; line < 2000; ++line) {
    std::string text(2 * (random() % 200), '0');
    // Mostly digits, so that non-digits meet digits in the same step.
    for (char &c : text) {
      c = random() % 4 != 0 ? digits[random() % digits.size()] : static_cast<char>(random());
    }
    ASSERT_EQ(ParsedData(RowWithDataText(text)), DecodeByRule(text)) << text;
  }
}

TEST(ParseHeader, TextBeyondTheWorkBufferIsLengthError) {
  // 1536 digits are 768 bytes. Two more keep the count even, so the refusal can only come from the
  // limit.
  const std::string fits = "0A1B2C3D0401" + std::string(1536 - 12, '0');
  const std::string overlong = fits + "00";
  uint32_t siliconId = 0;
  uint8_t rev = 0, checksumType = 0;
  EXPECT_EQ(CyBtldr_ParseHeader(static_cast<uint32_t>(fits.size()), fits.c_str(), &siliconId, &rev,
                                &checksumType),
            Success);
  EXPECT_EQ(CyBtldr_ParseHeader(static_cast<uint32_t>(overlong.size()), overlong.c_str(),
                                &siliconId, &rev, &checksumType),
            LengthError);
}

TEST(LineParsers, NullTextIsLengthErrorNotACrash) {
  uint32_t siliconId = 0;
  uint8_t byte = 0;
  uint16_t word = 0;
  uint8_t data[768];
  // The lengths 10 and 13 are ones the parsers accept, ten header digits and a colon with six
  // bytes, so the null pointer alone causes the result.
  EXPECT_EQ(CyBtldr_ParseHeader(10, nullptr, &siliconId, &byte, &byte), LengthError);
  EXPECT_EQ(CyBtldr_ParseRowData(13, nullptr, &byte, &word, data, &word, &byte), LengthError);
}

}  // namespace
