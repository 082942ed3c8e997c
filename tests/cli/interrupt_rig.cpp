/*
 * Runs the console's update against a simulated device, raises SIGINT at one chosen step and
 * measures how long the run then takes to end. One Trigger is shared by thin wrappers around the
 * HID calls, the application-mode device, the sleeper and the answer input; they report the steps
 * they can see, and the first report of the chosen step raises the interrupt. From then on waits
 * are added up in virtual time, or the clock is read in real time. The simulated device outlives a
 * run, so the next run starts from what the interrupted one left behind.
 */
#include "interrupt_rig.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include <tarnwick/console/console_run.h>
#include <tarnwick/transport/forwarding_hid_api.h>

namespace tarnwick::console::rig {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr uint8_t kVerifyChecksum = 0x31;
constexpr uint8_t kSendData = 0x37;
constexpr uint8_t kEnterBootloader = 0x38;
constexpr uint8_t kProgramRow = 0x39;
constexpr uint8_t kVerifyRow = 0x3A;
constexpr uint8_t kExitBootloader = 0x3B;
// A packet of the first row: the device goes silent there.
constexpr uint32_t kSilentFromPacket = 4;
// A wait that nothing ends fails the run's latency instead of hanging the test.
constexpr auto kGuard = std::chrono::seconds(10);

// Gives 0 for a step that no command marks, such as Question or SilentRead; RigHidApi::Write must
// therefore not take 0 for a match.
uint8_t CommandOf(Step step) {
  switch (step) {
    case Step::EnterBootloader:
      return kEnterBootloader;
    case Step::SendData:
      return kSendData;
    case Step::ProgramRow:
      return kProgramRow;
    case Step::VerifyRow:
      return kVerifyRow;
    case Step::VerifyChecksum:
      return kVerifyChecksum;
    case Step::Exit:
      return kExitBootloader;
    default:
      return 0;
  }
}

// The interrupt at the step, and the time that passes after it.
class Trigger {
 public:
  Trigger(Time time, Step step, frontend::Interruption &interruption)
      : time_(time), step_(step), interruption_(interruption) {}

  void RaiseAt(Step step) {
    // The step is compared first, so a report of another step leaves raised_ alone. The exchange
    // then lets one report through, however many threads or repeated packets reach the step.
    if (step != step_ || raised_.exchange(true)) return;
    raisedAt_ = Clock::now();
    interruption_.Raise(SIGINT);
  }
  bool raised() const { return raised_.load(); }
  Time time() const { return time_; }
  Step step() const { return step_; }

  // Virtual time: a wait made after the interrupt.
  void Count(std::chrono::microseconds wait) {
    if (raised()) counted_ += wait.count();
  }
  // Zero also when the step was never reached, so a caller has to look at raised() too. In virtual
  // time the end passed in plays no part, and waits of different threads are summed even where
  // they overlap.
  std::chrono::microseconds Latency(Clock::time_point end) const {
    if (!raised()) return {};
    if (time_ == Time::Virtual) return std::chrono::microseconds(counted_.load());
    return std::chrono::duration_cast<std::chrono::microseconds>(end - raisedAt_);
  }

  // Set by the HID and application-device wrappers, read by RigSleeper to tell which device a wait
  // is for.
  std::atomic<bool> restartSent{false};
  std::atomic<bool> exitSent{false};

 private:
  Time time_;
  Step step_;
  frontend::Interruption &interruption_;
  std::atomic<bool> raised_{false};
  Clock::time_point raisedAt_;
  std::atomic<int64_t> counted_{0};
};

class RigHidApi final : public ForwardingHidApi {
 public:
  RigHidApi(const HidApi &inner, Trigger &trigger) : ForwardingHidApi(inner), trigger_(trigger) {}

