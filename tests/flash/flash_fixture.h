#pragma once
// A simulated demo device, an image for it and a run of tarnwick-flash's core
// against them with its JSON lines captured.

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <tarnwick/flash/flash_run.h>
#include <tarnwick/sim/simulated_setup.h>
#include <tarnwick/tools/cyacd_writer.h>

#include <gtest/gtest.h>

#include "temp_file.h"
#include "test_doubles.h"

namespace tarnwick::flash {

// The same seed has to give the same rows each time, since FlashHolds generates them afresh
// instead of reading the file. Another seed gives an image with other data.
inline tools::CyacdOptions DemoImage(uint64_t seed = 1) {
  tools::CyacdOptions image;
  image.arrays = {tools::FlashArray{0, 0, 8}};
  image.appVersion = sim::demo::kNewVersion;
  image.seed = seed;
  return image;
}

// A line that is not JSON makes parse throw, so stray output fails the test.
inline std::vector<nlohmann::json> JsonLines(const std::string &text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// A platform that can tell neither where a bootloader sits nor restart one
// device by its place (the SetupAPI list's case).
class PlacelessLister final : public testing_support::SplitAppModeDevice {
 public:
  explicit PlacelessLister(AppModeDevice &inner) : SplitAppModeDevice(inner) {}
  std::optional<std::string> LocationOf(const std::string &) const override { return std::nullopt; }
  bool CanRestartAt() const override { return false; }
  RestartOutcome RestartAt(const std::string &) override { return RestartOutcome::NoDevice; }
};

// Virtual time: the station's waits between its searches (those of the thread
// that made this) drive what happens on the bus.
class StationSleeper final : public Sleeper {
 public:
  void Sleep(std::chrono::milliseconds) override { std::this_thread::yield(); }
  std::chrono::milliseconds WaitForDevices(DeviceWait, std::chrono::milliseconds period,
                                           std::chrono::milliseconds atMost) override {
    if (std::this_thread::get_id() == station_ && onStationWait) onStationWait(++stationWaits);
    std::this_thread::yield();
    return std::min(period, atMost);
  }
  std::function<void(int)> onStationWait;
  int stationWaits = 0;

 private:
  const std::thread::id station_ = std::this_thread::get_id();
};

class FlashTest : public ::testing::Test {
 protected:
  explicit FlashTest(bool startInBootloader = true)
      : setup_({startInBootloader, sim::demo::kOldVersion}) {}

  std::string WriteImage(const tools::CyacdOptions &image,
                         const std::string &name = "image.cyacd") {
    const std::string path = (temp_.path() / name).string();
    tools::WriteCyacd(image, path);
    return path;
  }

  // Runs the request on the simulated device (or hid, when given); returns the exit code.
  int Run(const FlashRequest &request, const HidApi *hid = nullptr,
          frontend::Interruption *interruption = nullptr) {
    std::ostringstream out;
    JsonReporter reporter(out);
    ::testing::internal::CaptureStderr();
    testing_support::SplitAppModeDevice appDevice(appLister_ ? *appLister_ : setup_.appDevice,
                                                  appDevice_ ? *appDevice_ : setup_.appDevice);
    Sleeper &sleeper = customSleeper_ ? *customSleeper_ : sleeper_;
    const FlashPlatform platform{appDevice, hid ? *hid : setup_.hid, sleeper};
    const int code = RunFlash(platform, request, reporter, interruption);
    ::testing::internal::GetCapturedStderr();
    events_ = JsonLines(out.str());
    return code;
  }

  FlashRequest Request(Action action, const std::string &file, bool restart = false) {
    FlashRequest request;
    request.action = action;
    request.file = file;
    request.restart = restart;
    return request;
  }

  // Compares just the rows the image holds; other rows on the device are not looked at.
  bool FlashHolds(const tools::CyacdOptions &image) const {
    for (const tools::ImageRow &row : tools::CyacdRows(image)) {
      if (setup_.device.Row(row.arrayId, row.rowNum) != row.data) return false;
    }
    return true;
  }

  // Until a device that restarted is present again.
  void Settle() {
    while (setup_.device.Enumerate() == sim::Mode::Absent) {
    }
  }

  const nlohmann::json &Result() const { return events_.back(); }
  std::string Message() const { return Result()["message"].get<std::string>(); }

  testing::TempFolder temp_;
  sim::SimulatedSetup setup_;
  // Lists the devices and restarts them by port.
  sim::SimulatedAppModeDevice &lister_ = setup_.appDevice;
  testing_support::YieldingSleeper sleeper_;
  AppModeDevice *appDevice_ = nullptr;  // opens: the simulated one when null
  AppModeDevice *appLister_ = nullptr;  // lists and restarts by port: the simulated one when null
  Sleeper *customSleeper_ = nullptr;    // sleeper_ when null
  std::vector<nlohmann::json> events_;
};

}  // namespace tarnwick::flash
