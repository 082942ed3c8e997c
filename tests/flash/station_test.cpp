#include <tarnwick/flash/station.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include <tarnwick/flash/command.h>
#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/flash/image_info.h>
#include <tarnwick/updater/worker_context.h>

#include "flash_fixture.h"

namespace tarnwick::flash {
namespace {

using std::chrono::milliseconds;

class StationTest : public FlashTest {
 protected:
  StationTest() : FlashTest(false) {
    request_.file = WriteImage(DemoImage());
    cybtldr::Failure failure;
    request_.image = ReadImageFile(request_.file, &failure);
  }

  std::vector<DeviceRun> Watch(int count, Sleeper *sleeper = nullptr,
                               AppModeDevice *lister = nullptr) {
    FlashPlatform platform{lister ? *lister : setup_.appDevice, setup_.hid,
                           sleeper ? *sleeper : sleeper_};
    platform.stationOperator = hands_;
    StationOptions options;
    options.count = count;
    options.report = [this](const std::string &line) {
      // A result shown is a line recorded: each line is written before its result is told.
      std::lock_guard lock(lock_);
      EXPECT_EQ(Results(out_.str()), JsonLines(report_.str()).size())
          << "told before it is recorded";
      if (reportFull_)
        return std::string("station.jsonl cannot be written: No space left on device");
      report_ << line;
      return std::string();
    };
    std::vector<DeviceRun> runs;
    options.ended = [&runs](const DeviceRun &run) { runs.push_back(run); };
    const ReporterFactory reporterFor = [&](const std::string &port) {
      return std::make_unique<JsonReporter>(out_, lock_, port);
    };
    ::testing::internal::CaptureStderr();
    end_ = RunStation(platform, request_, reporterFor, options, &interruption_);
    ::testing::internal::GetCapturedStderr();
    return runs;
  }

  sim::SimulatedDevice &Plug(bool inBootloader) {
    return setup_.bus.Add(sim::DemoDeviceConfig({inBootloader, sim::demo::kOldVersion}));
  }

  static size_t Results(const std::string &events) {
    size_t results = 0;
    for (const nlohmann::json &event : JsonLines(events)) results += event["event"] == "result";
    return results;
  }

  static bool RunsNewFirmware(const sim::SimulatedDevice &device) {
    return device.CurrentMode() == sim::Mode::Application &&
           device.ApplicationVersion() == sim::demo::kNewVersion;
  }

  std::map<std::string, int> StartsPerPort() const {
    std::map<std::string, int> starts;
    for (const nlohmann::json &event : JsonLines(out_.str())) {
      if (event["event"] == "start") ++starts[event["port"]];
    }
    return starts;
  }

  // The run on port has ended with success (the caller holds lock_).
  bool SucceededOn(const std::string &port) const {
    for (const nlohmann::json &event : JsonLines(out_.str())) {
      if (event["event"] == "result" && event.value("port", "") == port &&
          event["exit_code"] == 0) {
        return true;
      }
    }
    return false;
  }

