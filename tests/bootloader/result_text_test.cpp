/*
 * Feeds CyBtldr_ResultText a table of results built from flags and low bits, and compares each
 * returned string exactly.
 */
#include <tarnwick/cybtldr.h>

#include <gtest/gtest.h>

namespace {

struct TextCase {
  BootloadResult result;
  const char *text;
};

TEST(ResultTextTest, CompositesWithinTheirRangeCarryTheirValueAndOthersAreUnknown) {
  // The communication flag takes precedence over the device flag: 0x2000 | 0x4000 | 5 is 0x6005,
  // printed whole as 24581.
  const TextCase cases[] = {
      {DeviceStatusFlag + 0x01, "device status 0x01"},
      {DeviceStatusFlag + 0xFF, "device status 0xFF"},
      {DeviceStatusFlag, "unknown result 16384 (0x4000)"},  // a zero status is success
      {DeviceStatusFlag + 0x100, "unknown result 16640 (0x4100)"},
      {DeviceStatusFlag | 0x10005, "unknown result 81925 (0x14005)"},
      {11, "unknown result 11 (0xB)"},
      {CommunicationErrorFlag | DeviceStatusFlag | 5, "communication error (24581)"},
      {CommunicationErrorFlag | 0x4100, "communication error (24832)"},
  };
  for (const TextCase &c : cases) {
    EXPECT_STREQ(CyBtldr_ResultText(c.result), c.text) << c.result;
  }
}

}  // namespace
