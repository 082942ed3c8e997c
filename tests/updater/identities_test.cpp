/*
 * Checks the two lookups by number: which firmware versions count as current, and which file
 * belongs to a bootloader product ID.
 */
#include <tarnwick/updater/identities.h>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// The match is by exact value, not by range: 0x0303 is current, while its neighbours 0x0302 and
// 0x0304 are not.
TEST(IsCurrentFirmwareVersion, AcceptsExactlyTheThreeCurrentVersions) {
  const struct {
    uint16_t version;
    bool current;
  } cases[] = {{0x0303, true},  {0x00C9, true},  {0x0112, true},  {0x0302, false},
               {0x0113, false}, {0x0000, false}, {0xFFFF, false}, {0x0304, false}};
  for (const auto &c : cases) {
    EXPECT_EQ(IsCurrentFirmwareVersion(c.version), c.current) << std::hex << c.version;
  }
}

TEST(FirmwareFileFor, SelectsTheModelFileByBootloaderProductId) {
  EXPECT_EQ(FirmwareFileFor(0x001A), "Lorvo.cyacd");
  EXPECT_EQ(FirmwareFileFor(0x001C), "Tamble.cyacd");
  EXPECT_EQ(FirmwareFileFor(0x0026), "Kestrin.cyacd");
  // Application-mode IDs are not bootloader IDs.
  EXPECT_EQ(FirmwareFileFor(0x0019), "");
  EXPECT_EQ(FirmwareFileFor(0x0000), "");
}

}  // namespace
}  // namespace tarnwick