  FlashRequest request_;
  StationSleeper sleeper_;
  frontend::Interruption interruption_;
  std::mutex lock_;
  std::ostringstream out_;
  std::ostringstream report_;
  bool reportFull_ = false;           // every line fails to be written
  StationOperator *hands_ = nullptr;  // who takes the devices away; null: nobody
  StationEnd end_;
};

TEST_F(StationTest, ProgramsDevicesAsTheyArriveUntilTheCount) {
  sleeper_.onStationWait = [this](int wait) {
    if (wait == 3) Plug(false);
    if (wait == 6) Plug(true);
  };
  const std::vector<DeviceRun> runs = Watch(3);
  ASSERT_EQ(runs.size(), 3u);
  for (const DeviceRun &run : runs) EXPECT_EQ(run.exitCode, kExitSuccess) << run.device.port;
  for (sim::SimulatedDevice *device : setup_.bus.Devices()) EXPECT_TRUE(RunsNewFirmware(*device));
  EXPECT_EQ(lister_.restartRequestsSent(), 2u) << "the third arrived in its bootloader";

  const std::vector<nlohmann::json> lines = JsonLines(report_.str());
  ASSERT_EQ(lines.size(), 3u);
  std::map<std::string, nlohmann::json> byPort;
  for (const nlohmann::json &line : lines) byPort[line["port"]] = line;
  EXPECT_EQ(byPort["sim:0"]["version_before"], sim::demo::kOldVersion);
  EXPECT_EQ(byPort["sim:0"]["version_after"], sim::demo::kNewVersion);
  EXPECT_TRUE(byPort["sim:2"]["version_before"].is_null()) << "it arrived in its bootloader";
  EXPECT_EQ(byPort["sim:2"]["model"], "Lorvo");
  EXPECT_EQ(byPort["sim:2"]["exit_code"], kExitSuccess);
  EXPECT_TRUE(byPort["sim:2"].contains("start") && byPort["sim:2"].contains("end"));
}

TEST_F(StationTest, ADeviceBackAfterItsUpdateIsNotProgrammedAgain) {
  sim::SimulatedDevice &first = *setup_.bus.Device(0);
  sim::SimulatedDevice *second = nullptr;
  int doneAt = 0;
  sleeper_.onStationWait = [&](int wait) {
    if (wait == 2) second = &Plug(false);
    if (doneAt == 0 && second != nullptr && RunsNewFirmware(first) && RunsNewFirmware(*second)) {
      doneAt = wait;
    }
    // Many searches with both back in application mode, then Ctrl+C.
    if (doneAt != 0 && wait == doneAt + 50) interruption_.Raise(SIGINT);
  };
  const std::vector<DeviceRun> runs = Watch(0);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(StartsPerPort(), (std::map<std::string, int>{{"sim:0", 1}, {"sim:1", 1}}));
  EXPECT_EQ(lister_.restartRequestsSent(), 2u);
}

TEST_F(StationTest, ADeviceThatLeavesAfterItsRunAndArrivesAgainIsProgrammedAgain) {
  // Long enough away after a restart for the station to see its port empty.
  sim::DeviceConfig slow = sim::DemoDeviceConfig({false, sim::demo::kOldVersion});
  slow.absentEnumerations = 20;
  sim::SimulatedDevice &device = setup_.bus.Add(slow);
  int resultAt = 0;
  sleeper_.onStationWait = [&](int wait) {
    std::lock_guard lock(lock_);
    if (resultAt == 0 && SucceededOn("sim:1")) resultAt = wait;
    // After a search that saw it done and back: away for a while, back in its bootloader.
    if (resultAt != 0 && wait == resultAt + 1) device.ControlRequest(kRestartRequestBytes);
  };
  const std::vector<DeviceRun> runs = Watch(3);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(StartsPerPort(), (std::map<std::string, int>{{"sim:0", 1}, {"sim:1", 2}}));
  for (const DeviceRun &run : runs) EXPECT_EQ(run.exitCode, kExitSuccess) << run.device.port;
}

// Plugs the next device in at another port as soon as a run has been recorded.
class PlugsTheNext final : public StationOperator {
 public:
  explicit PlugsTheNext(std::function<void()> plug) : plug_(std::move(plug)) {}
  bool TakeAway(const std::string &) override {
    plug_();
    return false;
  }

