#pragma once
// Test stand-ins for the sleeper, the user interface, the application-mode
// device and the platform bundle.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <tarnwick/updater/app_mode_device.h>
#include <tarnwick/updater/platform_bundle.h>
#include <tarnwick/updater/sleeper.h>
#include <tarnwick/updater/user_interface.h>

namespace tarnwick::testing_support {

// Never sleeps; yields so that spinning workers leave the test thread room.
class YieldingSleeper final : public Sleeper {
 public:
  void Sleep(std::chrono::milliseconds duration) override {
    ++sleeps;
    slept += duration.count();
    std::this_thread::yield();
  }
  std::atomic<int> sleeps{0};
  std::atomic<int64_t> slept{0};  // milliseconds, as if each sleep had been real
};

// A supported device that the system will not open: for this user (Linux
// without the udev rule), or while another program has it (Windows).
class RefusedAppModeDevice final : public AppModeDevice {
 public:
  explicit RefusedAppModeDevice(SearchRefusal refusal) : refusal_(refusal) {}
  int32_t SearchAndOpen() override { return -3; }
  SearchRefusal LastSearchRefusal() const override { return refusal_; }
  DescriptorRead ReadDeviceDescriptor() override { return {}; }
  void SendRestartRequest() override { ++restartRequests; }
  void Release() override {}
  std::atomic<int> restartRequests{0};  // none may go out: nothing is open

 private:
  SearchRefusal refusal_;
};

// The application-mode device of two others: the list and the restart by
// port from lists, the open device from opens. Tests that change one side
// override its calls.
class SplitAppModeDevice : public AppModeDevice {
 public:
  SplitAppModeDevice(AppModeDevice &lists, AppModeDevice &opens) : lists_(lists), opens_(opens) {}
  explicit SplitAppModeDevice(AppModeDevice &inner) : SplitAppModeDevice(inner, inner) {}

  std::vector<AppModeEntry> List() override { return lists_.List(); }
  std::optional<std::string> LocationOf(const std::string &hidPath) const override {
    return lists_.LocationOf(hidPath);
  }
  bool CanRestartAt() const override { return lists_.CanRestartAt(); }
  RestartOutcome RestartAt(const std::string &location) override {
    return lists_.RestartAt(location);
  }
  int32_t SearchAndOpen() override { return opens_.SearchAndOpen(); }
  SearchRefusal LastSearchRefusal() const override { return opens_.LastSearchRefusal(); }
  DescriptorRead ReadDeviceDescriptor() override { return opens_.ReadDeviceDescriptor(); }
  void SendRestartRequest() override { opens_.SendRestartRequest(); }
  void Release() override { opens_.Release(); }

 private:
  AppModeDevice &lists_;
  AppModeDevice &opens_;
};

// A platform bundle over the test's own parts, whose right to flash is held
// by another program while refusal is not empty.
class TestPlatform final : public PlatformBundle {
 public:
  TestPlatform(AppModeDevice &appDevice, const HidApi &hid, Sleeper &sleeper,
               std::optional<std::string> programFolder = std::nullopt)
      : appDevice_(appDevice), hid_(hid), sleeper_(sleeper), programFolder_(programFolder) {}
  AppModeDevice &appDevice() override { return appDevice_; }
  const HidApi &hid() const override { return hid_; }
  Sleeper &sleeper() override { return sleeper_; }
  std::optional<std::string> ProgramFolder() const override { return programFolder_; }
  std::string HoldFlashing(const std::string &program) override {
    asked.push_back(program);
    return refusal;
  }
  void Save() override { ++saves; }

  std::string refusal;
  std::vector<std::string> asked;  // the programs HoldFlashing was called for
  int saves = 0;

 private:
  AppModeDevice &appDevice_;
  const HidApi &hid_;
  Sleeper &sleeper_;
  std::optional<std::string> programFolder_;
};

enum class Answer { Ok, Cancel, WaitForDismiss };

// Counts invalidations (the test thread plays the UI thread and waits on them)
// and answers the update question as told.
class RecordingUi final : public UserInterface {
 public:
  explicit RecordingUi(Answer answer = Answer::Ok) : answer_(answer) {}

  void Invalidate() override {
    std::lock_guard lock(mutex_);
    ++invalidations_;
    changed_.notify_all();
  }

  bool AskUpdate(const UpdateOffer & /*offer*/) override {
    std::unique_lock lock(mutex_);
    ++questions_;
    changed_.notify_all();
    if (answer_ == Answer::WaitForDismiss) {
      changed_.wait(lock, [this] { return dismissed_; });
      return false;
    }
    return answer_ == Answer::Ok;
  }

  void DismissQuestion() override {
    std::lock_guard lock(mutex_);
    dismissed_ = true;
    changed_.notify_all();
  }

  int invalidations() {
    std::lock_guard lock(mutex_);
    return invalidations_;
  }
  int questions() {
    std::lock_guard lock(mutex_);
    return questions_;
  }
  bool dismissed() {
    std::lock_guard lock(mutex_);
    return dismissed_;
  }

  // Waits until something changed after `seen` invalidations (or a question
  // came); false only when nothing happens for a very long time (a hang).
  bool WaitBeyond(int seen, int questionsSeen) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60),
                             [&] { return invalidations_ > seen || questions_ > questionsSeen; });
  }

  // Waits for DismissQuestion (the stop sequence calls it before joining the prompt).
  void WaitForDismiss() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return dismissed_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  Answer answer_;
  int invalidations_ = 0;
  int questions_ = 0;
  bool dismissed_ = false;
};

}  // namespace tarnwick::testing_support
