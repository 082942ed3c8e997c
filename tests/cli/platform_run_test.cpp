// The console's run on a platform bundle: the right to flash first, then the
// run, then what the platform keeps.

#include <tarnwick/console/platform_run.h>

#include <sstream>
#include <string>
#include <vector>

#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/sim/simulated_setup.h>
#include <tarnwick/tools/cyacd_writer.h>

#include <gtest/gtest.h>

#include "temp_file.h"
#include "test_doubles.h"

namespace tarnwick::console {
namespace {

// Runs the same update twice, first with the right to flash refused, then with it held, and checks
// what reached the device, the two streams and the platform.
TEST(PlatformRunTest, RunsOnlyWithTheRightToFlashAndKeepsWhatThePlatformLeaves) {
  tarnwick::testing::TempFolder temp("tarnwick-console");
  tools::CyacdOptions image;
  image.arrays = {tools::FlashArray{0, 0, 8}};
  // The same constant is expected on the device at the end, so the test follows a change of the
  // current version.
  image.appVersion = kCurrentFirmwareVersions[0];
  tools::WriteCyacd(image, temp.path() / "Lorvo.cyacd");
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused ? "another program holds it" : "held");
    // Device and platform are new for each pass, so the counts below start afresh; only the
    // firmware folder is shared.
    sim::SimulatedSetup setup;
    testing_support::YieldingSleeper sleeper;
    testing_support::TestPlatform platform(setup.appDevice, setup.hid, sleeper,
                                           (temp.path() / "").string());
    if (refused) platform.refusal = "tarnwick.exe is using the devices on this computer";
    std::istringstream in;
    StreamAnswerInput answers(in);
    std::ostringstream out;
    std::ostringstream err;

    const int code = RunOnPlatform(platform, {.assumeYes = true, .err = &err}, answers, out);

    // Comparing the whole list proves that the right was asked for exactly once, under this name,
    // in both passes.
    EXPECT_EQ(platform.asked, std::vector<std::string>{"tarnwick-console.exe"});
    if (refused) {
      EXPECT_EQ(code, frontend::kExitNoDevice);
      EXPECT_EQ(err.str(), platform.refusal + "\n");
      EXPECT_EQ(out.str(), "");
      // With a good firmware file in place and the question already accepted, the refusal is all
      // that can keep the restart request from being sent.
      EXPECT_EQ(setup.appDevice.restartRequestsSent(), 0u) << "the device was touched";
      EXPECT_EQ(platform.saves, 0);
    } else {
      EXPECT_EQ(code, frontend::kExitSuccess) << out.str() << err.str();
      // The file written above is the image with this version, so finding it on the device shows
      // that the run searched the folder the platform named.
      EXPECT_EQ(setup.device.ApplicationVersion(), kCurrentFirmwareVersions[0])
          << "from the platform's folder";
      EXPECT_EQ(platform.saves, 1);
    }
  }
}

}  // namespace
}  // namespace tarnwick::console