  int Write(hid_device *device, const unsigned char *data, size_t length) const override {
    // data[0] is the report ID; the packet's command follows its start byte.
    const uint8_t command = length > 2 ? data[2] : 0;
    if (command == kExitBootloader) trigger_.exitSent = true;
    // The interrupt is raised before the packet is passed on, so it is already there when the
    // command goes out. A packet too short to hold a command gives 0, which must not match a step
    // without one.
    if (command != 0 && command == CommandOf(trigger_.step())) trigger_.RaiseAt(trigger_.step());
    return ForwardingHidApi::Write(device, data, length);
  }

  int ReadTimeout(hid_device *device, unsigned char *data, size_t length, int ms) const override {
    const int received = ForwardingHidApi::ReadTimeout(device, data, length, ms);
    // Zero is hidapi's timeout; data and errors go straight back and cost no time here.
    if (received != 0) return received;
    // The device kept silent for the whole wait.
    if (++silentReads_ == 2) trigger_.RaiseAt(Step::SilentRead);
    // The second silent read raises the interrupt before its own wait is accounted for, so that
    // wait counts in full: a timeout of 50 ms adds 50,000 microseconds in virtual time.
    if (trigger_.time() == Time::Real) {
      std::this_thread::sleep_for(milliseconds(ms));
    } else {
      trigger_.Count(milliseconds(ms));
    }
    return received;
  }

 private:
  Trigger &trigger_;
  mutable std::atomic<int> silentReads_{0};
};

class RigAppDevice final : public AppModeDevice {
 public:
  RigAppDevice(AppModeDevice &inner, Trigger &trigger) : inner_(inner), trigger_(trigger) {}
  int32_t SearchAndOpen() override { return inner_.SearchAndOpen(); }
  SearchRefusal LastSearchRefusal() const override { return inner_.LastSearchRefusal(); }
  DescriptorRead ReadDeviceDescriptor() override { return inner_.ReadDeviceDescriptor(); }
  void SendRestartRequest() override {
    // The request goes out first, so an interrupt at Restart finds the device already asked to
    // restart.
    inner_.SendRestartRequest();
    trigger_.restartSent = true;
    trigger_.RaiseAt(Step::Restart);
  }
  void Release() override { inner_.Release(); }

 private:
  AppModeDevice &inner_;
  Trigger &trigger_;
};

// Virtual time: waits return at once until the interrupt. After it, a wait
// lasts until a Wake (the stop sequence's), as a real sleep would not end
// sooner, and counts only when no Wake comes; a Wake while no thread waits
// ends the next wait at once, as ThreadSleeper's does.
class RigSleeper final : public Sleeper {
 public:
  explicit RigSleeper(Trigger &trigger) : trigger_(trigger) {}

  void Sleep(milliseconds duration) override {
    RaiseWhileWaitingForTheDevice();
    Wait(duration);
  }

  milliseconds WaitForDevices(DeviceWait, milliseconds period, milliseconds atMost) override {
    RaiseWhileWaitingForTheDevice();
    // The caller is told this planned time even if a Wake cut the wait short: a period of 500 ms
    // with 200 ms left gives 200 ms.
    const milliseconds duration = std::min(period, atMost);
    Wait(duration);
    return duration;
  }

  void Wake() override {
    real_.Wake();
    std::lock_guard lock(mutex_);
    ++wakes_;
    // A Wake that finds a waiting thread is used up by it and must not also end a later wait.
    pending_ = waiting_ == 0;
    changed_.notify_all();
  }

 private:
  // After the restart request every wait is for the bootloader; after Exit
  // Bootloader, for the application.
  void RaiseWhileWaitingForTheDevice() {
    // Once Exit Bootloader is sent both flags are set, so this one has to be tested first;
    // otherwise the wait for the application would be reported as one for the bootloader.
    if (trigger_.exitSent) {
      trigger_.RaiseAt(Step::WaitForApplication);
    } else if (trigger_.restartSent) {
      trigger_.RaiseAt(Step::WaitForBootloader);
    }
  }

