// SIGINT/SIGTERM on the console's run loop, raised from inside the run (no real signals).

#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include <tarnwick/console/console_run.h>
#include <tarnwick/frontend/interruption.h>
#include <tarnwick/sim/simulated_setup.h>
#include <tarnwick/tools/cyacd_writer.h>

#include <gtest/gtest.h>

#include "signal_at_write.h"
#include "temp_file.h"
#include "test_doubles.h"

namespace tarnwick::console {
namespace {

constexpr uint8_t kExitBootloaderCommand = 0x3B;

// Each test gets its own temporary folder holding one firmware image of version 0x0303, newer than
// the simulated device's 0x0302, so a run always has an update to install.
class ConsoleInterruptTest : public ::testing::Test {
 protected:
  ConsoleInterruptTest() {
    tools::CyacdOptions image;
    // With 32 rows the flash is long enough to be interrupted partway.
    image.arrays = {tools::FlashArray{0, 0, 32}};
    image.appVersion = 0x0303;
    tools::WriteCyacd(image, temp_.path() / "Lorvo.cyacd");
  }

  // Runs the console once and returns its exit code, with standard output in `output` and stderr
  // discarded. `hid` is passed apart from `setup` so that a test can wrap it; a null
  // `interruption` gives a run that no signal can stop.
  int Run(sim::SimulatedSetup &setup, const HidApi &hid, frontend::Interruption *interruption,
          std::string &output) {
    testing_support::YieldingSleeper sleeper;
    std::istringstream in;
    std::ostringstream out;
    ::testing::internal::CaptureStderr();
    // The update is accepted in advance (`true`), so the empty input stream never has to answer
    // the question.
    const int code = RunConsole({setup.appDevice, hid, sleeper, (temp_.path() / "").string()},
                                {true, interruption}, in, out);
    ::testing::internal::GetCapturedStderr();
    output = out.str();
    return code;
  }

  // Walks the whole recording, so the last host packet of two or more bytes wins; 0 means there
  // was none.
  static uint8_t LastCommandSent(const sim::SimulatedSetup &setup) {
    uint8_t command = 0;
    for (const sim::TrafficEntry &entry : setup.device.Traffic()) {
      if (entry.direction == sim::TrafficEntry::Direction::HostToDevice && entry.bytes.size() > 1) {
        command = entry.bytes[1];
      }
    }
    return command;
  }

  tarnwick::testing::TempFolder temp_{"tarnwick-interrupt"};
};

TEST_F(ConsoleInterruptTest, SignalDuringFlashAbortsCleanlyAndTheNextRunFinishes) {
  const struct {
    int signalNumber;
    // 128 plus the signal number: SIGINT is 2, giving 130, and SIGTERM is 15, giving 143.
    int exitCode;
  } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.signalNumber);
    sim::SimulatedSetup setup;
    // Made anew for each case, because an Interruption keeps its first signal and refuses later
    // ones.
    frontend::Interruption interruption;
    const testing_support::SignalAtWrite hid(setup.hid, interruption, c.signalNumber, 10);
    std::string output;
    EXPECT_EQ(Run(setup, hid, &interruption, output), c.exitCode) << output;
    // A line of its own (the progress line is ended first), and the last one: how far the
    // flash got, where the device is and what finishes the update.
    const size_t line = output.rfind("\nThe update was interrupted after ");
    ASSERT_NE(line, std::string::npos) << output;
    EXPECT_NE(
        output.find(" rows. The device waits in its bootloader with part of the firmware. Run "
                    "tarnwick-console again: it finishes the update.\n",
                    line),
        std::string::npos)
        << output;
    // The search starts past the message's leading newline, so the next newline must be the
    // output's final character.
    EXPECT_EQ(output.find('\n', line + 1), output.size() - 1) << output;
    EXPECT_EQ(LastCommandSent(setup), kExitBootloaderCommand);
    // An empty version passes too; only a device already reporting the new firmware fails.
    EXPECT_NE(setup.device.ApplicationVersion(), std::optional<uint16_t>(0x0303));

    std::string second;
    // Same setup, so this run starts from the partly written device; the unwrapped HID raises no
    // signal.
    EXPECT_EQ(Run(setup, setup.hid, nullptr, second), kExitUpToDate) << second;
    EXPECT_TRUE(setup.device.ApplicationValid());
    EXPECT_EQ(setup.device.ApplicationVersion(), 0x0303);
  }
}

TEST_F(ConsoleInterruptTest, SignalBeforeAnyFlashStopsTheRunAndLeavesTheDeviceAlone) {
  sim::SimulatedSetup setup;
  frontend::Interruption interruption;
  interruption.Raise(SIGTERM);  // arrives before the run has begun
  std::string output;
  EXPECT_EQ(Run(setup, setup.hid, &interruption, output), 143) << output;
  EXPECT_EQ(output.substr(output.size() - std::string(kInterrupted).size() - 1),
            std::string(kInterrupted) + "\n");
  EXPECT_EQ(setup.device.CurrentMode(), sim::Mode::Application);
  EXPECT_EQ(setup.device.ApplicationVersion(), 0x0302);
}

TEST(Interruption, SecondSignalIsRefusedAndALateListenerIsToldAtOnce) {
  frontend::Interruption interruption;
  EXPECT_TRUE(interruption.Raise(SIGINT));
  int told = 0;
  // The signal is already raised, so registering the listener must call it immediately, taking
  // `told` from 0 to 1.
  interruption.SetListener([&told] { ++told; });
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(interruption.Raise(SIGTERM));
  // The refused SIGTERM must not replace the stored signal, which decides the exit code.
  EXPECT_EQ(interruption.signalNumber(), SIGINT);
  EXPECT_EQ(frontend::ExitCodeForSignal(SIGTERM), 143);
}

}  // namespace
}  // namespace tarnwick::console
