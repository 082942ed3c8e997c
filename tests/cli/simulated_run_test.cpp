// The console against a simulated device kept in a file: faults on request,
// and a second run that repairs whatever the first left behind.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <tarnwick/console/simulated_run.h>
#include <tarnwick/sim/simulated_device_file.h>
#include <tarnwick/sim/simulated_setup.h>
#include <tarnwick/tools/cyacd_writer.h>

#include <gtest/gtest.h>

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
    StreamAnswerInput answers(in);
    std::ostringstream out;
    ::testing::internal::CaptureStderr();
    const int code = RunSimulated({deviceFile_, faults, false}, sleeper,
                                  (temp_.path() / "").string(), {true, nullptr}, answers, out);
    ::testing::internal::GetCapturedStderr();
    output = out.str();
    return code;
  }

  // The device as the file keeps it.
  bool FlashEqualsImage() const {
    const sim::DeviceSnapshot saved = sim::ReadDeviceFile(deviceFile_);
    for (const tools::ImageRow &row : tools::CyacdRows(Image())) {
      bool found = false;
      for (const sim::FlashRow &kept : saved.flash) {
        if (kept.array == row.arrayId && kept.row == row.rowNum) found = kept.data == row.data;
      }
      if (!found) return false;
    }
    return true;
  }

  // The command code of each packet of a whole update, on a device of its own.
  std::vector<uint8_t> CommandsOfAnUpdate() {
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
    return commands;
  }

  // The device as the file keeps it was never restarted or written.
  bool DeviceUntouched() const {
    const sim::DeviceSnapshot saved = sim::ReadDeviceFile(deviceFile_);
    return !saved.inBootloader && saved.version == sim::demo::kOldVersion;
  }

  void WriteGoodFile() const { tools::WriteCyacd(Image(), firmware_); }

  // A run with these faults and this firmware file fails with `message` and never says the device
  // is up to date; a second run with a good file on the same device repairs it.
  void ExpectFailureThenRepair(const std::vector<std::string> &faults,
                               const std::function<void()> &firmware, int exitCode,
                               const std::string &message, bool untouched) {
    fs::remove(deviceFile_);
    fs::remove(firmware_);
    firmware();
    std::string output;
    EXPECT_EQ(Run(faults, output), exitCode) << output;
    EXPECT_NE(output.find(message), std::string::npos) << output;
    EXPECT_EQ(output.find(kUpToDate), std::string::npos) << output;
    ASSERT_TRUE(fs::exists(deviceFile_));
    if (untouched) {
      EXPECT_TRUE(DeviceUntouched());
    }

    fs::remove(firmware_);
    WriteGoodFile();
    std::string second;
    EXPECT_EQ(Run({}, second), kExitUpToDate) << second;
    EXPECT_NE(second.find(kUpToDate), std::string::npos) << second;
    EXPECT_TRUE(FlashEqualsImage());
  }

  tarnwick::testing::TempFolder temp_{"tarnwick-simrun"};
  const std::string deviceFile_ = (temp_.path() / "device.json").string();
  const fs::path firmware_ = temp_.path() / "Lorvo.cyacd";
};