  void Wait(milliseconds duration) {
    if (trigger_.time() == Time::Real) return real_.Sleep(duration);
    if (!trigger_.raised()) return std::this_thread::yield();
    std::unique_lock lock(mutex_);
    if (std::exchange(pending_, false)) return;
    // The count is remembered under the lock, so one Wake ends the waits in progress together,
    // while a spurious wakeup leaves them waiting.
    const uint64_t seen = wakes_;
    ++waiting_;
    if (!changed_.wait_for(lock, kGuard, [&] { return wakes_ != seen; })) {
      trigger_.Count(duration);
    }
    --waiting_;
  }

  Trigger &trigger_;
  ThreadSleeper real_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t wakes_ = 0;
  int waiting_ = 0;
  bool pending_ = false;
};

// OK, unless the question is the step: then the user never answers.
class RigInput final : public AnswerInput {
 public:
  explicit RigInput(Trigger &trigger) : trigger_(trigger) {}

  std::optional<std::string> ReadLine() override {
    if (trigger_.step() != Step::Question) return "y";
    trigger_.RaiseAt(Step::Question);
    std::unique_lock lock(mutex_);
    // Cancel leaves cancelled_ set, so one that comes before this wait starts still ends it.
    // Without a Cancel the full ten seconds are added to the latency.
    if (!changed_.wait_for(lock, kGuard, [this] { return cancelled_; })) trigger_.Count(kGuard);
    return std::nullopt;
  }
  void Cancel() override {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
  }

 private:
  Trigger &trigger_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool cancelled_ = false;
};

}  // namespace

// Joining an empty name gives the folder a trailing separator.
InterruptRig::InterruptRig(Time time, const std::filesystem::path &folder)
    : time_(time), folder_((folder / "").string()) {
  image_.arrays = {tools::FlashArray{0, 0, 8}};
  image_.appVersion = 0x0303;
  tools::WriteCyacd(image_, folder / "Lorvo.cyacd");
}

InterruptedRun InterruptRig::RunInterruptedAt(Step step) {
  setup_.device.ClearFaults();
  // The fault is set after the clearing above, or it would be lost.
  if (step == Step::SilentRead) setup_.device.GoSilentAtNthPacket(kSilentFromPacket);
  frontend::Interruption interruption;
  Trigger trigger(time_, step, interruption);
  const RigHidApi hid(setup_.hid, trigger);
  RigAppDevice appDevice(setup_.appDevice, trigger);
  RigSleeper sleeper(trigger);
  RigInput input(trigger);
  std::ostringstream out;
  InterruptedRun run;
  run.exitCode = RunConsole({appDevice, hid, sleeper, folder_},
                            {.interruption = &interruption, .echoAnswer = true}, input, out);
  // The clock is read as soon as the run returns, before the output is copied, so real time covers
  // little but the run.
  run.latency = trigger.Latency(Clock::now());
  run.raised = trigger.raised();
  run.output = out.str();
  // The silence must not reach the next run; the flash and the device's mode stay as the interrupt
  // left them.
  setup_.device.ClearFaults();
  return run;
}

int InterruptRig::RunToTheEnd(std::string &output) {
  frontend::Interruption unused;
  // No wrapper that reports Question is used here, so this trigger is never raised and virtual
  // waits return at once.
  Trigger none(time_, Step::Question, unused);
  RigSleeper sleeper(none);
  std::istringstream in;
  std::ostringstream out;
  const int code =
      RunConsole({setup_.appDevice, setup_.hid, sleeper, folder_}, {.assumeYes = true}, in, out);
  output = out.str();
  return code;
}

bool InterruptRig::FlashEqualsImage() const {
  // Only rows the image holds are compared; other rows of the device do not matter.
  for (const tools::ImageRow &row : tools::CyacdRows(image_)) {
    if (setup_.device.Row(row.arrayId, row.rowNum) != row.data) return false;
  }
  return true;
}

}  // namespace tarnwick::console::rig
