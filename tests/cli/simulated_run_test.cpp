// The console against a simulated device kept in a file: faults on request,
// and a second run that repairs whatever the first left behind.

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <tarnwick/sim/simulated_setup.h>
#include <tarnwick/tools/cyacd_writer.h>

#include <gtest/gtest.h>

#include "simulated_device_file.h"
#include "simulated_faults.h"
#include "simulated_run.h"
#include "temp_file.h"
#include "test_doubles.h"

namespace tarnwick::console {
namespace {

namespace fs = std::filesystem;

constexpr const char *kUpToDate = "Device with version 7.7.1 is up to date!";
constexpr const char *kFailed = "Firmware update failed: ";
constexpr const char *kNotStarted = "The device did not start its new firmware.";

tools::CyacdOptions Image() {
  tools::CyacdOptions image;
  image.arrays = {tools::FlashArray{0, 0, 8}};
  image.appVersion = sim::demo::kNewVersion;
  return image;
}

class SimulatedRunTest : public ::testing::Test {
 protected:
  int Run(const std::vector<std::string> &faults, std::string &output) {
    testing_support::YieldingSleeper sleeper;
    std::istringstream in;
    std::ostringstream out;
    ::testing::internal::CaptureStderr();
    const int code = RunSimulated({deviceFile_, faults, false}, sleeper,
                                  (temp_.path() / "").string(), {true, nullptr}, in, out);
    ::testing::internal::GetCapturedStderr();
    output = out.str();
    return code;
  }

  // The device as the file keeps it.
  bool FlashEqualsImage() const {
    const DeviceSnapshot saved = ReadDeviceFile(deviceFile_);
    for (const tools::ImageRow &row : tools::CyacdRows(Image())) {
      bool found = false;
      for (const FlashRow &kept : saved.flash) {
        if (kept.array == row.arrayId && kept.row == row.rowNum) found = kept.data == row.data;
      }
      if (!found) return false;
    }
    return true;
  }

  // Packets of a whole update, counted on a device of its own.
  uint64_t PacketsOfAnUpdate() {
    tools::WriteCyacd(Image(), firmware_);
    sim::SimulatedSetup setup;
    testing_support::YieldingSleeper sleeper;
    std::istringstream in;
    std::ostringstream out;
    ::testing::internal::CaptureStderr();
    RunConsole({setup.appDevice, setup.hid, sleeper, (temp_.path() / "").string()}, {true}, in,
               out);
    ::testing::internal::GetCapturedStderr();
    std::vector<uint8_t> commands;
    for (const sim::TrafficEntry &entry : setup.device.Traffic()) {
      if (entry.direction == sim::TrafficEntry::Direction::HostToDevice) {
        commands.push_back(entry.bytes.at(1));
      }
    }
    // The table below counts on these: Enter Bootloader first, Verify Checksum, Exit Bootloader.
    EXPECT_EQ(commands.size(), setup.device.PacketsReceived());
    EXPECT_EQ(commands.front(), 0x38);
    EXPECT_EQ(commands.end()[-2], 0x31);
    EXPECT_EQ(commands.back(), 0x3B);
    return setup.device.PacketsReceived();
  }