// Files are checked whole before the device is restarted: a bad one leaves it untouched.
TEST_F(SimulatedRunTest, FailedRunIsNeverUpToDateAndTheNextRunRepairsIt) {
  const std::vector<uint8_t> commands = CommandsOfAnUpdate();
  const uint64_t packets = commands.size();
  ASSERT_GT(packets, 6u);
  // Packet numbers of a command's first and last packet, counted from 1.
  const auto first = [&commands](uint8_t command) {
    return std::to_string(std::find(commands.begin(), commands.end(), command) - commands.begin() +
                          1);
  };
  const auto last = [&commands](uint8_t command) {
    return std::to_string(commands.rend() - std::find(commands.rbegin(), commands.rend(), command));
  };
  const auto goodFile = [this] { WriteGoodFile(); };
  const std::string text = tools::CyacdText(Image());
  // The file's text up to where line `line` (from 1) starts.
  const auto linesBefore = [&text](int line) {
    size_t at = 0;
    for (int i = 1; i < line; ++i) at = text.find('\n', at) + 1;
    return at;
  };
  const auto writeText = [this](const std::string &content) {
    std::ofstream(firmware_, std::ios::binary | std::ios::trunc) << content;
  };
  const std::string path = firmware_.string();
  const std::string file = kFailed + path;
  const struct {
    const char *name;
    std::vector<std::string> faults;
    std::function<void()> firmware;
    int exitCode;
    std::string message = kFailed;
    bool untouched = false;  // a file refused before the device is restarted
  } cases[] = {
      {"EnterBootloaderRefused", {"status=0x0A@1"}, goodFile, frontend::kExitDeviceError},
      {"GetFlashSizeRefused", {"status=0x0A@" + first(0x32)}, goodFile, frontend::kExitDeviceError},
      {"FirstRowSendDataWriteFails",
       {"write@" + first(0x37)},
       goodFile,
       frontend::kExitCommunication},
      {"FirstRowProgramRowReadFails",
       {"read@" + first(0x39)},
       goodFile,
       frontend::kExitCommunication},
      {"FirstRowVerifyRowGarbled", {"garble@" + first(0x3A)}, goodFile, frontend::kExitDeviceError},
      {"LastRowProgramRowRefused",
       {"status=0x0A@" + last(0x39)},
       goodFile,
       frontend::kExitDeviceError},
      {"LastRowVerifyRowSilent", {"silent@" + last(0x3A)}, goodFile, frontend::kExitCommunication},
      {"RowWriteFails",
       {"write@" + std::to_string(packets / 2)},
       goodFile,
       frontend::kExitCommunication},
      {"RowReadFails",
       {"read@" + std::to_string(packets / 2)},
       goodFile,
       frontend::kExitCommunication},
      {"RowAnswerGarbled",
       {"garble@" + std::to_string(packets / 2)},
       goodFile,
       frontend::kExitDeviceError},
      {"DeviceGoesSilent",
       {"silent@" + std::to_string(packets / 2)},
       goodFile,
       frontend::kExitCommunication},
      // Exit Bootloader lost too: with every row written the device would otherwise start the
      // new firmware, and a pass that reads its version first turns the line up to date.
      {"VerifyChecksumRefused",
       {"status=0x0A@" + std::to_string(packets - 1), "exit"},
       goodFile,
       frontend::kExitDeviceError},
      {"ExitBootloaderLost", {"exit"}, goodFile, frontend::kExitStaysInBootloader, kNotStarted},
      // Named with every folder searched, the program's own first.
      {"FirmwareMissing",
       {},
       [this] { fs::remove(firmware_); },
       frontend::kExitBadFile,
       "Could not open file: " + firmware_.filename().string() + ", which is in none of " +
           temp_.withSeparator(),
       true},
#ifndef _WIN32
      // Windows has no mode bits that forbid reading, and a folder in the file's place cannot be
      // removed by the next case under Wine.
      {"FirmwareUnreadable",
       {},
       [&] {
         // Root reads any file: a folder in its place cannot be read either.
         if (::geteuid() == 0) {
           fs::create_directory(firmware_);
         } else {
           goodFile();
           fs::permissions(firmware_, fs::perms::none);
         }
       },
       frontend::kExitBadFile,
       path,
       true},
#endif
      {"TruncatedMidRow",
       {},
       [&] { writeText(text.substr(0, linesBefore(5) + 40)); },
       frontend::kExitBadFile,
       file + " line 5: ",
       true},
      {"StrayNonHexCharacter",
       {},
       [&] {
         std::string stray = text;
         stray[linesBefore(3) + 20] = 'g';
         writeText(stray);
       },
       frontend::kExitBadFile,
       file + " line 3: a row line holds a character that is not a hexadecimal digit",
       true},
      {"HeaderOnly",
       {},
       [&] { writeText(text.substr(0, linesBefore(2))); },
       frontend::kExitBadFile,
       file + " line 1: the file holds a header and no rows",
       true},
      {"BadRowChecksum",
       {},
       [this] {
         tools::CyacdOptions image = Image();
         image.faults.badChecksumRow = 3;
         tools::WriteCyacd(image, firmware_);
       },
       frontend::kExitBadFile,
       file + " line 5: the row's checksum does not match its bytes",
       true},
      {"TrailingBlankLine",
       {},
       [&] {
         goodFile();
         std::ofstream(firmware_, std::ios::app) << "\n";
       },
       frontend::kExitBadFile,
       file + " line 10: the line is blank",
       true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ExpectFailureThenRepair(c.faults, c.firmware, c.exitCode, c.message, c.untouched);
  }
}

// Every fault kind at every step of an update: each first run fails and says so, each second run
// repairs the device.
TEST_F(SimulatedRunTest, EveryFaultKindAtEveryStepFailsThenTheNextRunRepairs) {
  const std::vector<uint8_t> commands = CommandsOfAnUpdate();
  const auto first = [&commands](uint8_t command) {
    return static_cast<uint64_t>(std::find(commands.begin(), commands.end(), command) -
                                 commands.begin() + 1);
  };
  const auto last = [&commands](uint8_t command) {
    return static_cast<uint64_t>(commands.rend() -
                                 std::find(commands.rbegin(), commands.rend(), command));
  };
  const uint64_t packets = commands.size();
  const struct {
    const char *name;
    uint64_t packet;
  } steps[] = {
      {"EnterBootloader", 1},
      {"GetFlashSize", first(0x32)},
      {"FirstRowSendData", first(0x37)},
      {"FirstRowProgramRow", first(0x39)},
      {"FirstRowVerifyRow", first(0x3A)},
      {"MiddleRow", packets / 2},
      {"LastRowProgramRow", last(0x39)},
      {"LastRowVerifyRow", last(0x3A)},
      {"VerifyChecksum", packets - 1},
  };
  const auto goodFile = [this] { WriteGoodFile(); };
  for (const auto &step : steps) {
    // A failed read or write, or no answer, is the link; a garbled answer or an error status the
    // device.
    for (const auto &[kind, exitCode] : {std::pair{"read", frontend::kExitCommunication},
                                         std::pair{"write", frontend::kExitCommunication},
                                         std::pair{"garble", frontend::kExitDeviceError},
                                         std::pair{"silent", frontend::kExitCommunication},
                                         std::pair{"status=0x0A", frontend::kExitDeviceError}}) {
      SCOPED_TRACE(std::string(step.name) + " " + kind);
      std::vector<std::string> faults = {kind + ("@" + std::to_string(step.packet))};
      // With every row written, Exit Bootloader would start the new firmware, and a pass that
      // reads its version before the failure is published shows it current: lose it as well.
      if (step.packet == packets - 1) faults.push_back("exit");
      ExpectFailureThenRepair(faults, goodFile, exitCode, kFailed, false);
    }
  }
  // Exit Bootloader has no answer: a write that fails or a packet the device drops leaves it in
  // its bootloader.
  for (const std::string &fault : {"write@" + std::to_string(packets), std::string("exit")}) {
    SCOPED_TRACE("ExitBootloader " + fault);
    ExpectFailureThenRepair({fault}, goodFile, frontend::kExitStaysInBootloader, kNotStarted,
                            false);
  }
}

}  // namespace
}  // namespace tarnwick::console
