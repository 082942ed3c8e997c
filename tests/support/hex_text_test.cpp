#include <tarnwick/support/hex_text.h>

#include <stdexcept>

#include <gtest/gtest.h>

namespace tarnwick::support {
namespace {

TEST(HexText, RoundTripsEveryByteValue) {
  std::vector<uint8_t> bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<uint8_t>(b));
  const std::string text = HexText(bytes);
  EXPECT_EQ(text.substr(0, 8), "00010203");
  EXPECT_EQ(text.substr(text.size() - 4), "feff");
  EXPECT_EQ(ParseHexText(text), bytes);
  EXPECT_EQ(ParseHexText("AbCd"), (std::vector<uint8_t>{0xAB, 0xCD}));
}

// What std::stoul would take (a sign, leading blanks, "0x") is no byte here.
TEST(HexText, RefusesAnythingButPairsOfHexadecimalDigits) {
  for (const char *text : {"a", "abc", " f", "+1", "-1", "0x", "g0", "0\n"}) {
    EXPECT_THROW(ParseHexText(text), std::invalid_argument) << '"' << text << '"';
  }
  EXPECT_TRUE(ParseHexText("").empty());
}

}  // namespace
}  // namespace tarnwick::support
