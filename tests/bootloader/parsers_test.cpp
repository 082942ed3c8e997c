/*
 * Checks the functions that parse device responses against a common set of rules: exact size,
 * status before framing, and outputs left alone on failure. Cases lists each parser with its
 * response size and wraps it in a Parse function, which hides the different output parameters and
 * reports whether a value was written. RunParser calls that wrapper, and the rule tests loop over
 * the whole list, altering a response made by GoodResponse. The tests at the end decode fixed
 * responses to check byte order and field order.
 */
#include <tarnwick/cybtldr.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tarnwick::bootloader {
namespace {

using Bytes = std::vector<uint8_t>;

// The two presets differ, and neither equals the 0x42 data bytes or a status used in the rule
// tests, so a stray write to a value or to the status can be seen.
constexpr uint8_t kUnset = 0xA5;
constexpr uint8_t kStatusUnset = 0x99;

// Runs one parser with every value output preset to kUnset; reports whether
// any of them changed.
using Parse = std::function<BootloadResult(const uint8_t *, uint32_t, uint8_t *, bool *)>;

// The preset is rebuilt byte by byte for the width of T, so a uint32_t is compared with
// 0xA5A5A5A5. A parser that stored exactly this pattern would count as not having written.
template <typename T>
bool Changed(T value) {
  T unset;
  std::memset(&unset, kUnset, sizeof unset);
  return value != unset;
}

template <typename T>
T Unset() {
  T value;
  std::memset(&value, kUnset, sizeof value);
  return value;
}

// These parsers have the status as their sole output, so there is no value that could change.
Parse NoValues(BootloadResult (*parser)(const uint8_t *, uint32_t, uint8_t *)) {
  return [parser](const uint8_t *b, uint32_t n, uint8_t *s, bool *written) {
    *written = false;
    return parser(b, n, s);
  };
}

// The value comes before the status in the parser's parameters, while the wrapper takes just the
// status from its caller.
Parse OneValue(BootloadResult (*parser)(const uint8_t *, uint32_t, uint8_t *, uint8_t *)) {
  return [parser](const uint8_t *b, uint32_t n, uint8_t *s, bool *written) {
    auto value = Unset<uint8_t>();
    const BootloadResult result = parser(b, n, &value, s);
    *written = Changed(value);
    return result;
  };
}

// size is the whole response in bytes: seven of framing plus the data, so 15 for Enter means eight
// data bytes.
struct ParserCase {
  std::string name;
  uint32_t size;
  Parse parse;
};

// A parser added here is covered by all the rule tests. Its size must be exact, because
// GoodResponse derives the length field from it.
const std::vector<ParserCase> &Cases() {
  static const std::vector<ParserCase> cases = {
      {"EnterBootLoader", 15,
       [](const uint8_t *b, uint32_t n, uint8_t *s, bool *written) {
         auto id = Unset<uint32_t>();
         auto rev = Unset<uint8_t>();
         auto version = Unset<uint32_t>();
         const BootloadResult r =
             CyBtldr_ParseEnterBootLoaderCmdResult(b, n, &id, &rev, &version, s);
         *written = Changed(id) || Changed(rev) || Changed(version);
         return r;
       }},
      {"EraseRow", 7, NoValues(CyBtldr_ParseEraseRowCmdResult)},
      {"ProgramRow", 7, NoValues(CyBtldr_ParseProgramRowCmdResult)},
      {"SendData", 7, NoValues(CyBtldr_ParseSendDataCmdResult)},
      {"SetActiveApp", 7, NoValues(CyBtldr_ParseSetActiveAppCmdResult)},
      {"VerifyRow", 8, OneValue(CyBtldr_ParseVerifyRowCmdResult)},
      {"VerifyChecksum", 8, OneValue(CyBtldr_ParseVerifyChecksumCmdResult)},
      {"GetFlashSize", 11,
       [](const uint8_t *b, uint32_t n, uint8_t *s, bool *written) {
         auto first = Unset<uint16_t>();
         auto last = Unset<uint16_t>();
         const BootloadResult r = CyBtldr_ParseGetFlashSizeCmdResult(b, n, &first, &last, s);
         *written = Changed(first) || Changed(last);
         return r;
       }},
      {"GetAppStatus", 9,
       [](const uint8_t *b, uint32_t n, uint8_t *s, bool *written) {
         auto valid = Unset<uint8_t>();
         auto active = Unset<uint8_t>();
         const BootloadResult r = CyBtldr_ParseGetAppStatusCmdResult(b, n, &valid, &active, s);
         *written = Changed(valid) || Changed(active);
         return r;
       }},
  };
  return cases;
}

// A well-framed response of the case's size, data bytes 0x42, checksum bytes
// that match nothing (the host does not look at them).
Bytes GoodResponse(uint32_t size) {
  // size must be at least 7, or the indexes below would run outside the vector and size - 7 would
  // wrap around. At exactly 7 the head and the three closing bytes meet without data between them.
  Bytes r(size, 0x42);
  r[0] = 0x01;
  r[1] = 0x00;
  // The length field counts the data alone: a 15-byte response has 8 here.
  r[2] = static_cast<uint8_t>(size - 7);
  r[3] = 0x00;
  r[size - 3] = 0xDE;
  r[size - 2] = 0xAD;
  r[size - 1] = 0x17;
  return r;
}

struct Outcome {
  BootloadResult result;
  uint8_t status;
  bool valuesWritten;
};

// size is passed apart from the response, so a test can claim a length that differs from the real
// one.
Outcome RunParser(const ParserCase &c, const Bytes &response, uint32_t size) {
  uint8_t status = kStatusUnset;
  bool written = false;
  const BootloadResult result = c.parse(response.data(), size, &status, &written);
  return {result, status, written};
}

TEST(ParsersTest, WellFramedResponse_SucceedsWritesValuesAndZeroStatus) {
  for (const ParserCase &c : Cases()) {
    const Outcome o = RunParser(c, GoodResponse(c.size), c.size);
    EXPECT_EQ(o.result, Success) << c.name;
    EXPECT_EQ(o.status, 0) << c.name;
    // A seven-byte response has no data, so for those parsers the wrapper reports no written
    // values even on success.
    if (c.size > 7) {
      EXPECT_TRUE(o.valuesWritten) << c.name;
    }
  }
}

TEST(ParsersTest, WrongSize_GivesLengthErrorAndLeavesEveryOutput) {
  for (const ParserCase &c : Cases()) {
    Bytes response = GoodResponse(c.size);
    // The extra byte keeps the claim of size + 1 inside the vector. It is also a valid end byte,
    // so the longer response is not refused for a wrong ending.
    response.push_back(0x17);
    for (uint32_t size : {c.size - 1, c.size + 1}) {
      const Outcome o = RunParser(c, response, size);
      EXPECT_EQ(o.result, LengthError) << c.name << " size " << size;
      EXPECT_EQ(o.status, kStatusUnset) << c.name;
      EXPECT_FALSE(o.valuesWritten) << c.name;
    }
  }
}

TEST(ParsersTest, NonzeroStatus_WinsOverBadFraming) {
  for (const ParserCase &c : Cases()) {
    Bytes response = GoodResponse(c.size);
    // Start byte, length and end byte are all wrong, while the size is right. The status in byte 1
    // must still be returned and stored, but no values may be.
    response[0] = 0x00;
    response[1] = 0x0B;
    response[3] = 0x01;
    response.back() = 0x00;
    const Outcome o = RunParser(c, response, c.size);
    EXPECT_EQ(o.result, DeviceStatusFlag + 0x0B) << c.name;
    EXPECT_EQ(o.status, 0x0B) << c.name;
    EXPECT_FALSE(o.valuesWritten) << c.name;
  }
}

TEST(ParsersTest, BadFraming_GivesDataErrorAndLeavesEveryOutput) {
  // Each fault is applied alone to a fresh response. Flipping the lowest bit changes the length
  // whatever it was, 8 to 9 or 0 to 1, and a high byte of 1 adds 256.
  const std::vector<std::pair<std::string, std::function<void(Bytes &)>>> faults = {
      {"start byte", [](Bytes &r) { r[0] = 0x02; }},
      {"length low byte", [](Bytes &r) { r[2] ^= 0x01; }},
      {"length high byte", [](Bytes &r) { r[3] = 0x01; }},
      {"end byte", [](Bytes &r) { r.back() = 0x16; }},
  };
  for (const ParserCase &c : Cases()) {
    for (const auto &[fault, apply] : faults) {
      Bytes response = GoodResponse(c.size);
      apply(response);
      const Outcome o = RunParser(c, response, c.size);
      EXPECT_EQ(o.result, DataError) << c.name << ": " << fault;
      // With a status of zero and bad framing the status is not stored either, unlike the nonzero
      // status above.
      EXPECT_EQ(o.status, kStatusUnset) << c.name << ": " << fault;
      EXPECT_FALSE(o.valuesWritten) << c.name << ": " << fault;
    }
  }
}

TEST(ParsersTest, EnterBootLoader_DecodesLittleEndianFields) {
  // After the four-byte head come the ID 44 33 22 11, the revision 05 and the version 21 02 01,
  // which is three bytes wide and so leaves the top byte of the result at 0.
  const Bytes response = {0x01, 0x00, 0x08, 0x00, 0x44, 0x33, 0x22, 0x11,
                          0x05, 0x21, 0x02, 0x01, 0x00, 0x00, 0x17};
  uint32_t id = 0;
  uint8_t rev = 0;
  uint32_t version = 0;
  uint8_t status = 0xFF;
  ASSERT_EQ(
      CyBtldr_ParseEnterBootLoaderCmdResult(response.data(), 15, &id, &rev, &version, &status),
      Success);
  EXPECT_EQ(id, 0x11223344u);
  EXPECT_EQ(rev, 5);
  EXPECT_EQ(version, 0x010221u);
  EXPECT_EQ(status, 0);
}

TEST(ParsersTest, GetFlashSize_DecodesFirstAndLastRow) {
  // 10 00 is row 16 and FF 01 is 0x01FF, or 511; reading the bytes in the other order would give
  // 4096 and 65281.
  const Bytes response = {0x01, 0x00, 0x04, 0x00, 0x10, 0x00, 0xFF, 0x01, 0x12, 0x34, 0x17};
  uint16_t first = 0;
  uint16_t last = 0;
  uint8_t status = 0xFF;
  ASSERT_EQ(CyBtldr_ParseGetFlashSizeCmdResult(response.data(), 11, &first, &last, &status),
            Success);
  EXPECT_EQ(first, 16);
  EXPECT_EQ(last, 511);
}

TEST(ParsersTest, GetAppStatus_GivesValidityThenActiveByte) {
  // The two data bytes differ, so swapped outputs would fail the test.
  const Bytes response = {0x01, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x17};
  uint8_t valid = 0xFF;
  uint8_t active = 0xFF;
  uint8_t status = 0xFF;
  ASSERT_EQ(CyBtldr_ParseGetAppStatusCmdResult(response.data(), 9, &valid, &active, &status),
            Success);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(active, 1);
}

}  // namespace
}  // namespace tarnwick::bootloader
