#include <tarnwick/sim/paced_hid_api.h>

#include <tarnwick/sim/simulated_hid_api.h>

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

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

struct BusCase {
  const char *name;
  int buses;
  int budget;
  // Per device sim:I, all asking at once: the frame its report goes out in and its answer's.
  std::vector<int64_t> out;
  std::vector<int64_t> answer;
};
void PrintTo(const BusCase &c, std::ostream *out) { *out << c.name; }

class PacedBusTest : public ::testing::TestWithParam<BusCase> {};

// Every device writes at the same moment of frame 0 (the clock stands still),
// then reads: the frames they are given show how the buses share them.
TEST_P(PacedBusTest, GivesEachTransactionTheFirstFrameWithRoomOnItsBus) {
  const BusCase &c = GetParam();
  const Clock::time_point epoch = Clock::now();
  Clock::time_point woke{};
  const WireTime time{[epoch] { return epoch + 300us; },
                      [&woke](Clock::time_point until) { woke = until; }};
  SimulatedBus bus;
  SimulatedHidApi simulated(bus);
  const PacedHidApi hid(simulated, 1ms, time, {c.buses, c.budget});
  std::vector<hid_device *> devices;
  for (size_t i = 0; i < c.out.size(); ++i) {
    DeviceConfig config;
    config.startInBootloader = true;
    config.absentEnumerations = 0;
    bus.Add(config);
    devices.push_back(hid.OpenPath(("sim:" + std::to_string(i)).c_str()));
    ASSERT_NE(devices.back(), nullptr);
  }
  const auto frame = [&] { return (woke - epoch) / 1ms; };
  std::vector<int64_t> out;
  std::vector<int64_t> answer;
  const std::array<unsigned char, 65> report{};
  for (hid_device *device : devices) {
    ASSERT_EQ(hid.Write(device, report.data(), report.size()), 65);
    out.push_back(frame());
  }
  std::array<unsigned char, 64> in{};
  for (hid_device *device : devices) {
    EXPECT_GT(hid.ReadTimeout(device, in.data(), in.size(), 1000), 0);
    answer.push_back(frame());
  }
  EXPECT_EQ(out, c.out);
  EXPECT_EQ(answer, c.answer);
  for (hid_device *device : devices) hid.Close(device);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PacedBusTest,
    ::testing::Values(
        BusCase{"RoomForAll", 1, 19, {1, 1, 1}, {2, 2, 2}},
        // Frame 2 holds the first two answers: the third device's report waits for frame 3.
        BusCase{"FullFramesWait", 1, 2, {1, 1, 3}, {2, 2, 4}},
        BusCase{"OneBusEach", 2, 1, {1, 1}, {2, 2}},
        // sim:0 and sim:2 share bus 0; sim:1 has bus 1 to itself.
        BusCase{"RoundRobin", 2, 1, {1, 1, 3}, {2, 2, 4}}),
    [](const auto &test) { return std::string(test.param.name); });

TEST(VirtualWireClockTest, MovesOnceEveryPartyWaitsToTheEarliestWakeUp) {
  VirtualWireClock clock(2);
  const Clock::time_point start = clock.Now();
  const WireTime time = clock.Time();
  std::chrono::microseconds bWoke{};
  std::chrono::microseconds aWoke{};
  std::thread a([&] {
    time.sleepUntil(start + 5ms);
    aWoke = std::chrono::duration_cast<std::chrono::microseconds>(clock.Now() - start);
    clock.Leave();
  });
  time.sleepUntil(start + 2ms);
  bWoke = std::chrono::duration_cast<std::chrono::microseconds>(clock.Now() - start);
  clock.Leave();  // a is the only party left
  a.join();
  EXPECT_EQ(bWoke, 2ms) << "the time moved while a party was still at work";
  EXPECT_EQ(aWoke, 5ms);
}

}  // namespace
}  // namespace tarnwick::sim
