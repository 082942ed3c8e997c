#include <tarnwick/flash/all_devices.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include <tarnwick/flash/command.h>
#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/flash/image_info.h>
#include <tarnwick/frontend/simulated_session.h>
#include <tarnwick/sim/simulated_device_file.h>

#include <tarnwick/flash/device_board.h>

#include "flash_fixture.h"
#include "signal_at_write.h"

namespace tarnwick::flash {
namespace {

std::vector<BootloaderEntry> Devices(int count) {
  std::vector<BootloaderEntry> devices;
  for (int i = 0; i < count; ++i) {
    const std::string port = "sim:" + std::to_string(i);
    devices.push_back({port, 0x7C2E, 0x001A, port});
  }
  return devices;
}

TEST(AllDevicesTest, RunSideBySide_RunsEveryDeviceWhateverTheOthersGive) {
  const std::map<std::string, int> codes{
      {"sim:0", kExitSuccess}, {"sim:1", kExitCommunication}, {"sim:2", kExitDeviceError}};
  const std::vector<DeviceRun> runs =
      RunSideBySide(Devices(3), [&](size_t, const BootloaderEntry &d) { return codes.at(d.path); });
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[2].exitCode, kExitDeviceError);
  EXPECT_EQ(WorstOf(runs), kExitCommunication);

  std::ostringstream text;
  PrintSummary(text, runs);
  EXPECT_EQ(text.str(),
            "PORT                        USB ID     RESULT\n"
            "sim:0                       7c2e:001a  0 success\n"
            "sim:1                       7c2e:001a  5 communication failure\n"
            "sim:2                       7c2e:001a  4 device error\n");

  std::ostringstream json;
  PrintSummaryJson(json, runs);
  const nlohmann::json summary = JsonLines(json.str()).at(0);
  EXPECT_EQ(summary["event"], "summary");
  EXPECT_EQ(summary["exit_code"], kExitCommunication);
  EXPECT_EQ(summary["devices"][1]["exit_code"], kExitCommunication);
  EXPECT_EQ(summary["devices"][1]["port"], "sim:1");
}

TEST(AllDevicesTest, WorstOf_NoDevicesIsNoDeviceAndAnInterruptionComesFirst) {
  EXPECT_EQ(WorstOf({}), kExitNoDevice);
  std::vector<DeviceRun> runs{{Devices(1)[0], kExitStaysInBootloader}, {Devices(1)[0], 130}};
  EXPECT_EQ(WorstOf(runs), 130);
}

// tarnwick-flash's core over several simulated devices kept in files, as the
// program runs it; the files show what each device holds afterwards.
class SimulatedBusTest : public ::testing::Test {
 protected:
  SimulatedBusTest() {
    image_ = (temp_.path() / "image.cyacd").string();
    tools::WriteCyacd(DemoImage(), image_);
    command_.subcommand = Subcommand::Flash;
    command_.request.file = image_;
    command_.json = true;
    command_.simulation.deviceFile = DeviceFile(0);
  }

  std::string DeviceFile(size_t index) const {
    return frontend::SimulatedSession::DeviceFileOf((temp_.path() / "device.json").string(), index);
  }

  void StartInBootloader(size_t index) {
    sim::WriteDeviceFile(DeviceFile(index), {true, sim::demo::kOldVersion, {}});
  }

  int Run() {
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunCommand(command_, sleeper_, out, err, nullptr);
    events_ = JsonLines(out.str());
    return code;
  }

  // Whether the device holds the image and runs it.
  bool Programmed(size_t index) const {
    const sim::DeviceSnapshot device = sim::ReadDeviceFile(DeviceFile(index));
    for (const tools::ImageRow &row : tools::CyacdRows(DemoImage())) {
      const auto held = std::ranges::find_if(device.flash, [&](const sim::FlashRow &r) {
        return r.array == row.arrayId && r.row == row.rowNum;
      });
      if (held == device.flash.end() || held->data != row.data) return false;
    }
    return !device.inBootloader && device.version == sim::demo::kNewVersion;
  }

  std::vector<nlohmann::json> Events(const std::string &kind) const {
    std::vector<nlohmann::json> found;
    for (const nlohmann::json &event : events_) {
      if (event["event"] == kind) found.push_back(event);
    }
    return found;
  }

