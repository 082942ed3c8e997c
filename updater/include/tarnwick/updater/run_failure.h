#pragma once
// How a run failed, as one value from the library's account up: what failed,
// at which step, where the device is afterwards and whether anything was
// written. The message (with the command that goes on) and the exit code are
// chosen from it and from how the run was started, never from a text.

#include <cstdint>
#include <string>
#include <vector>

#include <tarnwick/cybtldr.hpp>

namespace tarnwick {

// What ended a run; each has its own exit code.
enum class FailureKind {
  None,
  FirmwareFile,   // the file cannot be read or fails its check: nothing was sent
  NoDevice,       // the device was not found, could not be read or opened, or did not restart
  Device,         // the device answered with a failure
  Link,           // the USB link to the device failed
  NoApplication,  // programmed, but its new firmware did not start in time
  Interrupted,    // a signal, or the user ending the run
};

// The step of the run that failed.
enum class FailureStep {
  File,               // reading and checking the firmware file
  Search,             // looking for the device
  Read,               // reading the device's descriptor in application mode
  Restart,            // the restart request into the bootloader
  WaitForBootloader,  // the restarted device's bootloader did not appear
  Open,               // opening the bootloader
  Run,                // the library's run (cybtldr::Failure says where in it)
  WaitForApplication,
};

// Where the device is once the run has ended.
enum class DeviceAfter {
  Unknown,
  Untouched,    // as it was found: nothing was sent to it
  Bootloader,   // waits in its bootloader
  Application,  // back in its application
  Recording,    // a replay: there was no device
};

struct RunFailure {
  FailureKind kind = FailureKind::None;
  FailureStep step = FailureStep::Run;
  cybtldr::Failure run;   // the library's account: result, text, line, row, rows done
  std::string subject;    // the firmware file's path, or the device's HID path
  std::string linkWords;  // the USB link's own words for its last failure
  bool refused = false;   // the system denied this user the device
  bool inUse = false;     // another program holds the device
  // A matching device in application mode when none was in its bootloader: "<model> at 1-2".
  std::string inApplication;
  DeviceAfter device = DeviceAfter::Unknown;
  std::string port;      // where the device sits on the bus; empty: not known
  bool written = false;  // rows went out: the device holds part of the new firmware
  uint32_t rows = 0;     // of the image, for how far an interrupted run got
  int signal = 0;        // Interrupted: the signal; 0 for none
  // The updater's firmware file was in none of these folders (searched in this order).
  std::vector<std::string> searched;

  bool failed() const { return kind != FailureKind::None; }
  bool operator==(const RunFailure &other) const;
};

// The library's failed run (an abort too) after action; cameFromApplication: the
// run restarted the device from its application, which therefore was whole.
RunFailure FailureOfRun(const cybtldr::Failure &failure, cybtldr::Action action,
                        bool cameFromApplication, std::string linkWords);
// A firmware file that cannot be read or fails its check.
RunFailure FailureOfFile(const cybtldr::Failure &failure, std::string path);
// Any failure without the library's account.
RunFailure FailureAt(FailureKind kind, FailureStep step, DeviceAfter device = DeviceAfter::Unknown);

enum class Program { Window, Console, Flash };

// How the run was started: the options that choose the device and the simulated
// one, which a command that goes on must repeat.
struct CommandLine {
  Program program = Program::Window;
  std::string action = "program";  // tarnwick-flash's
  std::string file = {};           // tarnwick-flash: as given, "-" for standard input
  std::string port = {};
  std::string path = {};
  std::string usbIds = {};  // --device VID:PID
  int app = -1;             // --app N; -1: none
  bool simulate = false;
  std::string simulateDevice = {};
  int simulateCount = 1;
  std::string replay = {};

  bool Simulated() const { return simulate || !simulateDevice.empty() || simulateCount != 1; }
};

struct FailureMessage {
  std::string text;     // what happened, where the device is, what to do next
  std::string command;  // the command that goes on; empty when there is none to give
};

// The one wording of a failure, for every program.
FailureMessage DescribeFailure(const RunFailure &failure, const CommandLine &command);

// The command line that runs action again as command started it, with --restart
// when the device must first be brought into its bootloader.
std::string CommandAgain(const CommandLine &command, const std::string &action, bool restart);

// "Firmware update failed: <reason>. <advice>"
std::string FailureLine(const std::string &reason, const std::string &advice);

}  // namespace tarnwick