 private:
  std::function<void()> plug_;
};

TEST_F(StationTest, AReportThatCannotBeWrittenStopsTheStationBeforeTheNextDevice) {
  reportFull_ = true;
  PlugsTheNext hands([this] { Plug(false); });
  hands_ = &hands;
  const std::vector<DeviceRun> runs = Watch(0);
  ASSERT_EQ(setup_.bus.Devices().size(), 2u) << "the next device arrived";
  ASSERT_EQ(runs.size(), 1u) << "the next device was left alone";
  EXPECT_EQ(runs[0].device.port, "sim:0");
  EXPECT_EQ(StartsPerPort(), (std::map<std::string, int>{{"sim:0", 1}}));
  EXPECT_EQ(end_.reportProblem, "station.jsonl cannot be written: No space left on device");
  EXPECT_EQ(Results(out_.str()), 1u) << "the device's own result is told all the same";
}

// Virtual time where arrivals are heard of: nothing changes on the bus unless
// the test changes it, so a wait with a limit lasts all of it. The station's
// waits without one last until a Wake (a run's end, a signal), but the last of
// them to the end of an hour, at which the watch is interrupted. A run's wait
// starts once the station waits without a limit, so that the run cannot end
// before the station has chosen its wait.
class HeardStationSleeper final : public Sleeper {
 public:
  HeardStationSleeper(frontend::Interruption &interruption, int unlimitedWaits)
      : interruption_(interruption), unlimitedWaits_(unlimitedWaits) {}
  void Sleep(milliseconds) override { ADD_FAILURE() << "a wait for devices that polls"; }
  milliseconds WaitForDevices(DeviceWait, milliseconds, milliseconds atMost) override {
    std::unique_lock lock(mutex_);
    if (std::this_thread::get_id() != station_) {
      wake_.wait(lock, [this] { return stationWaits_; });
      runLimits.push_back(atMost);
      return atMost;
    }
    stationLimits.push_back(atMost);
    if (std::exchange(woken_, false)) return milliseconds{0};
    if (atMost == kForever && ++unlimited_ < unlimitedWaits_) {
      stationWaits_ = true;
      wake_.notify_all();
      wake_.wait(lock, [this] { return woken_; });
      woken_ = false;
      return milliseconds{0};
    }
    const milliseconds waited = std::min(atMost, kHour - elapsed_);
    elapsed_ += waited;
    const bool polls = stationLimits.size() == kMostWaits;
    if (elapsed_ < kHour && !polls) return waited;
    EXPECT_FALSE(polls) << "the station waits a period at a time";
    lock.unlock();
    interruption_.Raise(SIGINT);  // whose listener wakes this
    return waited;
  }
  void Wake() override {
    std::lock_guard lock(mutex_);
    woken_ = true;
    wake_.notify_all();
  }
  std::vector<milliseconds> stationLimits;  // of its waits, in order
  std::vector<milliseconds> runLimits;

 private:
  static constexpr milliseconds kHour = std::chrono::hours(1);
  static constexpr size_t kMostWaits = 1000;
  frontend::Interruption &interruption_;
  const std::thread::id station_ = std::this_thread::get_id();
  const int unlimitedWaits_;
  int unlimited_ = 0;
  milliseconds elapsed_{0};  // the station's
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  bool stationWaits_ = false;  // in a wait without a limit, now or before
};

class CountingLister final : public testing_support::SplitAppModeDevice {
 public:
  explicit CountingLister(AppModeDevice &inner) : SplitAppModeDevice(inner) {}
  std::vector<AppModeEntry> List() override {
    ++searches;
    return SplitAppModeDevice::List();
  }
  int searches = 0;
};

TEST_F(StationTest, WithNothingToWaitForItWaitsWithoutALimitAndSearchesOnce) {
  request_.selector.port = "sim:9";  // where no device is
  HeardStationSleeper sleeper(interruption_, 1);
  CountingLister lister(lister_);
  EXPECT_TRUE(Watch(0, &sleeper, &lister).empty());
  EXPECT_EQ(sleeper.stationLimits, std::vector<milliseconds>{kForever});
  EXPECT_EQ(lister.searches, 1) << "in an hour of virtual time";
}

// Restarted, it never comes back: its run fails at the bootloader wait's limit,
// and its port stays its own until the application wait's limit after that.
TEST_F(StationTest, ADeviceThatNeverComesBackIsReportedAndItsPortFreedAtItsDeadline) {
  sim::DeviceConfig gone = sim::DemoDeviceConfig({false, sim::demo::kOldVersion});
  gone.absentEnumerations = UINT32_MAX;
  setup_.bus.Add(gone);
  request_.selector.port = "sim:1";
  HeardStationSleeper sleeper(interruption_, 2);
  const std::vector<DeviceRun> runs = Watch(0, &sleeper);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].exitCode, kExitNoDevice);
  EXPECT_EQ(sleeper.runLimits, std::vector<milliseconds>{kBootloaderWaitLimit});
  EXPECT_EQ(sleeper.stationLimits,
            (std::vector<milliseconds>{kForever, kApplicationWaitLimit, kForever}));
  const std::vector<nlohmann::json> lines = JsonLines(report_.str());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["port"], "sim:1");
  EXPECT_EQ(lines[0]["exit_code"], kExitNoDevice);
}

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The memory maps of this process: each thread's stack is one, with its guard
// page another, until it is joined. -1 where the system does not show them.
int MemoryMaps() {
  std::ifstream maps("/proc/self/maps");
  if (!maps) return -1;
  int lines = 0;
  for (std::string line; std::getline(maps, line);) ++lines;
  return lines;
}

