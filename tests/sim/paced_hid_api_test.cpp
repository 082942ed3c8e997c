/*
 * Checks that PacedHidApi makes an exchange cost whole frames: a write ends on the next frame
 * boundary and its answer comes one frame later. The fixture hands it a clock of two functions,
 * one that reads now_ and one that moves it forward. Tests add to now_ for time spent by the host
 * and read the total from Elapsed.
 */
#include <tarnwick/sim/paced_hid_api.h>

#include <tarnwick/sim/simulated_hid_api.h>

#include <gtest/gtest.h>

#include <array>

namespace tarnwick::sim {
namespace {

using namespace std::chrono_literals;
using Clock = PacedHidApi::Clock;

// The frames run on a clock that a wait moves forward: no real waiting.
class PacedHidApiTest : public ::testing::Test {
 protected:
  explicit PacedHidApiTest(std::chrono::microseconds frame = 1ms)
      : hid_(simulated_, frame, Time()) {
    DeviceConfig config;
    config.startInBootloader = true;
    config.absentEnumerations = 0;
    bus_.Add(config);
    device_ = hid_.OpenPath("sim:0");
  }
  ~PacedHidApiTest() override { hid_.Close(device_); }

  WireTime Time() {
    // A wait for a time already past leaves now_ as it is, so the clock cannot run back.
    return {[this] { return now_; },
            [this](Clock::time_point until) { now_ = std::max(now_, until); }};
  }
  std::chrono::microseconds Elapsed() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(now_ - start_);
  }
  int Write() {
    const std::array<unsigned char, 65> report{};  // report ID 0 and a frame the device rejects
    return hid_.Write(device_, report.data(), report.size());
  }
  int Read(int timeoutMs = 1000) {
    std::array<unsigned char, 64> report{};
    return hid_.ReadTimeout(device_, report.data(), report.size(), timeoutMs);
  }

  const Clock::time_point start_ = Clock::now();
  // Declared before hid_, so it is set by the time that constructor receives the clock.
  Clock::time_point now_ = start_;
  SimulatedBus bus_;
  SimulatedHidApi simulated_{bus_};
  PacedHidApi hid_;
  hid_device *device_ = nullptr;
};

TEST_F(PacedHidApiTest, AnExchangeTakesTheNextFrameOutAndTheOneAfterBack) {
  ASSERT_NE(device_, nullptr);
  now_ += 300us;  // the host starts within a frame
  EXPECT_EQ(Write(), 65);
  EXPECT_EQ(Elapsed(), 1ms);
  EXPECT_GT(Read(), 0);
  EXPECT_EQ(Elapsed(), 2ms);

  now_ += 200us;  // the host's own work between exchanges is hidden in the frame
  EXPECT_EQ(Write(), 65);
  EXPECT_GT(Read(), 0);
  // The second exchange starts at 2.2 ms, goes out at 3 ms and is answered at 4 ms, as it would be
  // without the extra 200 us.
  EXPECT_EQ(Elapsed(), 4ms);
}

TEST_F(PacedHidApiTest, AReadWithNothingAskedIsNotPaced) {
  // The read returns at once instead of using up its 1000 ms.
  EXPECT_EQ(Read(), 0);
  EXPECT_EQ(Elapsed(), 0ms);
}

class SlowFramePacedHidApiTest : public PacedHidApiTest {
 protected:
  SlowFramePacedHidApiTest() : PacedHidApiTest(10ms) {}
};

TEST_F(SlowFramePacedHidApiTest, AnAnswerDueAfterTheReadsTimeOutIsATimeOut) {
  EXPECT_EQ(Write(), 65);
  EXPECT_EQ(Read(5), 0);
  // The write ends at 10 ms and the answer is due at 20 ms, but the 5 ms limit runs out at 15 ms.
  EXPECT_EQ(Elapsed(), 15ms);
}

}  // namespace
}  // namespace tarnwick::sim
