// The host's names for the bootloader's status bytes name the values that the
// simulated device (the model of the real one) answers with.

#include <tarnwick/device/bootloader_status.h>
#include <tarnwick/sim/simulated_device.h>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(BootloaderStatusTest, EveryStatusOfTheDeviceHasItsNameAndNothingElseDoes) {
  const uint8_t deviceStatuses[] = {sim::kStatusAppStatusUnsupported,
                                    sim::kStatusBadFrame,
                                    sim::kStatusBadChecksum,
                                    sim::kStatusUnknownCommand,
                                    sim::kStatusBadLength,
                                    sim::kStatusBadArray,
                                    sim::kStatusBadRow,
                                    sim::kStatusRowTooLong,
                                    sim::kStatusBadApplication};
  for (const uint8_t value : deviceStatuses) {
    const BootloaderStatus *status = FindBootloaderStatus(value);
    ASSERT_NE(status, nullptr) << int{value};
    EXPECT_FALSE(status->name.empty());
    EXPECT_FALSE(status->meaning.empty());
  }
  EXPECT_EQ(std::size(deviceStatuses), kBootloaderStatuses.size());
  EXPECT_EQ(FindBootloaderStatus(0x03), nullptr);
  EXPECT_EQ(FindBootloaderStatus(0x00), nullptr);
}

}  // namespace
}  // namespace tarnwick
