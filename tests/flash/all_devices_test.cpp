/*
 * Checks how RunEach walks a list of devices and how its results become one exit code, a table and
 * a JSON line. A callback supplies each device's exit code, so no flashing takes place here. The
 * last test covers the argument list made for a single device.
 */
#include <tarnwick/flash/all_devices.h>

#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include <tarnwick/flash/exit_codes.h>

#include "flash_fixture.h"

namespace tarnwick::flash {
namespace {

std::vector<BootloaderEntry> Devices(int count) {
  std::vector<BootloaderEntry> devices;
  for (int i = 0; i < count; ++i) devices.push_back({"sim:" + std::to_string(i), 0x7C2E, 0x001A});
  return devices;
}

TEST(AllDevicesTest, RunEach_RunsEveryDeviceAfterAFailureAndReportsTheWorst) {
  // The worst code, 5, belongs to the middle device and the last one ends with 4, so neither
  // stopping at the first failure nor keeping the last code would pass.
  const std::map<std::string, int> codes{
      {"sim:0", kExitSuccess}, {"sim:1", kExitCommunication}, {"sim:2", kExitDeviceError}};
  std::vector<std::string> ran;
  const std::vector<DeviceRun> runs = RunEach(Devices(3), [&](const BootloaderEntry &d) {
    ran.push_back(d.path);
    return codes.at(d.path);
  });
  EXPECT_EQ(ran, (std::vector<std::string>{"sim:0", "sim:1", "sim:2"}));
  EXPECT_EQ(WorstOf(runs), kExitCommunication);

  std::ostringstream text;
  PrintSummary(text, runs);
  EXPECT_EQ(text.str(),
            "DEVICE                      USB ID     RESULT\n"
            "sim:0                       7c2e:001a  0 success\n"
            "sim:1                       7c2e:001a  5 communication failure\n"
            "sim:2                       7c2e:001a  4 device error\n");

  std::ostringstream json;
  PrintSummaryJson(json, runs);
  const nlohmann::json summary = JsonLines(json.str()).at(0);
  EXPECT_EQ(summary["event"], "summary");
  EXPECT_EQ(summary["exit_code"], kExitCommunication);
  EXPECT_EQ(summary["devices"][1]["exit_code"], kExitCommunication);
}

TEST(AllDevicesTest, RunEach_StopsAtAnInterruption) {
  int runCount = 0;
  const std::vector<DeviceRun> runs = RunEach(Devices(3), [&](const BootloaderEntry &) {
    ++runCount;
    // 130 is 128 plus SIGINT's number 2. Unlike the failures above it ends the walk, so the
    // callback runs once for three devices.
    return 130;
  });
  EXPECT_EQ(runCount, 1);
  EXPECT_EQ(WorstOf(runs), 130);
}

// An empty list must not pass for success.
TEST(AllDevicesTest, WorstOf_NoDevicesIsNoDevice) { EXPECT_EQ(WorstOf({}), kExitNoDevice); }

TEST(AllDevicesTest, ChildArguments_DropAllAndNameTheDevice) {
  // The --all argument goes, the others keep their order, and --path with the device comes last.
  EXPECT_EQ(ChildArguments({"tarnwick-flash", "--json", "program", "a.cyacd", "--all"}, "sim:3"),
            (std::vector<std::string>{"tarnwick-flash", "--json", "program", "a.cyacd", "--path",
                                      "sim:3"}));
}

}  // namespace
}  // namespace tarnwick::flash