  tarnwick::testing::TempFolder temp_{"tarnwick-simrun"};
  const std::string deviceFile_ = (temp_.path() / "device.json").string();
  const fs::path firmware_ = temp_.path() / "Lorvo.cyacd";
};

TEST_F(SimulatedRunTest, FailedRunIsNeverUpToDateAndTheNextRunRepairsIt) {
  const uint64_t packets = PacketsOfAnUpdate();
  ASSERT_GT(packets, 6u);
  const auto goodFile = [this] { tools::WriteCyacd(Image(), firmware_); };
  const struct {
    const char *name;
    std::vector<std::string> faults;
    std::function<void()> firmware;
    const char *message = kFailed;
  } cases[] = {
      {"EnterBootloaderRefused", {"status=0x0A@1"}, goodFile},
      {"RowWriteFails", {"write@" + std::to_string(packets / 2)}, goodFile},
      {"RowReadFails", {"read@" + std::to_string(packets / 2)}, goodFile},
      {"RowAnswerGarbled", {"garble@" + std::to_string(packets / 2)}, goodFile},
      {"DeviceGoesSilent", {"silent@" + std::to_string(packets / 2)}, goodFile},
      {"VerifyChecksumRefused", {"status=0x0A@" + std::to_string(packets - 1)}, goodFile},
      {"ExitBootloaderLost", {"exit"}, goodFile, kNotStarted},
      {"FirmwareMissing", {}, [this] { fs::remove(firmware_); }},
      {"BadRowChecksum",
       {},
       [this] {
         tools::CyacdOptions image = Image();
         image.faults.badChecksumRow = 3;
         tools::WriteCyacd(image, firmware_);
       }},
      {"TrailingBlankLine",
       {},
       [this] {
         tools::WriteCyacd(Image(), firmware_);
         std::ofstream(firmware_, std::ios::app) << "\n";
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(deviceFile_);
    c.firmware();
    std::string output;
    EXPECT_EQ(Run(c.faults, output), kExitFailed) << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    EXPECT_EQ(output.find(kUpToDate), std::string::npos) << output;
    ASSERT_TRUE(fs::exists(deviceFile_));

    goodFile();
    std::string second;
    EXPECT_EQ(Run({}, second), kExitUpToDate) << second;
    EXPECT_NE(second.find(kUpToDate), std::string::npos) << second;
    EXPECT_TRUE(FlashEqualsImage());
  }
}

TEST(SimulatedDeviceFile, RoundTripKeepsModeVersionAndFlash) {
  tarnwick::testing::TempFolder temp{"tarnwick-devfile"};
  const std::string path = (temp.path() / "device.json").string();
  sim::SimulatedSetup first;
  const std::vector<uint8_t> row(sim::demo::kRowSize, 0xA5);
  first.device.SetRow(sim::demo::kArrayId, 7, row);
  const DeviceSnapshot taken = TakeSnapshot(first.device, sim::DemoDeviceConfig().arrays);
  EXPECT_TRUE(taken.inBootloader);  // row 7 no longer matches the application checksum
  WriteDeviceFile(path, taken);
  const DeviceSnapshot read = ReadDeviceFile(path);
  EXPECT_EQ(read, taken);

  sim::SimulatedSetup second(SetupOptionsFor(read));
  WriteFlash(second.device, read);
  EXPECT_EQ(second.device.CurrentMode(), sim::Mode::Bootloader);
  EXPECT_EQ(second.device.Row(sim::demo::kArrayId, 7), row);
  EXPECT_EQ(TakeSnapshot(second.device, sim::DemoDeviceConfig().arrays), taken);
}

TEST(SimulatedDeviceFile, BadFilesAndFaultsAreRefusedWithTheirReason) {
  tarnwick::testing::TempFolder temp{"tarnwick-devfile"};
  const std::string path = (temp.path() / "device.json").string();
  for (const char *text : {"{", R"({"mode": "sleeping", "version": 1})",
                           R"({"mode": "application", "version": 1,
                               "flash": [{"array": 0, "row": 1, "data": "abc"}]})"}) {
    std::ofstream(path) << text;
    EXPECT_THROW(ReadDeviceFile(path), std::runtime_error) << text;
  }
  sim::SimulatedDevice device;
  for (const char *fault : {"read", "read@0", "read@x", "status=0x100@2", "melt@3", "exit@1"}) {
    EXPECT_THROW(ArmSimulatedFault(device, fault), std::invalid_argument) << fault;
  }
  EXPECT_NO_THROW(ArmSimulatedFault(device, "status=0x0A@2"));
}

}  // namespace
}  // namespace tarnwick::console
