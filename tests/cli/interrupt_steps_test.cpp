// An interrupt at each step of an update ends the run at once, and the next
// run finishes the update.

#include <chrono>
#include <string>

#include <tarnwick/console/console_run.h>

#include <gtest/gtest.h>

#include "interrupt_rig.h"
#include "temp_file.h"

namespace tarnwick::console {
namespace {

using namespace std::chrono_literals;

std::string LastLine(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.find_last_of('\n') + 1);
}

TEST(InterruptSteps, EachStepEndsWithin100MsAndTheNextRunFinishesTheUpdate) {
  for (const rig::NamedStep &step : rig::kSteps) {
    SCOPED_TRACE(step.name);
    tarnwick::testing::TempFolder temp("tarnwick-interrupt-steps");
    rig::InterruptRig rig(rig::Time::Virtual, temp.path());
    ::testing::internal::CaptureStderr();
    const rig::InterruptedRun run = rig.RunInterruptedAt(step.step);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(run.raised) << run.output;
    EXPECT_EQ(run.exitCode, 130) << run.output;
    EXPECT_LE(run.latency, 100ms);
    // At the question nothing was sent to the device; after it, the device waits for the next run.
    const bool untouched = step.step == rig::Step::Question;
    const std::string last = LastLine(run.output);
    if (untouched) {
      EXPECT_EQ(last, kInterrupted) << run.output;
    } else {
      EXPECT_EQ(last.rfind("The update was interrupted", 0), 0u) << run.output;
      EXPECT_TRUE(last.ends_with(". Run tarnwick-console again: it finishes the update.")) << last;
    }
    if (untouched) {
      EXPECT_EQ(rig.setup().device.ApplicationVersion(), 0x0302);
    }

    std::string output;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(rig.RunToTheEnd(output), kExitUpToDate) << output;
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(rig.FlashEqualsImage());
    EXPECT_EQ(rig.setup().device.ApplicationVersion(), 0x0303);
  }
}

}  // namespace
}  // namespace tarnwick::console
