#include <tarnwick/updater/failure_text.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include <tarnwick/cybtldr.h>
#include <tarnwick/updater/bootloader_device.h>
#include <tarnwick/updater/update_job.h>

namespace tarnwick {
namespace {

constexpr const char *kReinstall = "Reinstall the updater to restore its firmware files.";
constexpr const char *kReplug = "Unplug the device, plug it in again and start the updater again.";

TEST(FailureLine, KeepsTheFailedLineFirstThenReasonThenAdvice) {
  EXPECT_EQ(FailureLine("the reason", "Do this."), "Firmware update failed: the reason. Do this.");
}

struct RunnerCase {
  const char *name;
  int32_t result;
  const char *linkFailure;
  int32_t rowsDone;
  std::string expected;
};

void PrintTo(const RunnerCase &c, std::ostream *out) { *out << c.name; }

class RunnerFailureTest : public ::testing::TestWithParam<RunnerCase> {};

TEST_P(RunnerFailureTest, NamesTheReasonAndWhatToDo) {
  const RunnerCase &c = GetParam();
  EXPECT_EQ(FailureLineFor(UpdateFailed(c.result, c.linkFailure), c.rowsDone, 10), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Results, RunnerFailureTest,
    ::testing::Values(
        RunnerCase{"ReadTimeOut", CommunicationErrorFlag,
                   "USB HID Read Failure: timed out after 5 s", 3,
                   std::string("Firmware update failed: the USB link to the device failed (USB HID "
                               "Read Failure: timed out after 5 s). ") +
                       kReplug},
        // Line 1 is the header, so the fourth row is line 5.
        // The file was checked whole before, so a row the runner cannot use is a garbled answer.
        RunnerCase{"GarbledAnswer", DataError, "", 3,
                   std::string("Firmware update failed: the device's answer to line 5 of the "
                               "firmware file was garbled (data error). ") +
                       kReplug},
        RunnerCase{"GarbledAnswerToFirstRow", LengthError, "", 0,
                   std::string("Firmware update failed: the device's answer to line 2 of the "
                               "firmware file was garbled (length error). ") +
                       kReplug},
        // After the last row, a checksum mismatch is the application's, not a line's.
        RunnerCase{"ChecksumAfterLastRow", ChecksumMismatch, "", 10,
                   std::string("Firmware update failed: checksum mismatch. ") + kReinstall},
        RunnerCase{"OtherChip", DeviceMismatch, "", 0,
                   std::string("Firmware update failed: the firmware file is not for this device "
                               "(device mismatch). ") +
                       kReinstall},
        RunnerCase{
            "DeviceStatus", DeviceStatusFlag | 0x0A, "", 2,
            std::string("Firmware update failed: the device reported an error (device status "
                        "0x0A). ") +
                kReplug},
        // A communication error without the link's words falls back to the result's name.
        RunnerCase{"NoTransport", NoTransport, "", 0,
                   std::string("Firmware update failed: no usable transport. ") + kReplug}),
    [](const ::testing::TestParamInfo<RunnerCase> &p) { return p.param.name; });

TEST(FailureLineFor, FileErrorNamesTheFileAndAdvisesReinstalling) {
  const std::runtime_error error("Could not open file: /opt/tarnwick/Lorvo.cyacd");
  EXPECT_EQ(
      FailureLineFor(error, 0, 0),
      std::string("Firmware update failed: Could not open file: /opt/tarnwick/Lorvo.cyacd. ") +
          kReinstall);
}

TEST(FailureLineFor, DeviceOpenErrorLosesItsLineFeedAndAdvisesReplugging) {
  const std::runtime_error error("Error opening HID device /dev/hidraw3\n");
  EXPECT_EQ(
      FailureLineFor(error, 0, 0),
      std::string("Firmware update failed: Error opening HID device /dev/hidraw3. ") + kReplug);
}

TEST(FailureLineFor, RefusedBootloaderNamesTheUdevRuleFix) {
  const DeviceRefused error("Error opening HID device /dev/hidraw3\n");
  EXPECT_EQ(FailureLineFor(error, 0, 0),
            "Firmware update failed: Error opening HID device /dev/hidraw3: this user may not open "
            "it. Install the udev rule (from the package or cmake --install), then plug the device "
            "in again.");
}

}  // namespace
}  // namespace tarnwick