  testing::TempFolder temp_;
  std::string image_;
  Command command_;
  testing_support::YieldingSleeper sleeper_;
  std::vector<nlohmann::json> events_;
};

TEST_F(SimulatedBusTest, RestartAll_ProgramsEveryDeviceAndOneFailureLeavesTheOthers) {
  command_.all = true;
  command_.request.restart = true;
  command_.simulation.count = 4;
  command_.simulation.faults = {"read@5:sim:2"};
  EXPECT_EQ(Run(), kExitCommunication);
  for (size_t i : {0u, 1u, 3u}) EXPECT_TRUE(Programmed(i)) << "sim:" << i;
  EXPECT_FALSE(Programmed(2));

  std::map<std::string, int> results;
  for (const nlohmann::json &result : Events("result"))
    results[result["port"]] = result["exit_code"];
  EXPECT_EQ(results, (std::map<std::string, int>{{"sim:0", kExitSuccess},
                                                 {"sim:1", kExitSuccess},
                                                 {"sim:2", kExitCommunication},
                                                 {"sim:3", kExitSuccess}}));
  for (const nlohmann::json &event : events_) {
    EXPECT_TRUE(event.contains("port") || event["event"] == "summary") << event;
  }
  ASSERT_EQ(events_.back()["event"], "summary");
  EXPECT_EQ(events_.back()["devices"].size(), 4u);
}

TEST_F(SimulatedBusTest, RestartAtAPort_ProgramsThatDeviceAloneWhileAnotherWaitsInItsBootloader) {
  command_.request.restart = true;
  command_.request.selector.port = "sim:3";
  command_.simulation.count = 4;
  StartInBootloader(1);
  EXPECT_EQ(Run(), kExitSuccess);
  EXPECT_TRUE(Programmed(3));
  for (size_t i : {0u, 1u, 2u}) EXPECT_FALSE(Programmed(i)) << "sim:" << i;
  EXPECT_TRUE(sim::ReadDeviceFile(DeviceFile(1)).inBootloader);
  EXPECT_EQ(Events("start").at(0)["port"], "sim:3");
}

TEST_F(SimulatedBusTest, All_RunsTheDevicesInBootloaderModeOnlyWithoutRestart) {
  command_.all = true;
  command_.simulation.count = 3;
  StartInBootloader(0);
  StartInBootloader(2);
  EXPECT_EQ(Run(), kExitSuccess);
  EXPECT_TRUE(Programmed(0));
  EXPECT_FALSE(Programmed(1));
  EXPECT_TRUE(Programmed(2));
  EXPECT_EQ(Events("result").size(), 2u);
}

TEST_F(SimulatedBusTest, All_OfABadFileTouchesNoDeviceAndSaysSoOnce) {
  command_.all = true;
  command_.request.restart = true;
  command_.simulation.count = 2;
  command_.request.file = (temp_.path() / "missing.cyacd").string();
  EXPECT_EQ(Run(), kExitBadFile);
  EXPECT_EQ(Events("result").size(), 1u);
  EXPECT_FALSE(sim::ReadDeviceFile(DeviceFile(1)).inBootloader);
}

TEST(AllDevicesInterruptionTest, EndsEveryRunThroughItsOwnContextWithAResultEach) {
  sim::SimulatedBus bus;
  for (int i = 0; i < 4; ++i) bus.Add(sim::DemoDeviceConfig({true, sim::demo::kOldVersion}));
  testing::TempFolder temp;
  FlashRequest request;
  request.file = (temp.path() / "image.cyacd").string();
  tools::WriteCyacd(DemoImage(), request.file);
  cybtldr::Failure failure;
  request.image = ReadImageFile(request.file, &failure);
  sim::SimulatedAppModeDevice appDevice(bus);
  const sim::SimulatedHidApi simulated(bus);
  frontend::Interruption interruption;
  const testing_support::SignalAtWrite hid(simulated, interruption, SIGINT, 20);
  testing_support::YieldingSleeper sleeper;
  const FlashPlatform platform{appDevice, hid, sleeper};

  std::ostringstream out;
  std::mutex lock;
  const std::vector<BootloaderEntry> devices = SelectDevices(platform, request);
  ASSERT_EQ(devices.size(), 4u);
  std::vector<std::unique_ptr<Reporter>> reporters;
  for (const BootloaderEntry &device : devices) {
    reporters.push_back(std::make_unique<JsonReporter>(out, lock, device.port));
  }
  ::testing::internal::CaptureStderr();
  const std::vector<DeviceRun> runs =
      RunSideBySide(devices, [&](size_t i, const BootloaderEntry &device) {
        return RunFlash(platform, RequestFor(request, device), *reporters[i], &interruption);
      });
  ::testing::internal::GetCapturedStderr();
  PrintSummaryJson(out, runs);

  EXPECT_EQ(WorstOf(runs), 130);
  for (const DeviceRun &run : runs) EXPECT_EQ(run.exitCode, 130) << run.device.port;
  std::map<std::string, int> results;
  const std::vector<nlohmann::json> lines = JsonLines(out.str());  // each line whole JSON
  for (const nlohmann::json &line : lines) {
    if (line["event"] == "result") ++results[line["port"]];
  }
  EXPECT_EQ(results,
            (std::map<std::string, int>{{"sim:0", 1}, {"sim:1", 1}, {"sim:2", 1}, {"sim:3", 1}}));
  EXPECT_EQ(lines.back()["event"], "summary");
}

// The board moves the cursor up by the lines the terminal wrapped its rows
// into: one too few leaves a piece of a row behind, one too many eats the line above.
TEST(DeviceBoardTest, WrappedCountsTheLinesATerminalMakes) {
  const std::string eighty(80, 'x');
  const std::string accents = "sim:0  " + std::string(72, 'a') + "\xC3\xA9";  // é: 1 column
  struct Case {
    std::string text;
    int columns;
    size_t lines;
  };
  const Case cases[] = {
      {"", 80, 1},      {eighty, 80, 1},        {eighty + "x", 80, 2}, {eighty + eighty, 80, 2},
      {accents, 80, 1}, {accents + "b", 80, 2}, {eighty, 0, 1}};
  for (const Case &c : cases) {
    const std::vector<std::string> lines = DeviceBoard::Wrapped(c.text, c.columns);
    EXPECT_EQ(lines.size(), c.lines) << c.text.size() << " bytes at " << c.columns;
    std::string joined;
    for (const std::string &line : lines) joined += line;
    EXPECT_EQ(joined, c.text);
  }
}

}  // namespace
}  // namespace tarnwick::flash
