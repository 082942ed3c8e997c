// The simulated device kept in its file between runs, and the faults armed on it.

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <tarnwick/sim/simulated_device_file.h>
#include <tarnwick/sim/simulated_faults.h>
#include <tarnwick/sim/simulated_setup.h>

#include <gtest/gtest.h>

#include "temp_file.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tarnwick::sim {
namespace {

// Two trips are checked: snapshot to file and back, then snapshot to a fresh device and back. The
// second catches state that the file keeps but that restoring it would lose.
TEST(SimulatedDeviceFile, RoundTripKeepsModeVersionAndFlash) {
  tarnwick::testing::TempFolder temp{"tarnwick-devfile"};
  const std::string path = (temp.path() / "device.json").string();
  SimulatedSetup first;
  const std::vector<uint8_t> row(demo::kRowSize, 0xA5);
  first.device.SetRow(demo::kArrayId, 7, row);
  const DeviceSnapshot taken = TakeSnapshot(first.device, DemoDeviceConfig().arrays);
  EXPECT_TRUE(taken.inBootloader);  // row 7 no longer matches the application checksum
  WriteDeviceFile(path, taken);
  const DeviceSnapshot read = ReadDeviceFile(path);
  EXPECT_EQ(read, taken);

  // The options only build the device; the saved rows go in with the separate WriteFlash call,
  // which therefore has to come before the mode and the rows are compared.
  SimulatedSetup second(SetupOptionsFor(read));
  WriteFlash(second.device, read);
  EXPECT_EQ(second.device.CurrentMode(), Mode::Bootloader);
  EXPECT_EQ(second.device.Row(demo::kArrayId, 7), row);
  EXPECT_EQ(TakeSnapshot(second.device, DemoDeviceConfig().arrays), taken);
}

// Returns the message of the error, or an empty string when the text is accepted, so a bad file
// that slips through fails the comparison with its expected message. An exception of another type
// is not caught here and fails the test.
std::string FileProblem(const std::string &text) {
  try {
    ParseDeviceFile(text, "dev.json");
  } catch (const std::runtime_error &error) {
    return error.what();
  }
  return "";
}

// The flash rows in these files may be shorter than a real row. "a5" is kept as a single byte, and
// a row with empty data stays in the list with no bytes instead of being dropped.
TEST(SimulatedDeviceFile, FilesOfEarlierVersionsStillLoad) {
  const DeviceSnapshot plain =
      ParseDeviceFile(R"({"mode": "application", "version": 770, "flash": []})", "dev.json");
  EXPECT_EQ(plain, (DeviceSnapshot{false, 770, {}}));
  const DeviceSnapshot rows = ParseDeviceFile(
      R"({"mode": "bootloader", "version": 0, "flash": [
           {"array": 0, "row": 0, "data": "a5"}, {"array": 0, "row": 255, "data": ""}]})",
      "dev.json");
  EXPECT_EQ(rows, (DeviceSnapshot{true, 0, {{0, 0, {0xA5}}, {0, 255, {}}}}));
  // The text written for these short rows has to parse back to an equal snapshot.
  EXPECT_EQ(ParseDeviceFile(DeviceFileText(rows), "again.json"), rows);
}

// The prefixes app and row leave their JSON open, so each case adds its bad value and the closing
// brackets. The whole message is compared, which fixes the key, the allowed range and the way the
// refused value is printed.
TEST(SimulatedDeviceFile, BadValuesAreRefusedNamingTheKeyAndRange) {
  const std::string version = R"("version" must be an integer from 0 to 65535, not )";
  const std::string mode = R"("mode" must be "application" or "bootloader", not )";
  const std::string app = R"({"mode": "application", )";
  const std::string row = app + R"("version": 770, "flash": [)";
  // Values that a careless conversion would accept are refused: 66307 is 65536 + 771 and would
  // wrap to version 771 in 16 bits, and 26.9 would be cut to 26. Items are numbered from 1, so the
  // bad second row is "item 2". The overlong row has 2 * (128 + 1) = 258 digits, which make 129
  // bytes, one more than a row holds.
  const std::pair<std::string, std::string> cases[] = {
      {app + R"("version": 66307})", version + "66307"},
      {app + R"("version": -1})", version + "-1"},
      {app + R"("version": 26.9})", version + "26.9"},
      {app + R"("version": true})", version + "true"},
      {app + R"("version": "770"})", version + "\"770\""},
      {app + R"("version": null})", version + "null"},
      {R"({"mode": "application"})",
       R"("version" is missing: it must be an integer from 0 to 65535)"},
      {R"({"mode": "sleeping", "version": 1})", mode + "\"sleeping\""},
      {R"({"mode": 1, "version": 1})", mode + "1"},
      {app + R"("version": 770, "flash": null})", R"("flash" must be an array, not null)"},
      {app + R"("version": 770, "flash": {}})", R"("flash" must be an array, not an object)"},
      {row + "3]}", R"("flash" item 1 must be an object, not 3)"},
      {row + R"({"array": 256, "row": 1, "data": ""}]})",
       R"("flash" item 1: "array" must be an integer from 0 to 255, not 256)"},
      {row + R"({"array": 0, "row": -1, "data": ""}]})",
       R"("flash" item 1: "row" must be an integer from 0 to 65535, not -1)"},
      {row + R"({"array": 0, "row": 1.5, "data": ""}]})",
       R"("flash" item 1: "row" must be an integer from 0 to 65535, not 1.5)"},
      {row + R"({"array": 1, "row": 1, "data": ""}]})",
       R"("flash" item 1: the simulated device has no array 1)"},
      {row + R"({"array": 0, "row": 1, "data": ""}, {"array": 0, "row": 256, "data": ""}]})",
       R"("flash" item 2: array 0 of the simulated device has rows 0 to 255, not 256)"},
      {row + R"({"array": 0, "row": 1, "data": ")" + std::string(2 * (demo::kRowSize + 1), 'f') +
           R"("}]})",
       R"("flash" item 1: "data" holds 129 bytes, more than a row of 128)"},
      {row + R"({"array": 0, "row": 1, "data": "abc"}]})",
       R"("flash" item 1: "data" must be a string of hexadecimal digits, two a byte, not "abc" )"
       R"((odd number of hexadecimal digits))"},
      {"[]", "expected a JSON object, not an array"},
  };
  for (const auto &[text, message] : cases) {
    EXPECT_EQ(FileProblem(text), "The simulated device file dev.json is not valid: " + message);
  }
  // Only the start is compared, because the rest of the message is the JSON parser's own wording.
  EXPECT_TRUE(FileProblem("{").starts_with(
      "The simulated device file dev.json is not valid: not JSON: parse error at line 1"))
      << FileProblem("{");
}

