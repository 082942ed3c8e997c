// The simulated device as the options ask for it: a missing file is made, but
// what is not a regular file is refused before the run, never waited on.

#include <tarnwick/frontend/simulated_session.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "temp_file.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tarnwick::frontend {
namespace {

TEST(SimulatedSessionTest, AMissingDeviceFileIsMadeAtTheEnd) {
  testing::TempFolder temp;
  SimulationOptions options;
  options.deviceFile = (temp.path() / "dev.json").string();
  SimulatedSession session(options);
  // No file is at the path when the session is constructed. Nothing changes the device before
  // Save(), so the file reads back with kOldVersion.
  session.Save();
  EXPECT_EQ(sim::ReadDeviceFile(options.deviceFile).version, sim::demo::kOldVersion);
}

#ifndef _WIN32
// No writer ever opens this pipe, so a constructor that opened it to read could hang the test
// instead of failing it.
TEST(SimulatedSessionTest, ANamedPipeAsDeviceFileIsRefusedAtOnce) {
  testing::TempFolder temp;
  SimulationOptions options;
  options.deviceFile = (temp.path() / "fifo").string();
  ASSERT_EQ(mkfifo(options.deviceFile.c_str(), 0600), 0);
  try {
    SimulatedSession session(options);
    FAIL() << "the session took a named pipe";
  } catch (const std::runtime_error &error) {
    EXPECT_EQ(error.what(), "The simulated device file " + options.deviceFile +
                                " is a named pipe, not a regular file; give a JSON file, or a "
                                "path where one can be made");
  }
}
#endif

TEST(SimulatedSessionTest, ABadFaultIsRefusedWithItsForm) {
  SimulationOptions options;
  // The first fault is well formed, so the message has to pick out the second. Its N is refused
  // for its form: 0x10 would be 16, well inside the range.
  options.faults = {"read@2", "write@0x10"};
  try {
    SimulatedSession session(options);
    FAIL() << "the session armed write@0x10";
  } catch (const std::invalid_argument &error) {
    // Without the std::string both sides would be C strings, and EXPECT_EQ would compare their
    // addresses.
    EXPECT_EQ(std::string(error.what()),
              "simulated fault \"write@0x10\": N must be an integer from 1 to 1000000");
  }
}

}  // namespace
}  // namespace tarnwick::frontend
