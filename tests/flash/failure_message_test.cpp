// The one wording of a failure, over every way a run is started: each message
// says where the device is and gives the command that goes on with the same
// device, with the options that chose it and the simulated device.

#include <csignal>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/flash/all_devices.h>
#include <tarnwick/flash/flash_run.h>
#include <tarnwick/frontend/exit_codes.h>
#include <tarnwick/updater/run_failure.h>

#include <gtest/gtest.h>

namespace tarnwick::flash {
namespace {

constexpr uint32_t kRows = 16;
constexpr const char *kFirmware = "/opt/tarnwick/firmware.cyacd";

// How a run was started, and what its device went through before the failure.
struct Start {
  const char *name;
  std::function<CommandLine()> command;
  bool restarted;  // the run brought the device from its application
};

FlashRequest ProgramRequest() {
  FlashRequest request;
  request.file = "firmware.cyacd";
  return request;
}

// A device in its bootloader, listed for --all; one in application mode, arrived at a station.
const BootloaderEntry kListed{"/dev/hidraw3", kOstrelVendorId, kOstrelModels[0].bootloaderProductId,
                              "1-2"};
const BootloaderEntry kArrived{"", kOstrelVendorId, kOstrelModels[0].appProductId, "1-4"};

const Start kStarts[] = {
    {"Single", [] { return CommandLineOf(ProgramRequest()); }, false},
    {"Port",
     [] {
       FlashRequest request = ProgramRequest();
       request.selector.port = "1-2.3";
       request.restart = true;
       return CommandLineOf(request);
     },
     true},
    {"All", [] { return CommandLineOf(RequestFor(ProgramRequest(), kListed)); }, false},
    {"Watch", [] { return CommandLineOf(RequestFor(ProgramRequest(), kArrived)); }, true},
    {"SimulateDevice",
     [] {
       FlashRequest request = ProgramRequest();
       request.command.simulate = true;
       request.command.simulateDevice = "dev.json";
       return CommandLineOf(request);
     },
     false},
    // Without its file, the simulated device is gone with the run.
    {"Simulate",
     [] {
       FlashRequest request = ProgramRequest();
       request.command.simulate = true;
       return CommandLineOf(request);
     },
     false},
    {"Replay",
     [] {
       FlashRequest request = ProgramRequest();
       request.command.replay = "run.jsonl";
       return CommandLineOf(request);
     },
     false},
    {"Console", [] { return CommandLine{.program = Program::Console}; }, true},
    {"ConsoleSimulateDevice",
     [] {
       return CommandLine{
           .program = Program::Console, .simulate = true, .simulateDevice = "dev.json"};
     },
     true},
    {"ConsoleSimulate", [] { return CommandLine{.program = Program::Console, .simulate = true}; },
     true},
    {"Window", [] { return CommandLine{}; }, true},
};

cybtldr::Failure AtRow(BootloadResult result, cybtldr::Where where, uint16_t row) {
  cybtldr::Failure failure;
  failure.result = result;
  failure.where = where;
  failure.arrayId = 0;
  failure.rowNum = row;
  failure.line = row + 2u;
  failure.rowsDone = row;
  return failure;
}

// A failure of each kind, made as the run that meets it makes it.
struct Kind {
  const char *name;
  std::function<RunFailure(const CommandLine &, bool restarted)> make;
  int exitCode;
};

FlashRequest RequestOf(const CommandLine &command) {
  FlashRequest request;
  request.file = command.program == Program::Flash ? command.file : kFirmware;
  request.command = command;
  return request;
}

RunFailure OfRun(const CommandLine &command, const cybtldr::Failure &failure, bool restarted,
                 const std::string &linkWords) {
  return FailureOfFlash(RequestOf(command), failure, restarted, linkWords, kRows, command.port);
}

const Kind kKinds[] = {
    {"File",
     [](const CommandLine &command, bool) {
       cybtldr::Failure failure;
       failure.result = MissingRowMarker;
       failure.where = cybtldr::Where::File;
       failure.problem = CyBtldr_ImageNoRowMarker;
       failure.line = 7;
       failure.text = "a row line does not start with ':'";
       return FailureOfFile(failure, command.program == Program::Flash ? command.file : kFirmware);
     },
     2},
    {"WriteFailsAtARow",
     [](const CommandLine &command, bool restarted) {
       return OfRun(command, AtRow(CommunicationErrorFlag | 1, cybtldr::Where::Link, 3), restarted,
                    "USB HID Write Failure: broken pipe");
     },
     5},
    {"ReadFailsAtEnter",
     [](const CommandLine &command, bool restarted) {
       cybtldr::Failure failure;
       failure.result = CommunicationErrorFlag | 1;
       failure.where = cybtldr::Where::Link;
       return OfRun(command, failure, restarted, "USB HID Read Failure: timed out after 5 s");
     },
     5},
    {"DeviceStatus",
     [](const CommandLine &command, bool restarted) {
       return OfRun(command, AtRow(DeviceStatusFlag | 0x11, cybtldr::Where::Device, 4), restarted,
                    "");
     },
     4},
    {"NewFirmwareDidNotStart",
     [](const CommandLine &command, bool) {
       RunFailure failure = FailureAt(FailureKind::NoApplication, FailureStep::WaitForApplication,
                                      DeviceAfter::Bootloader);
       failure.port = command.port;
       return OfRequest(RequestOf(command), failure);
     },
     6},
    {"Interrupted",
     [](const CommandLine &command, bool restarted) {
       cybtldr::Failure failure;
       failure.result = Aborted;
       failure.rowsDone = 5;
       RunFailure interrupted = OfRun(command, failure, restarted, "");
       interrupted.signal = SIGINT;
       return interrupted;
     },
     130},
};

struct MessageCase {
  const char *kind;
  const char *start;
  const char *message;
};

const MessageCase kMessages[] = {
    {"File", "Single", "firmware.cyacd line 7: a row line does not start with ':'"},
    {"File", "Port", "firmware.cyacd line 7: a row line does not start with ':'"},
    {"File", "All", "firmware.cyacd line 7: a row line does not start with ':'"},
    {"File", "Watch", "firmware.cyacd line 7: a row line does not start with ':'"},
    {"File", "SimulateDevice", "firmware.cyacd line 7: a row line does not start with ':'"},
    {"File", "Replay", "firmware.cyacd line 7: a row line does not start with ':'"},
    {"File", "Console",
     "Firmware update failed: /opt/tarnwick/firmware.cyacd line 7: a row line does not "
     "start with ':'. Reinstall the updater to restore its firmware files."},
    {"File", "ConsoleSimulateDevice",
     "Firmware update failed: /opt/tarnwick/firmware.cyacd line 7: a row line does not "
     "start with ':'. Reinstall the updater to restore its firmware files."},
    {"File", "Window",
     "Firmware update failed: /opt/tarnwick/firmware.cyacd line 7: a row line does not "
     "start with ':'. Reinstall the updater to restore its firmware files."},
    {"WriteFailsAtARow", "Single",
     "the USB link to the device failed at row 0x0003 of array 0x00 (line 5 of "
     "firmware.cyacd) (USB HID Write Failure: broken pipe). The device waits in its "
     "bootloader with part of the firmware; tarnwick-flash program firmware.cyacd "
     "finishes the update"},
    {"WriteFailsAtARow", "Port",
     "the USB link to the device failed at row 0x0003 of array 0x00 (line 5 of "
     "firmware.cyacd) (USB HID Write Failure: broken pipe). The device waits in its "
     "bootloader with part of the firmware; tarnwick-flash program --port 1-2.3 "
     "firmware.cyacd finishes the update"},
    {"WriteFailsAtARow", "All",
     "the USB link to the device failed at row 0x0003 of array 0x00 (line 5 of "
     "firmware.cyacd) (USB HID Write Failure: broken pipe). The device waits in its "
     "bootloader with part of the firmware; tarnwick-flash program --port 1-2 "
     "firmware.cyacd finishes the update"},
    {"WriteFailsAtARow", "Watch",
     "the USB link to the device failed at row 0x0003 of array 0x00 (line 5 of "
     "firmware.cyacd) (USB HID Write Failure: broken pipe). The device waits in its "
     "bootloader with part of the firmware; tarnwick-flash program --port 1-4 "
     "firmware.cyacd finishes the update"},
    {"WriteFailsAtARow", "SimulateDevice",
     "the USB link to the device failed at row 0x0003 of array 0x00 (line 5 of "
     "firmware.cyacd) (USB HID Write Failure: broken pipe). The device waits in its "
     "bootloader with part of the firmware; tarnwick-flash program firmware.cyacd "
     "--simulate-device dev.json finishes the update"},
    {"WriteFailsAtARow", "Replay",
     "the USB link to the device failed at row 0x0003 of array 0x00 (line 5 of "
     "firmware.cyacd) (USB HID Write Failure: broken pipe). This was a replay of "
     "run.jsonl: there was no device; tarnwick-flash program firmware.cyacd --replay "
     "run.jsonl runs it again"},
    {"WriteFailsAtARow", "Console",
     "Firmware update failed: the USB link to the device failed at row 0x0003 of "
     "array 0x00 (line 5 of firmware.cyacd) (USB HID Write Failure: "
     "broken pipe). The device waits in its bootloader with part of the firmware. "
     "Unplug the device, plug it in again and run tarnwick-console again: it "
     "finishes the update."},
    {"WriteFailsAtARow", "ConsoleSimulateDevice",
     "Firmware update failed: the USB link to the device failed at row 0x0003 of "
     "array 0x00 (line 5 of firmware.cyacd) (USB HID Write Failure: "
     "broken pipe). The device waits in its bootloader with part of the firmware. "
     "Run tarnwick-console --simulate-device dev.json again: it finishes the update."},
    {"WriteFailsAtARow", "Window",
     "Firmware update failed: the USB link to the device failed at row 0x0003 of "
     "array 0x00 (line 5 of firmware.cyacd) (USB HID Write Failure: "
     "broken pipe). The device waits in its bootloader with part of the firmware. "
     "Unplug the device, plug it in again and start the updater again: it finishes "
     "the update."},
    {"ReadFailsAtEnter", "Single",
     "the USB link to the device failed (USB HID Read Failure: timed out after 5 "
     "s). Nothing was written, and where the device is now is not known; "
     "tarnwick-flash program --restart firmware.cyacd tries again"},
    {"ReadFailsAtEnter", "Port",
     "the USB link to the device failed (USB HID Read Failure: timed out after 5 "
     "s). Nothing was written, and where the device is now is not known; "
     "tarnwick-flash program --restart --port 1-2.3 firmware.cyacd tries again"},
    {"ReadFailsAtEnter", "All",
     "the USB link to the device failed (USB HID Read Failure: timed out after 5 "
     "s). Nothing was written, and where the device is now is not known; "
     "tarnwick-flash program --restart --port 1-2 firmware.cyacd tries again"},
    {"ReadFailsAtEnter", "Watch",
     "the USB link to the device failed (USB HID Read Failure: timed out after 5 "
     "s). Nothing was written, and where the device is now is not known; "
     "tarnwick-flash program --restart --port 1-4 firmware.cyacd tries again"},
    {"ReadFailsAtEnter", "SimulateDevice",
     "the USB link to the device failed (USB HID Read Failure: timed out after 5 "
     "s). Nothing was written, and where the device is now is not known; "
     "tarnwick-flash program --restart firmware.cyacd --simulate-device dev.json tries "
     "again"},
    {"ReadFailsAtEnter", "Replay",
     "the USB link to the device failed (USB HID Read Failure: timed out after 5 "
     "s). This was a replay of run.jsonl: there was no device; tarnwick-flash "
     "program firmware.cyacd --replay run.jsonl runs it again"},
    {"ReadFailsAtEnter", "Console",
     "Firmware update failed: the USB link to the device failed (USB HID Read "
     "Failure: timed out after 5 s). Nothing was written, and where the device is "
     "now is not known. Unplug the device, plug it in again and run "
     "tarnwick-console again."},
    {"ReadFailsAtEnter", "ConsoleSimulateDevice",
     "Firmware update failed: the USB link to the device failed (USB HID Read "
     "Failure: timed out after 5 s). Nothing was written, and where the device is "
     "now is not known. Run tarnwick-console --simulate-device dev.json again."},
    {"ReadFailsAtEnter", "Window",
     "Firmware update failed: the USB link to the device failed (USB HID Read "
     "Failure: timed out after 5 s). Nothing was written, and where the device is "
     "now is not known. Unplug the device, plug it in again and start the updater "
     "again."},
    {"DeviceStatus", "Single",
     "the device refused row 0x0004 of array 0x00 (line 6 of firmware.cyacd) with "
     "status 0x11, bad checksum: the packet reached the device with a wrong "
     "checksum. The device waits in its bootloader with part of the firmware; "
     "tarnwick-flash program firmware.cyacd finishes the update"},
    {"DeviceStatus", "Port",
     "the device refused row 0x0004 of array 0x00 (line 6 of firmware.cyacd) with "
     "status 0x11, bad checksum: the packet reached the device with a wrong "
     "checksum. The device waits in its bootloader with part of the firmware; "
     "tarnwick-flash program --port 1-2.3 firmware.cyacd finishes the update"},
    {"DeviceStatus", "All",
     "the device refused row 0x0004 of array 0x00 (line 6 of firmware.cyacd) with "
     "status 0x11, bad checksum: the packet reached the device with a wrong "
     "checksum. The device waits in its bootloader with part of the firmware; "
     "tarnwick-flash program --port 1-2 firmware.cyacd finishes the update"},
    {"DeviceStatus", "Watch",
     "the device refused row 0x0004 of array 0x00 (line 6 of firmware.cyacd) with "
     "status 0x11, bad checksum: the packet reached the device with a wrong "
     "checksum. The device waits in its bootloader with part of the firmware; "
     "tarnwick-flash program --port 1-4 firmware.cyacd finishes the update"},
    {"DeviceStatus", "SimulateDevice",
     "the device refused row 0x0004 of array 0x00 (line 6 of firmware.cyacd) with "
     "status 0x11, bad checksum: the packet reached the device with a wrong "
     "checksum. The device waits in its bootloader with part of the firmware; "
     "tarnwick-flash program firmware.cyacd --simulate-device dev.json finishes the "
     "update"},
    {"DeviceStatus", "Replay",
     "the device refused row 0x0004 of array 0x00 (line 6 of firmware.cyacd) with "
     "status 0x11, bad checksum: the packet reached the device with a wrong "
     "checksum. This was a replay of run.jsonl: there was no device; tarnwick-flash "
     "program firmware.cyacd --replay run.jsonl runs it again"},
    {"DeviceStatus", "Console",
     "Firmware update failed: the device refused row 0x0004 of array 0x00 (line 6 "
     "of firmware.cyacd) with status 0x11, bad checksum: the packet "
     "reached the device with a wrong checksum. The device waits in its bootloader "
     "with part of the firmware. Run tarnwick-console again: it finishes the update."},
    {"DeviceStatus", "ConsoleSimulateDevice",
     "Firmware update failed: the device refused row 0x0004 of array 0x00 (line 6 "
     "of firmware.cyacd) with status 0x11, bad checksum: the packet "
     "reached the device with a wrong checksum. The device waits in its bootloader "
     "with part of the firmware. Run tarnwick-console --simulate-device dev.json "
     "again: it finishes the update."},
    {"DeviceStatus", "Window",
     "Firmware update failed: the device refused row 0x0004 of array 0x00 (line 6 "
     "of firmware.cyacd) with status 0x11, bad checksum: the packet "
     "reached the device with a wrong checksum. The device waits in its bootloader "
     "with part of the firmware. Start the updater again: it finishes the update."},
    {"NewFirmwareDidNotStart", "Single",
     "its new firmware did not start within 30 s, and the device stays in its "
     "bootloader. Unplug it and plug it back in, or run tarnwick-flash program "
     "firmware.cyacd again"},
    {"NewFirmwareDidNotStart", "Port",
     "its new firmware did not start within 30 s, and the device stays in its "
     "bootloader. Unplug it and plug it back in, or run tarnwick-flash program "
     "--port 1-2.3 firmware.cyacd again"},
    {"NewFirmwareDidNotStart", "All",
     "its new firmware did not start within 30 s, and the device stays in its "
     "bootloader. Unplug it and plug it back in, or run tarnwick-flash program "
     "--port 1-2 firmware.cyacd again"},
    {"NewFirmwareDidNotStart", "Watch",
     "its new firmware did not start within 30 s, and the device stays in its "
     "bootloader. Unplug it and plug it back in, or run tarnwick-flash program "
     "--port 1-4 firmware.cyacd again"},
    {"NewFirmwareDidNotStart", "SimulateDevice",
     "its new firmware did not start within 30 s, and the device stays in its "
     "bootloader. Run tarnwick-flash program firmware.cyacd --simulate-device dev.json "
     "again"},
    // The recording ends the wait as the device did, and there was no device.
    {"NewFirmwareDidNotStart", "Replay",
     "its new firmware did not start within 30 s. This was a replay of run.jsonl: there was no "
     "device; tarnwick-flash program firmware.cyacd --replay run.jsonl runs it again"},
    {"NewFirmwareDidNotStart", "Console",
     "The device did not start its new firmware. Unplug the device, plug it in "
     "again and run tarnwick-console again: it will finish the update."},
    {"NewFirmwareDidNotStart", "ConsoleSimulateDevice",
     "The device did not start its new firmware. Run tarnwick-console "
     "--simulate-device dev.json again: it will finish the update."},
    {"NewFirmwareDidNotStart", "Window",
     "The device did not start its new firmware. Unplug it, plug it in again and "
     "start the updater again: it will finish the update."},
    {"Interrupted", "Single",
     "interrupted after 5 of 16 rows. The device waits in its bootloader with part "
     "of the firmware; tarnwick-flash program firmware.cyacd finishes the update"},
    {"Interrupted", "Port",
     "interrupted after 5 of 16 rows. The device waits in its bootloader with part "
     "of the firmware; tarnwick-flash program --port 1-2.3 firmware.cyacd finishes the "
     "update"},
    {"Interrupted", "All",
     "interrupted after 5 of 16 rows. The device waits in its bootloader with part "
     "of the firmware; tarnwick-flash program --port 1-2 firmware.cyacd finishes the "
     "update"},
    {"Interrupted", "Watch",
     "interrupted after 5 of 16 rows. The device waits in its bootloader with part "
     "of the firmware; tarnwick-flash program --port 1-4 firmware.cyacd finishes the "
     "update"},
    {"Interrupted", "SimulateDevice",
     "interrupted after 5 of 16 rows. The device waits in its bootloader with part "
     "of the firmware; tarnwick-flash program firmware.cyacd --simulate-device "
     "dev.json finishes the update"},
    {"Interrupted", "Replay",
     "interrupted after 5 of 16 rows. This was a replay of run.jsonl: there was no "
     "device; tarnwick-flash program firmware.cyacd --replay run.jsonl runs it again"},
    {"Interrupted", "Console",
     "The update was interrupted after 5 of 16 rows. The device waits in its "
     "bootloader with part of the firmware. Run tarnwick-console again: it finishes "
     "the update."},
    {"Interrupted", "ConsoleSimulateDevice",
     "The update was interrupted after 5 of 16 rows. The device waits in its "
     "bootloader with part of the firmware. Run tarnwick-console --simulate-device "
     "dev.json again: it finishes the update."},
    {"Interrupted", "Window",
     "The update was interrupted after 5 of 16 rows. The device waits in its "
     "bootloader with part of the firmware. Start the updater again: it finishes "
     "the update."},
    {"File", "Simulate", "firmware.cyacd line 7: a row line does not start with ':'"},
    {"File", "ConsoleSimulate",
     "Firmware update failed: /opt/tarnwick/firmware.cyacd line 7: a row line does not "
     "start with ':'. Reinstall the updater to restore its firmware files."},
    {"WriteFailsAtARow", "Simulate",
     "the USB link to the device failed at row 0x0003 of array 0x00 (line 5 of "
     "firmware.cyacd) (USB HID Write Failure: broken pipe). The simulated device ends "
     "with this run; --simulate-device FILE keeps one from run to run"},
    {"WriteFailsAtARow", "ConsoleSimulate",
     "Firmware update failed: the USB link to the device failed at row 0x0003 of "
     "array 0x00 (line 5 of firmware.cyacd) (USB HID Write Failure: "
     "broken pipe). The simulated device ends with this run; --simulate-device FILE "
     "keeps one from run to run."},
    {"ReadFailsAtEnter", "Simulate",
     "the USB link to the device failed (USB HID Read Failure: timed out after 5 "
     "s). The simulated device ends with this run; --simulate-device FILE keeps one "
     "from run to run"},
    {"ReadFailsAtEnter", "ConsoleSimulate",
     "Firmware update failed: the USB link to the device failed (USB HID Read "
     "Failure: timed out after 5 s). The simulated device ends with this run; "
     "--simulate-device FILE keeps one from run to run."},
    {"DeviceStatus", "Simulate",
     "the device refused row 0x0004 of array 0x00 (line 6 of firmware.cyacd) with "
     "status 0x11, bad checksum: the packet reached the device with a wrong "
     "checksum. The simulated device ends with this run; --simulate-device FILE "
     "keeps one from run to run"},
    {"DeviceStatus", "ConsoleSimulate",
     "Firmware update failed: the device refused row 0x0004 of array 0x00 (line 6 "
     "of firmware.cyacd) with status 0x11, bad checksum: the packet "
     "reached the device with a wrong checksum. The simulated device ends with this "
     "run; --simulate-device FILE keeps one from run to run."},
    {"NewFirmwareDidNotStart", "Simulate",
     "its new firmware did not start within 30 s. The simulated device ends with "
     "this run; --simulate-device FILE keeps one from run to run"},
    {"NewFirmwareDidNotStart", "ConsoleSimulate",
     "The device did not start its new firmware. The simulated device ends with "
     "this run; --simulate-device FILE keeps one from run to run."},
    {"Interrupted", "Simulate",
     "interrupted after 5 of 16 rows. The simulated device ends with this run; "
     "--simulate-device FILE keeps one from run to run"},
    {"Interrupted", "ConsoleSimulate",
     "The update was interrupted after 5 of 16 rows. The simulated device ends with "
     "this run; --simulate-device FILE keeps one from run to run."},
};

template <typename Named, size_t N>
const Named &Find(const Named (&table)[N], const std::string &name) {
  for (const Named &entry : table) {
    if (name == entry.name) return entry;
  }
  throw std::invalid_argument(name);
}

TEST(FailureMessage, SaysWhereTheDeviceIsAndRepeatsTheRunsOptions) {
  for (const MessageCase &c : kMessages) {
    SCOPED_TRACE(std::string(c.kind) + " after " + c.start);
    const Start &start = Find(kStarts, c.start);
    const CommandLine command = start.command();
    const RunFailure failure = Find(kKinds, c.kind).make(command, start.restarted);
    EXPECT_EQ(DescribeFailure(failure, command).text, c.message);
    EXPECT_EQ(frontend::ExitCodeFor(failure), Find(kKinds, c.kind).exitCode);
  }
}

}  // namespace
}  // namespace tarnwick::flash
