/*
 * Checks the one sentence a user reads when an update fails. FailureLine joins a reason and an
 * advice. FailureLineFor works both out from an UpdateError: its site decides the advice, except
 * that for a failure during the run the runner's result and place decide. The parameterized suite
 * covers that run case row by row, and the plain tests cover the sites that carry only a message.
 */
#include <tarnwick/updater/failure_text.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include <tarnwick/cybtldr.hpp>
#include <tarnwick/updater/update_error.h>

namespace tarnwick {
namespace {

// Both advices are spelled out here, so a change of their wording in the library fails these
// tests.
constexpr const char *kReinstall = "Reinstall the updater to restore its firmware files.";
constexpr const char *kReplug = "Unplug the device, plug it in again and start the updater again.";

// The reason comes without a full stop and the advice with its own; FailureLine adds the prefix
// and the ". " between them.
TEST(FailureLine, KeepsTheFailedLineFirstThenReasonThenAdvice) {
  EXPECT_EQ(FailureLine("the reason", "Do this."), "Firmware update failed: the reason. Do this.");
}

// One failure as the runner leaves it, with the whole sentence expected for it.
struct RunnerCase {
  const char *name;
  int32_t result;
  // The link's own words, or "" when it left none; they are quoted in brackets after the reason.
  const char *linkFailure;
  cybtldr::Where where;
  uint32_t line;  // of the failing row; 0: not at a row
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of the struct's bytes.
void PrintTo(const RunnerCase &c, std::ostream *out) { *out << c.name; }

class RunnerFailureTest : public ::testing::TestWithParam<RunnerCase> {};

TEST_P(RunnerFailureTest, NamesTheReasonAndWhatToDo) {
  const RunnerCase &c = GetParam();
  cybtldr::Failure failure;
  failure.result = c.result;
  failure.where = c.where;
  failure.line = c.line;
  if (c.line != 0) failure.rowNum = static_cast<uint16_t>(c.line - 2);
  // The text passed for a run repeats the sentence's prefix, yet the expected lines hold it once:
  // the reason is built from the failure and the link's words.
  EXPECT_EQ(FailureLineFor(
                UpdateError(FailureSite::Run, "Firmware update failed", failure, c.linkFailure)),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Results, RunnerFailureTest,
    ::testing::Values(
        RunnerCase{"ReadTimeOut", CommunicationErrorFlag,
                   "USB HID Read Failure: timed out after 5 s", cybtldr::Where::Link, 5,
                   std::string("Firmware update failed: the USB link to the device failed (USB HID "
                               "Read Failure: timed out after 5 s). ") +
                       kReplug},
        // The file was checked whole before, so an answer the runner cannot use is garbled.
        RunnerCase{"GarbledAnswer", DataError, "", cybtldr::Where::Device, 5,
                   std::string("Firmware update failed: the device's answer to line 5 of the "
                               "firmware file was garbled (data error). ") +
                       kReplug},
        RunnerCase{"GarbledAnswerToFirstRow", LengthError, "", cybtldr::Where::Device, 2,
                   std::string("Firmware update failed: the device's answer to line 2 of the "
                               "firmware file was garbled (length error). ") +
                       kReplug},
        // After the last row, a checksum mismatch is the application's, not a line's.
        RunnerCase{"ChecksumAfterLastRow", ChecksumMismatch, "", cybtldr::Where::Device, 0,
                   std::string("Firmware update failed: checksum mismatch. ") + kReinstall},
        RunnerCase{"OtherChip", DeviceMismatch, "", cybtldr::Where::Device, 0,
                   std::string("Firmware update failed: the firmware file is not for this device "
                               "(device mismatch). ") +
                       kReinstall},
        RunnerCase{
            "DeviceStatus", DeviceStatusFlag | 0x0A, "", cybtldr::Where::Device, 4,
            std::string("Firmware update failed: the device reported an error (device status "
                        "0x0A). ") +
                kReplug},
        // A communication error without the link's words falls back to the result's name.
        RunnerCase{"NoTransport", NoTransport, "", cybtldr::Where::Link, 0,
                   std::string("Firmware update failed: no usable transport. ") + kReplug}),
    [](const ::testing::TestParamInfo<RunnerCase> &p) { return p.param.name; });

TEST(FailureLineFor, FileErrorNamesTheFileAndAdvisesReinstalling) {
  const UpdateError error(FailureSite::FirmwareFile,
                          "Could not open file: /opt/tarnwick/Lorvo.cyacd");
  // The std::string is needed because two character pointers cannot be joined with +.
  EXPECT_EQ(
      FailureLineFor(error),
      std::string("Firmware update failed: Could not open file: /opt/tarnwick/Lorvo.cyacd. ") +
          kReinstall);
}

// Left in, the line feed would split the sentence before its full stop.
TEST(FailureLineFor, DeviceOpenErrorLosesItsLineFeedAndAdvisesReplugging) {
  const UpdateError error(FailureSite::BootloaderOpen, "Error opening HID device /dev/hidraw3\n");
  EXPECT_EQ(
      FailureLineFor(error),
      std::string("Firmware update failed: Error opening HID device /dev/hidraw3. ") + kReplug);
}

// The message is the same as for a failed open; only the site differs, and it adds the cause and
// swaps the replug advice for the udev one.
TEST(FailureLineFor, RefusedBootloaderNamesTheUdevRuleFix) {
  const UpdateError error(FailureSite::BootloaderRefused,
                          "Error opening HID device /dev/hidraw3\n");
  EXPECT_EQ(FailureLineFor(error),
            "Firmware update failed: Error opening HID device /dev/hidraw3: this user may not open "
            "it. Install the udev rule (from the package or cmake --install), then plug the device "
            "in again.");
}

// Advice comes from the value, not from the words: a path that names a .cyacd
// file does not make a device's failure a file's.
TEST(FailureLineFor, AdviceFollowsTheSiteNotTheText) {
  const UpdateError error(FailureSite::BootloaderOpen, "Error opening HID device /tmp/x.cyacd");
  EXPECT_EQ(
      FailureLineFor(error),
      std::string("Firmware update failed: Error opening HID device /tmp/x.cyacd. ") + kReplug);
}

}  // namespace
}  // namespace tarnwick
