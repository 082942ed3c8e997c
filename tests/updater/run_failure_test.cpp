#include <tarnwick/updater/run_failure.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tarnwick {
namespace {

constexpr const char *kFirmware = "/opt/tarnwick/firmware.cyacd";
constexpr const char *kReinstall = "Reinstall the updater to restore its firmware files.";

TEST(FailureLine, KeepsTheFailedLineFirstThenReasonThenAdvice) {
  EXPECT_EQ(FailureLine("the reason", "Do this."), "Firmware update failed: the reason. Do this.");
}

struct RunnerCase {
  const char *name;
  int32_t result;
  const char *linkFailure;
  cybtldr::Where where;
  uint32_t line;  // of the failing row; 0: not at a row
  uint32_t rowsDone;
  bool restarted;  // the updater restarted the device from its application
  std::string expected;
};

void PrintTo(const RunnerCase &c, std::ostream *out) { *out << c.name; }

class RunnerFailureTest : public ::testing::TestWithParam<RunnerCase> {};

// The window's status line after a failed run of the library.
TEST_P(RunnerFailureTest, NamesTheReasonWhereTheDeviceIsAndWhatToDo) {
  const RunnerCase &c = GetParam();
  cybtldr::Failure failure;
  failure.result = c.result;
  failure.where = c.where;
  failure.line = c.line;
  if (c.line != 0) {
    failure.rowNum = static_cast<uint16_t>(c.line - 2);
    failure.arrayId = 0;
  }
  failure.rowsDone = c.rowsDone;
  RunFailure value = FailureOfRun(failure, cybtldr::Action::Program, c.restarted, c.linkFailure);
  value.subject = kFirmware;
  EXPECT_EQ(DescribeFailure(value, {}).text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Results, RunnerFailureTest,
    ::testing::Values(
        RunnerCase{"ReadTimeOut", CommunicationErrorFlag,
                   "USB HID Read Failure: timed out after 5 s", cybtldr::Where::Link, 5, 3, true,
                   "Firmware update failed: the USB link to the device failed at row 0x0003 of "
                   "array 0x00 (line 5 of firmware.cyacd) (USB HID Read Failure: timed "
                   "out after 5 s). The device waits in its bootloader with part of the firmware. "
                   "Unplug the device, plug it in again and start the updater again: it finishes "
                   "the update."},
        // The file was checked whole before, so an answer the runner cannot use is garbled.
        RunnerCase{"GarbledAnswer", DataError, "", cybtldr::Where::Device, 5, 3, true,
                   "Firmware update failed: the device's answer at row 0x0003 of array 0x00 (line "
                   "5 of firmware.cyacd) was garbled (data error). The device waits in "
                   "its bootloader with part of the firmware. Start the updater again: it "
                   "finishes the update."},
        // Nothing written, and the run ended its bootload: the application it left was whole.
        RunnerCase{"GarbledAnswerToFirstRow", LengthError, "", cybtldr::Where::Device, 2, 0, true,
                   "Firmware update failed: the device's answer at row 0x0000 of array 0x00 (line "
                   "2 of firmware.cyacd) was garbled (length error). Nothing was "
                   "written, and the device is back in its application. Start the updater "
                   "again."},
        // After the last row, a checksum mismatch is the application's, not a line's.
        RunnerCase{"ChecksumAfterLastRow", ChecksumMismatch, "", cybtldr::Where::Device, 0, 16,
                   false,
                   std::string("Firmware update failed: the application's checksum on the device "
                               "is wrong after every row was written: the file may be incomplete "
                               "(tarnwick-flash info shows where its rows end). The device waits "
                               "in its bootloader with part of the firmware. ") +
                       kReinstall},
        RunnerCase{"OtherChip", DeviceMismatch, "", cybtldr::Where::Device, 0, 0, true,
                   std::string("Firmware update failed: the firmware file is not for this device "
                               "(device mismatch). Nothing was written, and the device is back in "
                               "its application. ") +
                       kReinstall},
        // Found in its bootloader: whether it left for its application is not known.
        RunnerCase{"DeviceStatus", DeviceStatusFlag | 0x0A, "", cybtldr::Where::Device, 4, 2, false,
                   "Firmware update failed: the device refused row 0x0002 of array 0x00 (line 4 "
                   "of firmware.cyacd) with status 0x0a (a status this program does "
                   "not know). The device waits in its bootloader with part of the firmware. "
                   "Start the updater again: it finishes the update."},
        // A communication error without the link's words falls back to the result's name.
        RunnerCase{"NoTransport", NoTransport, "", cybtldr::Where::Link, 0, 0, true,
                   "Firmware update failed: the USB link to the device failed (no usable "
                   "transport). Nothing was written, and where the device is now is not known. "
                   "Unplug the device, plug it in again and start the updater again."}),
    [](const ::testing::TestParamInfo<RunnerCase> &p) { return p.param.name; });

TEST(DescribeFailure, FileErrorNamesTheFileAndAdvisesReinstalling) {
  cybtldr::Failure failure;
  failure.result = FileError;
  failure.where = cybtldr::Where::File;
  failure.problem = CyBtldr_ImageUnreadable;
  failure.text = "the file cannot be opened: No such file or directory";
  EXPECT_EQ(DescribeFailure(FailureOfFile(failure, kFirmware), {}).text,
            std::string("Firmware update failed: Could not open file: /opt/tarnwick/firmware.cyacd "
                        "(the file cannot be opened: No such file or directory). ") +
                kReinstall);
}

TEST(DescribeFailure, BootloaderThatWouldNotOpenIsNamedWithTheFixForWhy) {
  RunFailure failure = FailureAt(FailureKind::NoDevice, FailureStep::Open, DeviceAfter::Untouched);
  failure.subject = "/dev/hidraw3";
  EXPECT_EQ(DescribeFailure(failure, {}).text,
            "Firmware update failed: Error opening HID device /dev/hidraw3. Unplug the device, "
            "plug it in again and start the updater again.");
  failure.refused = true;
  EXPECT_EQ(DescribeFailure(failure, {}).text,
            "Firmware update failed: Error opening HID device /dev/hidraw3: this user may not open "
            "it. Install the udev rule (from the package or cmake --install), then plug the device "
            "in again.");
}

// Advice comes from the value, not from the words: a path that names a .cyacd
// file does not make a device's failure a file's.
TEST(DescribeFailure, AdviceFollowsTheStepNotTheText) {
  RunFailure failure = FailureAt(FailureKind::NoDevice, FailureStep::Open, DeviceAfter::Untouched);
  failure.subject = "/tmp/x.cyacd";
  EXPECT_EQ(DescribeFailure(failure, {}).text,
            "Firmware update failed: Error opening HID device /tmp/x.cyacd. Unplug the device, "
            "plug it in again and start the updater again.");
}

// A name a shell would split or expand is quoted in the command that goes on.
TEST(CommandAgain, QuotesWhatAShellWouldSplitAndNamesThePortBeforeThePath) {
  CommandLine command{.program = Program::Flash, .file = "my firmware.cyacd"};
  command.port = "1-2";
  command.path = "/dev/hidraw3";
  command.simulateDevice = "dev.json";
  command.simulateCount = 2;
#ifdef _WIN32
  const std::string file = "\"my firmware.cyacd\"";
#else
  const std::string file = "'my firmware.cyacd'";
#endif
  EXPECT_EQ(CommandAgain(command, "program", false),
            "tarnwick-flash program --port 1-2 " + file +
                " --simulate-device dev.json --simulate-count 2");
  command.port.clear();
  EXPECT_EQ(CommandAgain(command, "verify", false),
            "tarnwick-flash verify --path /dev/hidraw3 " + file +
                " --simulate-device dev.json --simulate-count 2");
  // A restarted device comes back at another path.
  EXPECT_EQ(CommandAgain(command, "program", true),
            "tarnwick-flash program --restart " + file +
                " --simulate-device dev.json --simulate-count 2");
}

}  // namespace
}  // namespace tarnwick