// Counts the station's memory maps at each of its waits.
class MapsSleeper final : public Sleeper {
 public:
  void Sleep(milliseconds) override { std::this_thread::yield(); }
  milliseconds WaitForDevices(DeviceWait, milliseconds period, milliseconds atMost) override {
    if (std::this_thread::get_id() == station_) {
      const int maps = MemoryMaps();
      fewest = std::min(fewest, maps);
      most = std::max(most, maps);
    }
    std::this_thread::yield();
    return std::min(period, atMost);
  }
  int fewest = INT_MAX;
  int most = 0;

 private:
  const std::thread::id station_ = std::this_thread::get_id();
};

// tarnwick-flash watch over simulated devices that arrive one after another.
class StationCommandTest : public ::testing::Test {
 protected:
  StationCommandTest() {
    command_.subcommand = Subcommand::Flash;
    command_.watch = true;
    command_.json = true;
    command_.request.file = (temp_.path() / "image.cyacd").string();
    tools::WriteCyacd(DemoImage(), command_.request.file);
    command_.report = (temp_.path() / "station.jsonl").string();
  }

  int Watch(int arrivals) {
    command_.simulation.arrivals = arrivals;
    return RunCommand(command_, sleeper_, out_, err_, &interruption_);
  }

  std::vector<nlohmann::json> Events(const std::string &event) const {
    std::vector<nlohmann::json> found;
    for (const nlohmann::json &line : JsonLines(out_.str())) {
      if (line["event"] == event) found.push_back(line);
    }
    return found;
  }

  testing::TempFolder temp_;
  Command command_;
  MapsSleeper sleeper_;
  frontend::Interruption interruption_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(StationCommandTest, EachArrivalIsProgrammedAndRecordedWhileTheStationStaysTheSameSize) {
  constexpr int kArrivals = 40;
  ASSERT_EQ(Watch(kArrivals), kExitSuccess) << err_.str();
  std::ifstream file(command_.report);
  const std::string report{std::istreambuf_iterator<char>(file), {}};
  const std::vector<nlohmann::json> lines = JsonLines(report);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kArrivals));
  for (const nlohmann::json &line : lines) {
    EXPECT_EQ(line["port"], "sim:0");
    EXPECT_EQ(line["exit_code"], kExitSuccess);
    EXPECT_EQ(line["version_before"], sim::demo::kOldVersion) << "each one a new device";
    EXPECT_EQ(line["version_after"], sim::demo::kNewVersion);
  }
  EXPECT_EQ(Events("start").size(), static_cast<size_t>(kArrivals));
  ASSERT_EQ(Events("summary").size(), 1u);
  EXPECT_EQ(Events("summary")[0]["runs"], kArrivals);
  EXPECT_TRUE(Events("summary")[0]["devices"].empty()) << "it lists the failed ones";
  if (sleeper_.most < 0) GTEST_SKIP() << "this system shows no memory maps";
  if (kSanitized) GTEST_SKIP() << "the sanitizers map memory of their own for each thread";
  // A run's thread that is not joined keeps its stack's two maps until the watch ends.
  EXPECT_LE(sleeper_.most - sleeper_.fewest, 8) << "threads left unjoined";
}

}  // namespace
}  // namespace tarnwick::flash
