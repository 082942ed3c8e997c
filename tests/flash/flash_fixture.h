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
#include <tarnwick/flash/simulated_app_mode_lister.h>
#include <tarnwick/sim/simulated_setup.h>
#include <tarnwick/tools/cyacd_writer.h>

#include <gtest/gtest.h>

#include "temp_file.h"
#include "test_doubles.h"

namespace tarnwick::flash {

inline tools::CyacdOptions DemoImage(uint64_t seed = 1) {
  tools::CyacdOptions image;
  image.arrays = {tools::FlashArray{0, 0, 8}};
  image.appVersion = sim::demo::kNewVersion;
  image.seed = seed;
  return image;
}

inline std::vector<nlohmann::json> JsonLines(const std::string &text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// A platform that can tell neither where a bootloader sits nor restart one
// device by its place (the SetupAPI list's case).
class PlacelessLister final : public AppModeLister {
 public:
  explicit PlacelessLister(AppModeLister &inner) : inner_(inner) {}
  std::vector<AppModeEntry> List() override { return inner_.List(); }

 private:
  AppModeLister &inner_;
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
      : setup_({startInBootloader, sim::demo::kOldVersion}), lister_(setup_.bus) {}

  std::string WriteImage(const tools::CyacdOptions &image,
                         const std::string &name = "image.cyacd") {
    const std::string path = (temp_.path() / name).string();
    tools::WriteCyacd(image, path);
    return path;
  }

  // Runs the request on the simulated device (or hid, when given); returns the exit code.
  int Run(const FlashRequest &request, const HidApi *hid = nullptr,
          console::Interruption *interruption = nullptr) {
    std::ostringstream out;
    JsonReporter reporter(out);
    ::testing::internal::CaptureStderr();
    AppModeDevice &appDevice = appDevice_ ? *appDevice_ : setup_.appDevice;
    AppModeLister &lister = appLister_ ? *appLister_ : lister_;
    Sleeper &sleeper = customSleeper_ ? *customSleeper_ : sleeper_;
    const FlashPlatform platform{appDevice, lister, hid ? *hid : setup_.hid, sleeper};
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
  SimulatedAppModeLister lister_;
  testing_support::YieldingSleeper sleeper_;
  AppModeDevice *appDevice_ = nullptr;  // the simulated one when null
  AppModeLister *appLister_ = nullptr;  // lister_ when null
  Sleeper *customSleeper_ = nullptr;    // sleeper_ when null
  std::vector<nlohmann::json> events_;
};

}  // namespace tarnwick::flash