// Whatever follows the object is refused as the parser sees it, a NUL
// included, and no message carries the JSON library's own tags.
TEST(SimulatedDeviceFile, AnythingButWhiteSpaceAfterTheObjectIsRefused) {
  const std::string good = "{\"mode\": \"application\", \"version\": 1}\n";
  const std::string prefix = "The simulated device file dev.json is not valid: not JSON: ";
  const std::pair<std::string, std::string> cases[] = {
      {good + " \t\r\n", ""},
      {good + "{}", "syntax error while parsing value"},
      {good + std::string(1, '\0') + "junk", "a NUL byte at line 2, column 1"},
      {"{\"mode\": \"application\",\n \"version\": 1e999}", "number overflow"},
      {"{\"mode\":" + std::string(1, '\0') + "}", "a NUL byte at line 1, column 9"},
  };
  for (const auto &[text, problem] : cases) {
    const std::string message = FileProblem(text);
    SCOPED_TRACE(message);
    if (problem.empty()) {
      EXPECT_EQ(message, "");
      continue;
    }
    EXPECT_TRUE(message.starts_with(prefix));
    EXPECT_NE(message.find(problem), std::string::npos);
    EXPECT_EQ(message.find("json.exception"), std::string::npos);
  }
}

TEST(SimulatedDeviceFile, WhatIsNotARegularFileIsRefusedBeforeItIsOpened) {
  tarnwick::testing::TempFolder temp{"tarnwick-devfile"};
  const std::string advice =
      ", not a regular file; give a JSON file, or a path where one can be made";
  // A folder can be tested on any platform; the pipe and the device node are added only where
  // POSIX offers them.
  std::vector<std::pair<std::string, std::string>> cases{{temp.path().string(), "a folder"}};
#ifndef _WIN32
  // Opening it for reading would wait for a writer that never comes.
  const std::string fifo = (temp.path() / "fifo").string();
  // Without the pipe the read would fail for another reason and with another message, so the test
  // stops here if it cannot be made.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  cases.push_back({fifo, "a named pipe"});
  cases.push_back({"/dev/null", "a device"});
#endif
  for (const auto &[path, kind] : cases) {
    try {
      ReadDeviceFile(path);
      // Reports the file that was read and lets the loop go on to the remaining cases.
      ADD_FAILURE() << "read " << path;
    } catch (const std::runtime_error &error) {
      EXPECT_EQ(error.what(), "The simulated device file " + path + " is " + kind + advice);
    }
  }
}

TEST(SimulatedFaults, AreArmedOnlyInTheirStrictForm) {
  SimulatedDevice device;
  // These are the edges of the accepted form: hexadecimal digits in either case, the smallest and
  // largest N (1 and 1000000), and "exit", which takes no number.
  for (const char *fault : {"status=0x0A@2", "status=0xff@1", "read@1", "write@1000000", "exit"}) {
    EXPECT_NO_THROW(ArmSimulatedFault(device, fault)) << fault;
  }
  const std::string kinds = "give read@N, write@N, garble@N, status=0xSS@N, silent@N or exit";
  const std::string n = "N must be an integer from 1 to 1000000";
  const std::string ss = "SS must be two hexadecimal digits, as in status=0x0A@3";
  // An unknown kind, a missing "@N" or a status without 0x gets the list of kinds; a known kind
  // with a bad number gets the message about that number. 4294967297 is 2^32 + 1 and would pass as
  // 1 if it were cut to 32 bits. Signs, spaces and a 0x prefix are refused in N.
  const std::pair<std::string, std::string> cases[] = {
      {"read", kinds},         {"melt@3", kinds},     {"exit@1", kinds},    {"", kinds},
      {"status=10@2", kinds},  {"read@0", n},         {"read@x", n},        {"read@ 5", n},
      {"read@+5", n},          {"read@0x10", n},      {"read@-1", n},       {"read@1000001", n},
      {"write@4294967297", n}, {"silent@", n},        {"status=0x0A@0", n}, {"status=0x100@2", ss},
      {"status=0xA@2", ss},    {"status=0x-1@2", ss}, {"status=0x@2", ss},  {"status=0x 1@2", ss},
  };
  for (const auto &[fault, problem] : cases) {
    try {
      ArmSimulatedFault(device, fault);
      ADD_FAILURE() << "armed " << fault;
    } catch (const std::invalid_argument &error) {
      EXPECT_EQ(error.what(), "simulated fault \"" + fault + "\": " + problem);
    }
  }
}

}  // namespace
}  // namespace tarnwick::sim
