#include <tarnwick/cybtldr.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "packet_checksum_type.h"

namespace tarnwick::bootloader {
namespace {

using Bytes = std::vector<uint8_t>;
using Builder = std::function<BootloadResult(uint8_t *, uint32_t *, uint32_t *)>;

const uint8_t kRowData[] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
// The start byte 0x01 and the end byte 0x17 must go out unchanged: a packet is delimited by its
// length field, not by escaping.
const uint8_t kAwkwardData[] = {0x01, 0x17, 0xFF};  // framing values inside the data

struct BuilderCase {
  std::string name;
  Builder build;
  // Counts the whole response: 7 bytes of framing plus its data, so 15 for EnterBootLoader means 8
  // data bytes.
  uint32_t responseSize;
  // The layout is start byte, command, 16-bit length, data, 16-bit checksum and end byte, low
  // bytes first. The sum checksum is the two's complement of all bytes before it: for
  // EnterBootLoader 0x01 + 0x38 = 0x39, and 0x10000 - 0x39 = 0xFFC7, stored as 0xC7, 0xFF.
  Bytes sumPacket;
  // Differs from sumPacket in the two checksum bytes only.
  Bytes crcPacket;
};

const std::vector<BuilderCase> &Cases() {
  // Built once and kept until the program ends, so the returned reference stays valid.
  static const std::vector<BuilderCase> cases = {
      {"EnterBootLoader",
       CyBtldr_CreateEnterBootLoaderCmd,
       15,
       {0x01, 0x38, 0x00, 0x00, 0xC7, 0xFF, 0x17},
       {0x01, 0x38, 0x00, 0x00, 0xA0, 0x09, 0x17}},
      {"ExitBootLoader",
       [](uint8_t *b, uint32_t *c, uint32_t *r) {
         return CyBtldr_CreateExitBootLoaderCmd(0, b, c, r);
       },
       7,
       {0x01, 0x3B, 0x01, 0x00, 0x00, 0xC3, 0xFF, 0x17},
       {0x01, 0x3B, 0x01, 0x00, 0x00, 0x12, 0x08, 0x17}},
      {"ProgramRow",
       [](uint8_t *b, uint32_t *c, uint32_t *r) {
         // The length is 0x0A because the array id and the two row bytes count as data: 3 + 7. Row
         // 0x1234 goes out as 0x34, 0x12.
         return CyBtldr_CreateProgramRowCmd(2, 0x1234, kRowData, sizeof kRowData, b, c, r);
       },
       7,
       {0x01, 0x39, 0x0A, 0x00, 0x02, 0x34, 0x12, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x0F,
        0xFE, 0x17},
       {0x01, 0x39, 0x0A, 0x00, 0x02, 0x34, 0x12, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xB0,
        0xA6, 0x17}},
      {"SendDataEmpty",
       [](uint8_t *b, uint32_t *c, uint32_t *r) {
         // A null pointer is fine with size 0 and gives a bare 7-byte frame.
         return CyBtldr_CreateSendDataCmd(nullptr, 0, b, c, r);
       },
       7,
       {0x01, 0x37, 0x00, 0x00, 0xC8, 0xFF, 0x17},
       {0x01, 0x37, 0x00, 0x00, 0xEA, 0xCE, 0x17}},
      {"SendData",
       [](uint8_t *b, uint32_t *c, uint32_t *r) {
         return CyBtldr_CreateSendDataCmd(kAwkwardData, sizeof kAwkwardData, b, c, r);
       },
       7,
       {0x01, 0x37, 0x03, 0x00, 0x01, 0x17, 0xFF, 0xAE, 0xFE, 0x17},
       {0x01, 0x37, 0x03, 0x00, 0x01, 0x17, 0xFF, 0x58, 0x55, 0x17}},
      {"VerifyChecksum",
       CyBtldr_CreateVerifyChecksumCmd,
       8,
       {0x01, 0x31, 0x00, 0x00, 0xCE, 0xFF, 0x17},
       {0x01, 0x31, 0x00, 0x00, 0x3C, 0x17, 0x17}},
      {"EraseRow",
       [](uint8_t *b, uint32_t *c, uint32_t *r) {
         return CyBtldr_CreateEraseRowCmd(1, 0x0102, b, c, r);
       },
       7,
       {0x01, 0x34, 0x03, 0x00, 0x01, 0x02, 0x01, 0xC4, 0xFF, 0x17},
       {0x01, 0x34, 0x03, 0x00, 0x01, 0x02, 0x01, 0xA1, 0xF0, 0x17}},
      {"VerifyRow",
       [](uint8_t *b, uint32_t *c, uint32_t *r) {
         // Row 0x00FF still takes two bytes, 0xFF then 0x00.
         return CyBtldr_CreateVerifyRowCmd(3, 0x00FF, b, c, r);
       },
       8,
       {0x01, 0x3A, 0x03, 0x00, 0x03, 0xFF, 0x00, 0xC0, 0xFE, 0x17},
       {0x01, 0x3A, 0x03, 0x00, 0x03, 0xFF, 0x00, 0xF0, 0x13, 0x17}},
      {"GetFlashSize",
       [](uint8_t *b, uint32_t *c, uint32_t *r) {
         return CyBtldr_CreateGetFlashSizeCmd(2, b, c, r);
       },
       11,
       {0x01, 0x32, 0x01, 0x00, 0x02, 0xCA, 0xFF, 0x17},
       {0x01, 0x32, 0x01, 0x00, 0x02, 0xC8, 0x79, 0x17}},
      {"SyncBootLoader",
       CyBtldr_CreateSyncBootLoaderCmd,
       7,
       {0x01, 0x35, 0x00, 0x00, 0xCA, 0xFF, 0x17},
       {0x01, 0x35, 0x00, 0x00, 0x5F, 0x76, 0x17}},
      {"GetAppStatus",
       [](uint8_t *b, uint32_t *c, uint32_t *r) {
         return CyBtldr_CreateGetAppStatusCmd(1, b, c, r);
       },
       9,
       {0x01, 0x33, 0x01, 0x00, 0x01, 0xCA, 0xFF, 0x17},
       {0x01, 0x33, 0x01, 0x00, 0x01, 0xE6, 0x59, 0x17}},
      {"SetActiveApp",
       [](uint8_t *b, uint32_t *c, uint32_t *r) {
         return CyBtldr_CreateSetActiveAppCmd(14, b, c, r);
       },
       7,
       {0x01, 0x36, 0x01, 0x00, 0x0E, 0xBA, 0xFF, 0x17},
       {0x01, 0x36, 0x01, 0x00, 0x0E, 0x70, 0xF9, 0x17}},
  };
  return cases;
}

struct Built {
  BootloadResult result;
  Bytes packet;
  uint32_t responseSize;
};

Built BuildUnder(const BuilderCase &c, int32_t checksumType) {
  SetPacketChecksumType(checksumType);
  // Filled with a marker so that a write behind the packet shows; the table's longest packet has
  // 17 bytes, so there is ample room after it.
  Bytes buffer(512, 0xEE);
  uint32_t cmdSize = 0;
  uint32_t resSize = 0;
  const BootloadResult result = c.build(buffer.data(), &cmdSize, &resSize);
  // Put back before any check, so the tests that follow start with the sum type again.
  SetPacketChecksumType(0);
  // Nothing may be written past the packet.
  EXPECT_EQ(buffer[cmdSize], 0xEE) << c.name;
  buffer.resize(cmdSize);
  return {result, buffer, resSize};
}

TEST(BuildersTest, EveryBuilder_WritesThePacketByteForByteUnderBothChecksumTypes) {
  for (const BuilderCase &c : Cases()) {
    SCOPED_TRACE(c.name);
    const Built sum = BuildUnder(c, 0);
    EXPECT_EQ(sum.result, Success);
    EXPECT_EQ(sum.packet, c.sumPacket);
    EXPECT_EQ(sum.responseSize, c.responseSize);
    const Built crc = BuildUnder(c, 1);
    EXPECT_EQ(crc.result, Success);
    EXPECT_EQ(crc.packet, c.crcPacket);
    EXPECT_EQ(crc.responseSize, c.responseSize);
  }
}

TEST(BuildersTest, ChecksumTypesOtherThanOne_BuildTheSumPackets) {
  for (const BuilderCase &c : Cases()) {
    // Only 1 selects the CRC; larger and negative values must fall back to the sum.
    for (int32_t type : {2, 255, -7}) {
      EXPECT_EQ(BuildUnder(c, type).packet, c.sumPacket) << c.name << " type " << type;
    }
  }
}

struct LimitCase {
  std::string name;
  bool programRow;
  uint16_t dataLength;
  BootloadResult result;
  uint8_t lengthLow;  // the length field, when built
  uint8_t lengthHigh;
};

// Program Row's three address bytes count as data, so its limit is 3 below
// Send Data's; a command size past 0xFFFF shows the sizes are not narrowed.
TEST(BuildersTest, DataAtTheLengthFieldsLimit_BuildsWhileOneMoreIsALengthErrorWritingNothing) {
  const LimitCase cases[] = {
      {"ProgramRowLargestThatFits", true, 0xFFFC, Success, 0xFF, 0xFF},
      {"ProgramRowOneMore", true, 0xFFFD, LengthError, 0, 0},
      {"ProgramRowLargestData", true, 0xFFFF, LengthError, 0, 0},
      {"SendDataLargestData", false, 0xFFFF, Success, 0xFF, 0xFF},
  };
  const std::vector<uint8_t> data(0xFFFF, 0x5A);
  for (const LimitCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> buffer(0xFFFF + 10, 0xEE);
    uint32_t cmdSize = 0xDEAD;
    uint32_t resSize = 0xBEEF;
    const BootloadResult result =
        c.programRow ? CyBtldr_CreateProgramRowCmd(1, 2, data.data(), c.dataLength, buffer.data(),
                                                   &cmdSize, &resSize)
                     : CyBtldr_CreateSendDataCmd(data.data(), c.dataLength, buffer.data(), &cmdSize,
                                                 &resSize);
    ASSERT_EQ(result, c.result);
    if (result != Success) {
      EXPECT_EQ(cmdSize, 0xDEADu);
      EXPECT_EQ(resSize, 0xBEEFu);
      EXPECT_EQ(buffer, std::vector<uint8_t>(buffer.size(), 0xEE));
      continue;
    }
    EXPECT_EQ(cmdSize, c.dataLength + (c.programRow ? 10u : 7u));
    EXPECT_EQ(resSize, 7u);
    EXPECT_EQ(buffer[2], c.lengthLow);
    EXPECT_EQ(buffer[3], c.lengthHigh);
    EXPECT_EQ(buffer[cmdSize - 1], 0x17);
    EXPECT_EQ(buffer[cmdSize], 0xEE);
  }
}

}  // namespace
}  // namespace tarnwick::bootloader
