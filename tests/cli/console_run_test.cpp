// The console's run loop over the simulated device, with real worker threads.

#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include <tarnwick/console/console_run.h>
#include <tarnwick/sim/simulated_faults.h>
#include <tarnwick/sim/simulated_hid_api.h>
#include <tarnwick/sim/simulated_setup.h>
#include <tarnwick/support/run_journal.h>
#include <tarnwick/updater/status_line.h>
#include <tarnwick/updater/texts.h>
#include <tarnwick/tools/cyacd_writer.h>

#include <gtest/gtest.h>

#include "console_interface.h"
#include "temp_file.h"
#include "test_doubles.h"

namespace tarnwick::console {
namespace {

namespace fs = std::filesystem;

struct RunCase {
  const char *name;
  const char *input;
  bool assumeYes;
  std::optional<uint16_t> firmwareVersion;  // none: no firmware file
  int exitCode;
  const char *lastLine;  // what the last line printed starts with
};

void PrintTo(const RunCase &c, std::ostream *out) { *out << c.name; }

class ConsoleRunTest : public ::testing::TestWithParam<RunCase> {
 protected:
  tarnwick::testing::TempFolder temp_{"tarnwick-console"};
  const fs::path &folder_ = temp_.path();
};

std::string LastLine(const std::string &output) {
  std::string text = output;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.find_last_of('\n') + 1);
}

TEST_P(ConsoleRunTest, EndsWithTheOutcomeOfTheRun) {
  const RunCase &c = GetParam();
  if (c.firmwareVersion) {
    tools::CyacdOptions image;
    image.arrays = {tools::FlashArray{0, 0, 8}};
    image.appVersion = c.firmwareVersion;
    tools::WriteCyacd(image, folder_ / "Lorvo.cyacd");
  }
  sim::SimulatedSetup setup;
  testing_support::YieldingSleeper sleeper;
  std::istringstream in(c.input);
  std::ostringstream out;
  ::testing::internal::CaptureStderr();
  const int code = RunConsole({setup.appDevice, setup.hid, sleeper, (folder_ / "").string()},
                              {.assumeYes = c.assumeYes, .echoAnswer = true}, in, out);
  ::testing::internal::GetCapturedStderr();
  const std::string output = out.str();
  EXPECT_EQ(code, c.exitCode) << output;
  // The monitor may find the device before the first paint, so the install line is not always
  // shown. The file is checked before the question, which names the device and both versions.
  if (c.firmwareVersion) {
    // 2.0.1 is a step back from the device's 7.7.0, and the question says so.
    const std::string older = *c.firmwareVersion < 0x0302 ? " (older)" : "";
    EXPECT_NE(output.find("Lorvo: firmware 7.7.0 \u2192 " + VersionText(*c.firmwareVersion) +
                          older + "\nDevice update available\nClick OK to start updating [y/N] "),
              std::string::npos)
        << output;
  } else {
    EXPECT_EQ(output.find("Device update available"), std::string::npos) << output;
  }
  EXPECT_EQ(LastLine(output).rfind(c.lastLine, 0), 0u) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ConsoleRunTest,
    ::testing::Values(
        RunCase{"YesTyped", "y\n", false, 0x0303, kExitUpToDate,
                "Device with version 7.7.1 is up to date!"},
        RunCase{"AssumeYes", "", true, 0x00C9, kExitUpToDate,
                "Device with version 2.0.1 is up to date!"},
        RunCase{"OkInAnyCase", " OK\n", false, 0x0303, kExitUpToDate,
                "Device with version 7.7.1 is up to date!"},
        RunCase{"YesInAnyCase", "yEs\n", false, 0x0303, kExitUpToDate,
                "Device with version 7.7.1 is up to date!"},
        RunCase{"NoTyped", "n\n", false, 0x0303, frontend::kExitDeclined, kDeclinedNote},
        RunCase{"EndOfInputIsCancel", "", false, 0x0303, frontend::kExitDeclined, kDeclinedNote},
        RunCase{"AnythingElseIsCancel", "later\n", false, 0x0303, frontend::kExitDeclined,
                kDeclinedNote},
        RunCase{"MissingFirmware", "", true, std::nullopt, frontend::kExitBadFile,
                "Firmware update failed: Could not open file: "},
        RunCase{"NewVersionNotCurrent", "", true, 0x0304, frontend::kExitNotCurrent,
                kStillOutdatedNote}),
    [](const ::testing::TestParamInfo<RunCase> &p) { return p.param.name; });

// However few paints the flash gets, its last state is drawn: the bar in place on a
// terminal, plain lines elsewhere.
TEST(ConsoleRun, ProgressEndsWithEveryRowWrittenOnATerminalAndInAFile) {
  tarnwick::testing::TempFolder temp("tarnwick-console");
  tools::CyacdOptions image;
  image.arrays = {tools::FlashArray{0, 0, 8}};
  image.appVersion = 0x0303;
  tools::WriteCyacd(image, temp.path() / "Lorvo.cyacd");
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "terminal" : "file");
    sim::SimulatedSetup setup;
    testing_support::YieldingSleeper sleeper;
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunConsole({setup.appDevice, setup.hid, sleeper, (temp.path() / "").string()},
                                {.assumeYes = true, .err = &err, .progressBar = terminal}, in, out);
    ASSERT_EQ(code, frontend::kExitSuccess) << out.str();
    // On a terminal the bar goes on with how far, how fast and how long still.
    const std::string last = terminal ? "] 8/8 rows  100%" : "\n8/8 rows\nDevice with version";
    EXPECT_NE(out.str().find(last), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("\nDevice with version 7.7.1 is up to date!\n"), std::string::npos)
        << out.str();
    EXPECT_EQ(out.str().find('\r') != std::string::npos, terminal) << out.str();
    EXPECT_EQ(err.str(), "");
  }
}

