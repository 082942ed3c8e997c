#include "checksum.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

namespace tarnwick::bootloader {
namespace {

std::span<const uint8_t> Ascii(std::string_view text) {
  return {reinterpret_cast<const uint8_t *>(text.data()), text.size()};
}

// The CRC as defined: each bit from the least significant one, compared with
// crc's lowest bit; the library folds whole bytes and must agree with this.
uint16_t BitByBitCrc16X25(std::span<const uint8_t> bytes) {
  uint16_t crc = 0xFFFF;
  for (uint8_t byte : bytes) {
    for (int bit = 0; bit < 8; ++bit) {
      const bool differs = ((crc ^ (byte >> bit)) & 1u) != 0;
      crc = static_cast<uint16_t>(differs ? (crc >> 1) ^ 0x8408 : crc >> 1);
    }
  }
  return static_cast<uint16_t>(crc ^ 0xFFFF);
}

class ChecksumTest : public ::testing::Test {};

TEST_F(ChecksumTest, Crc16X25_MatchesTheCheckValue) {
  EXPECT_EQ(Crc16X25(Ascii("123456789")), 0x906E);
}

TEST_F(ChecksumTest, Crc16X25_EqualsTheBitByBitDefinitionForEveryByteAfterEveryByte) {
  // Every byte value, alone and behind every other, so that it meets many
  // different CRC states.
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const uint8_t pair[] = {static_cast<uint8_t>(first), static_cast<uint8_t>(second)};
      ASSERT_EQ(Crc16X25(pair), BitByBitCrc16X25(pair)) << first << " " << second;
    }
    const uint8_t single[] = {static_cast<uint8_t>(first)};
    ASSERT_EQ(Crc16X25(single), BitByBitCrc16X25(single)) << first;
  }
}

TEST_F(ChecksumTest, Crc16X25_EqualsTheBitByBitDefinitionOnRandomBuffers) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  for (size_t length = 0; length <= 520; length += 7) {
    std::vector<uint8_t> buffer(length);
    for (uint8_t &b : buffer) b = static_cast<uint8_t>(byte(random));
    ASSERT_EQ(Crc16X25(buffer), BitByBitCrc16X25(buffer)) << "length " << length;
  }
}

TEST_F(ChecksumTest, PacketChecksum_ExchangesCrcBytesSoItTravelsHighByteFirst) {
  EXPECT_EQ(PacketChecksum(Ascii("123456789"), 1), 0x6E90);
}

TEST_F(ChecksumTest, PacketChecksum_IsTwosComplementOfTheSumForEveryOtherType) {
  const uint8_t enter[] = {0x01, 0x38, 0x00, 0x00};
  for (int32_t type : {0, 2, 255, -1}) {
    EXPECT_EQ(PacketChecksum(enter, type), 0xFFC7) << "type " << type;
  }
}

TEST_F(ChecksumTest, SumChecksum_WrapsModulo65536) {
  const std::vector<uint8_t> bytes(257, 0xFF);  // sums to 0xFFFF
  EXPECT_EQ(SumChecksum(bytes), 0x0001);
}

TEST_F(ChecksumTest, EmptyRange_GivesZeroUnderBothTypes) {
  EXPECT_EQ(PacketChecksum({}, 0), 0);
  EXPECT_EQ(PacketChecksum({}, 1), 0);
}

}  // namespace
}  // namespace tarnwick::bootloader
