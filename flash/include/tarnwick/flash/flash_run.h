#pragma once
// One run of program, verify or erase: check the file, find (or restart) the
// device, run the library's runner on it, and report how it ended.

#include <functional>
#include <optional>
#include <string>

#include <tarnwick/cybtldr.hpp>

#include <tarnwick/cybtldr.h>
#include <tarnwick/flash/application_wait.h>
#include <tarnwick/flash/device_choice.h>
#include <tarnwick/flash/device_list.h>
#include <tarnwick/flash/reporter.h>
#include <tarnwick/flash/signature_check.h>
#include <tarnwick/frontend/interruption.h>
#include <tarnwick/transport/hid_transport.h>
#include <tarnwick/updater/app_mode_device.h>
#include <tarnwick/updater/run_failure.h>
#include <tarnwick/updater/sleeper.h>

namespace tarnwick::flash {

// The library's actions, by their numbers.
enum class Action {
  Program = CyBtldr_ActionProgram,
  Verify = CyBtldr_ActionVerify,
  Erase = CyBtldr_ActionErase
};
const char *ActionName(Action action);

struct FlashRequest {
  Action action = Action::Program;
  DeviceSelector selector;
  int app = -1;      // --app N: the application the file is for; -1: as the file's name says
  std::string file;  // a path, or "-" for standard input
  std::optional<cybtldr::Image> image;  // the file, when read already (runs side by side share it)
  std::optional<uint32_t> checkedRows;  // its rows, when image passed its check already
  bool restart = false;
  bool force = false;          // --force: program a file for another model
  bool allowOlder = false;     // --allow-older: program an older version than the device's
  SignatureOptions signature;  // program: checked before any device is touched
  // program: success only once the device is back in application mode (--no-wait: false).
  bool waitForApplication = true;
  int timeoutMs = kHidReadTimeoutMs;  // for each response
  // The simulated device or the recording the program was started with, which a
  // failure's command repeats; the rest of that command comes from this request.
  CommandLine command;
};

// The command line of this request's run, for its failure's message.
CommandLine CommandLineOf(const FlashRequest &request);

// failure as this request's run ends with it: after a replay, there was no device.
RunFailure OfRequest(const FlashRequest &request, RunFailure failure);

// A failed run of the library on the device at port, whose image has rows rows;
// restarted: this run brought the device from its application.
RunFailure FailureOfFlash(const FlashRequest &request, const cybtldr::Failure &failure,
                          bool restarted, std::string linkWords, uint32_t rows, std::string port);

// Who takes a station's device away once its run is recorded and its result
// shown: the simulated operator of --simulate-arrivals; on a real line, people,
// whom the station sees only by the device's absence.
class StationOperator {
 public:
  virtual ~StationOperator() = default;
  // True when the device at port was taken away: whatever is there next is another one.
  virtual bool TakeAway(const std::string &port) = 0;
};

// Where devices are found: the system's, the simulated one or a recording.
struct FlashPlatform {
  AppModeDevice &appDevice;
  const HidApi &hid;
  Sleeper &sleeper;
  StationOperator *stationOperator = nullptr;
  // --record: told how the wait for the programmed device's application ended.
  std::function<void(const ApplicationWait &)> markWait = {};
  // --replay: the recorded run's end of that wait, in place of waiting.
  std::function<ApplicationWait()> recordedWait = {};
};

// The highest --app: the application numbers a file's name can give.
inline constexpr int kMaxApplication = 14;

// Returns the exit code (exit_codes.h); never throws for a device or file fault.
int RunFlash(const FlashPlatform &platform, const FlashRequest &request, Reporter &reporter,
             frontend::Interruption *interruption);

}  // namespace tarnwick::flash