TEST(ConsoleRun, ExitCodeComesFromTheOutcomeAndTheKindOfFailure) {
  const struct {
    Outcome outcome;
    FailureKind kind;
    int code;
  } cases[] = {
      {Outcome::UpToDate, FailureKind::None, frontend::kExitSuccess},
      {Outcome::Updated, FailureKind::None, frontend::kExitSuccess},
      {Outcome::Declined, FailureKind::None, frontend::kExitDeclined},
      {Outcome::StillOutdated, FailureKind::None, frontend::kExitNotCurrent},
      {Outcome::Failed, FailureKind::FirmwareFile, frontend::kExitBadFile},
      {Outcome::Failed, FailureKind::NoDevice, frontend::kExitNoDevice},
      {Outcome::Failed, FailureKind::Device, frontend::kExitDeviceError},
      {Outcome::Failed, FailureKind::Link, frontend::kExitCommunication},
      {Outcome::Failed, FailureKind::NoApplication, frontend::kExitStaysInBootloader},
      {Outcome::Failed, FailureKind::Interrupted, 130},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ExitCodeFor(c.outcome, FailureAt(c.kind, FailureStep::Run)), c.code)
        << static_cast<int>(c.kind);
  }
  RunFailure terminated = FailureAt(FailureKind::Interrupted, FailureStep::Run);
  terminated.signal = SIGTERM;
  EXPECT_EQ(ExitCodeFor(Outcome::Failed, terminated), 143);
}

TEST(ConsoleInterface, QuestionThatComesAfterTheStopSequenceDismissedItIsCancel) {
  ConsoleInterface ui;
  ui.DismissQuestion();  // the stop sequence ran before the prompt thread reached its question
  std::future<bool> answer = std::async(std::launch::async, [&ui] { return ui.AskUpdate({}); });
  // Only a hang reaches the limit; it then frees the prompt thread so that the test can end.
  if (answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ui.Answer(true);
    FAIL() << "the question waited for an answer after the stop sequence had dismissed it";
  }
  EXPECT_FALSE(answer.get());
}

}  // namespace
}  // namespace tarnwick::console

namespace tarnwick::console {
namespace {

// Present but refused, as libusb reports a device this user may not open. A run that
// never prints the line is ended at the 200000th search (far more than a busy machine needs
// to paint it), so that the test fails, not hangs.
class RefusedAppDevice final : public AppModeDevice {
 public:
  explicit RefusedAppDevice(frontend::Interruption &interruption) : interruption_(interruption) {}
  int32_t SearchAndOpen() override {
    if (++searches_ == 200000) interruption_.Raise(2);
    return -3;
  }
  SearchRefusal LastSearchRefusal() const override { return SearchRefusal::NoPermission; }
  DescriptorRead ReadDeviceDescriptor() override { return {}; }
  void SendRestartRequest() override {}
  void Release() override {}

 private:
  frontend::Interruption &interruption_;
  int searches_ = 0;
};

// Interrupts the run once the line has been printed: an interruption that came before
// the paint would end the run without it.
class InterruptAfterLine final : public std::stringbuf {
 public:
  InterruptAfterLine(frontend::Interruption &interruption, std::string line)
      : interruption_(interruption), line_(std::move(line)) {}

 protected:
  int sync() override {
    if (str().find(line_) != std::string::npos) interruption_.Raise(2);
    return 0;
  }

