// --check over the simulated device: each answer, and that the device is
// neither restarted nor sent a packet.

#include <tarnwick/console/update_check.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include <tarnwick/sim/simulated_setup.h>
#include <tarnwick/updater/texts.h>

#include <gtest/gtest.h>

#include "test_doubles.h"

namespace tarnwick::console {
namespace {

// One state of the bus and the answer expected for it; when present is false, inBootloader and
// version are not read.
struct CheckCase {
  const char *name;
  bool present;
  bool inBootloader;
  uint16_t version;
  int exitCode;
  const char *status;
  bool named;           // the message starts with the model's name
  const char *message;  // its start, after the name
};
// GoogleTest finds this by its name and argument types and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const CheckCase &c, std::ostream *out) { *out << c.name; }

class UpdateCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(UpdateCheckTest, SaysWhetherAnUpdateIsDueWithoutTouchingTheDevice) {
  const CheckCase &c = GetParam();
  sim::SimulatedBus bus;
  sim::SimulatedDevice *device = nullptr;
  // The pointer stays null when no device is plugged in, and the packet count at the end is then
  // skipped.
  if (c.present) device = &bus.Add(sim::DemoDeviceConfig({c.inBootloader, c.version}));
  sim::SimulatedAppModeDevice apps(bus);
  const sim::SimulatedHidApi hid(bus);
  testing_support::YieldingSleeper sleeper;
  const std::string start = (c.named ? std::string(sim::demo::kModel.name) : "") + c.message;
  // Both forms are asked of the same bus, so the second also shows that the first check changed
  // nothing that alters the answer.
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunCheck(apps, hid, sleeper, {.json = json}, out, err), c.exitCode);
    if (json) {
      EXPECT_EQ(err.str(), "");
      const nlohmann::json line = nlohmann::json::parse(out.str());
      EXPECT_EQ(line["status"], c.status);
      EXPECT_EQ(line["exit_code"], c.exitCode);
      // rfind from position 0 matches only at the start, so the rest of the message may change
      // without failing the test.
      EXPECT_EQ(line["message"].get<std::string>().rfind(start, 0), 0u) << line;
    } else {
      // In plain text the missing device is reported on the error stream and the other answers on
      // the output; JSON goes to the output in every case.
      const std::string &said = (c.exitCode == frontend::kExitNoDevice ? err : out).str();
      EXPECT_EQ(said.rfind(start, 0), 0u) << said;
    }
  }
  EXPECT_EQ(apps.restartRequestsSent(), 0u);
  if (device != nullptr) {
    EXPECT_EQ(device->PacketsReceived(), 0u);
  }
  EXPECT_EQ(sleeper.sleeps, 0) << "without --wait it looks once";
}

// The last argument names each test after its case, so names must be unique and hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateCheckTest,
    ::testing::Values(
        CheckCase{"UpToDate", true, false, sim::demo::kNewVersion, frontend::kExitSuccess,
                  "up_to_date", false, "Device with version 7.7.1 is up to date!"},
        CheckCase{"Outdated", true, false, sim::demo::kOldVersion, kExitUpdateAvailable,
                  "update_available", true, ": firmware 7.7.0 is not current"},
        CheckCase{"InBootloader", true, true, sim::demo::kOldVersion, kExitUpdateAvailable,
                  "update_available", true, " waits in its bootloader"},
        CheckCase{"NoDevice", false, false, 0, frontend::kExitNoDevice, "no_device", false,
                  "No device is plugged in."}),
    [](const auto &test) { return std::string(test.param.name); });

// With --wait a device that comes within the limit is checked; the limit is
// virtual time, each wait passing what it may.
TEST(UpdateCheckWaitTest, WaitsForTheFirstDeviceUpToItsLimit) {
  // Two checks share one bus and one limit of 5 seconds: the first finds nothing and uses up the
  // limit, the second meets a device after 2 seconds.
  sim::SimulatedBus bus;
  sim::SimulatedAppModeDevice apps(bus);
  const sim::SimulatedHidApi hid(bus);
  struct Arrival final : Sleeper {
    explicit Arrival(sim::SimulatedBus &b) : bus(b) {}
    void Sleep(std::chrono::milliseconds) override {}
    std::chrono::milliseconds WaitForDevices(DeviceWait, std::chrono::milliseconds period,
                                             std::chrono::milliseconds atMost) override {
      // Time passes only here and only as a sum, so the test takes no real seconds. The smaller
      // value keeps the last wait within the limit.
      waited += std::min(period, atMost);
      // The empty bus is part of the condition so that later waits do not plug in a second device.
      if (arrives && waited >= std::chrono::seconds(2) && bus.Devices().empty()) {
        bus.Add(sim::DemoDeviceConfig());
      }
      return std::min(period, atMost);
    }
    sim::SimulatedBus &bus;
    bool arrives = false;
    std::chrono::milliseconds waited{0};
  } sleeper(bus);
  std::ostringstream out;
  std::ostringstream err;
  const CheckOptions options{.wait = std::chrono::seconds(5)};
  EXPECT_EQ(RunCheck(apps, hid, sleeper, options, out, err), frontend::kExitNoDevice);
  // Exactly 5 seconds: the check neither gives up early nor waits past its limit.
  EXPECT_EQ(sleeper.waited, std::chrono::seconds(5));
  sleeper.arrives = true;
  // The 5 seconds of the first check would otherwise bring the device at the very first wait.
  sleeper.waited = {};
  EXPECT_EQ(RunCheck(apps, hid, sleeper, options, out, err), kExitUpdateAvailable);
  // The check ends with the wait that brought the device and does not sit out the remaining 3
  // seconds.
  EXPECT_EQ(sleeper.waited, std::chrono::seconds(2));
}

}  // namespace
}  // namespace tarnwick::console