 private:
  frontend::Interruption &interruption_;
  const std::string line_;
};

TEST(ConsoleRun, DeviceThisUserMayNotOpenGetsTheUdevRuleLine) {
  frontend::Interruption interruption;
  RefusedAppDevice device(interruption);
  sim::SimulatedBus bus;
  const sim::SimulatedHidApi hid(bus);
  testing_support::YieldingSleeper sleeper;
  std::istringstream in;
  InterruptAfterLine printed(interruption, texts::kNoPermission);
  std::ostream out(&printed);
  const int code = RunConsole({device, hid, sleeper, ""}, {.interruption = &interruption}, in, out);
  EXPECT_NE(printed.str().find(texts::kNoPermission), std::string::npos) << printed.str();
  EXPECT_EQ(code, 130);
}

// The recovery run after a failed update, where the new firmware never starts:
// the search for the application after the flash has its limit although the
// first search, which has none, runs beside it.
TEST(ConsoleRun, DeviceThatStaysInItsBootloaderAfterARecoveryFlashEndsAtTheLimit) {
  tarnwick::testing::TempFolder temp("tarnwick-console");
  tools::CyacdOptions image;
  image.arrays = {tools::FlashArray{0, 0, 8}};
  image.appVersion = 0x0303;
  tools::WriteCyacd(image, temp.path() / "Lorvo.cyacd");
  sim::SimulatedSetup setup({.startInBootloader = true});
  sim::ArmSimulatedFault(setup.device, "exit");
  testing_support::YieldingSleeper sleeper;
  std::istringstream in;
  std::ostringstream out;
  ::testing::internal::CaptureStderr();
  // The report's recording ends with the wait that ran out, so that its replay does too.
  support::RunJournal journal;
  const int code = RunConsole({setup.appDevice, setup.hid, sleeper, (temp.path() / "").string()},
                              {.journal = &journal}, in, out);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, frontend::kExitStaysInBootloader) << out.str();
  // The console names itself as the program that goes on.
  EXPECT_EQ(LastLine(out.str()),
            "The device did not start its new firmware. Unplug the device, plug it in again and "
            "run tarnwick-console again: it will finish the update.");
  const std::vector<support::TrafficRecord> traffic = journal.Copy().traffic;
  ASSERT_FALSE(traffic.empty());
  EXPECT_EQ(traffic.back().dir, "wait");
  EXPECT_EQ(traffic.back().outcome, "timeout");
}

}  // namespace
}  // namespace tarnwick::console

namespace tarnwick::console {
namespace {

// The monitor's waits pass in virtual time, half a second each at most; the
// bootloader poll's pass none. The device is plugged in once arriveAt has passed.
class ArrivalSleeper final : public Sleeper {
 public:
  ArrivalSleeper(sim::SimulatedBus &bus, std::optional<std::chrono::milliseconds> arriveAt)
      : bus_(bus), arriveAt_(arriveAt) {}
  void Sleep(std::chrono::milliseconds) override { std::this_thread::yield(); }
  std::chrono::milliseconds WaitForDevices(DeviceWait kind, std::chrono::milliseconds,
                                           std::chrono::milliseconds atMost) override {
    std::this_thread::yield();
    if (kind != DeviceWait::ApplicationMode) return std::chrono::milliseconds(0);
    const auto step = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(500), atMost);
    const int64_t reached = now += step.count();
    if (arriveAt_ && reached >= arriveAt_->count() && bus_.Devices().empty()) {
      bus_.Add(sim::DemoDeviceConfig());
    }
    return step;
  }
  std::atomic<int64_t> now{0};  // milliseconds of virtual time

 private:
  sim::SimulatedBus &bus_;
  std::optional<std::chrono::milliseconds> arriveAt_;
};

// --wait 5: a device that comes after 2 s of virtual time is read and offered
// the update as without it; with none, the run ends at 5 s, having said how to
// stop the wait.
TEST(ConsoleRun, WaitLimitEndsOnlyARunThatFoundNoDevice) {
  const struct {
    const char *name;
    std::optional<std::chrono::milliseconds> arriveAt;
    int exitCode;
    const char *errStart;
  } cases[] = {
      {"Arrives", std::chrono::milliseconds(2000), frontend::kExitDeclined, ""},
      {"NeverArrives", std::nullopt, frontend::kExitNoDevice, "No device came within 5 s."},
  };
  tarnwick::testing::TempFolder temp("tarnwick-console");
  tools::CyacdOptions image;
  image.arrays = {tools::FlashArray{0, 0, 8}};
  image.appVersion = sim::demo::kOldVersion;
  tools::WriteCyacd(image, temp.path() / "Lorvo.cyacd");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimulatedBus bus;
    sim::SimulatedAppModeDevice appDevice(bus);
    const sim::SimulatedHidApi hid(bus);
    ArrivalSleeper sleeper(bus, c.arriveAt);
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunConsole({appDevice, hid, sleeper, (temp.path() / "").string()},
                                {.err = &err, .deviceWaitLimit = std::chrono::seconds(5)}, in, out);
    EXPECT_EQ(code, c.exitCode) << out.str() << err.str();
    EXPECT_EQ(err.str().rfind(c.errStart, 0), 0u) << err.str();
    if (!c.arriveAt) {
      EXPECT_GE(sleeper.now, 5000) << "not before its limit";
      EXPECT_EQ(out.str(), std::string(texts::kNoDevice) + " " + kStopHint + "\n");
    }
  }
}

}  // namespace
}  // namespace tarnwick::console
