#include "tarnwick/updater/controller.h"

#include <thread>
#include <utility>

#include "tarnwick/updater/bootloader_poll.h"
#include "tarnwick/updater/device_monitor.h"
#include "tarnwick/updater/identities.h"
#include "tarnwick/updater/status_line.h"
#include "tarnwick/updater/update_prompt.h"

namespace tarnwick {
namespace {

void Join(std::thread &slot) {
  if (slot.joinable()) slot.join();
}

}  // namespace

struct Controller::State {
  State(Platform platform, UserInterface &ui)
      : firmware(std::move(platform.programFolder), std::move(platform.openFirmware)),
        command(std::move(platform.command)),
        context{shared, platform.appDevice, platform.hid, platform.sleeper,
                ui,     firmware,           bootload,     command} {}

  SharedState shared;
  FirmwareStore firmware;
  cybtldr::Context bootload;
  const CommandLine command;
  WorkerContext context;
  // Touched by the UI thread only.
  std::thread monitorThread;
  std::thread promptThread;
  std::thread pollThread;
  bool pollStarted = false;
  // One prompt per run: a prompt is never started while one is open, and a
  // declined update is not offered again.
  bool promptOffered = false;
};

Controller::Controller(Platform platform, UserInterface &ui)
    : state_(std::make_unique<State>(std::move(platform), ui)) {}

Controller::~Controller() { StopWorkers(); }

void Controller::Start() {
  if (state_->shared.Snapshot().stopRequested || state_->monitorThread.joinable()) return;
  state_->monitorThread = std::thread([&context = state_->context] { RunDeviceMonitor(context); });
}

void Controller::StartDueWorkers() {
  State &s = *state_;
  const StateSnapshot now = s.shared.Snapshot();
  // A device restarted after the poll ended (another device's flash ended it
  // while the question was open) needs a poll of its own.
  const bool restartUnpolled = now.pollFinished && now.restartsAwaited > 0;
  if (!now.stopRequested && (!s.pollStarted || restartUnpolled)) {
    Join(s.pollThread);
    s.shared.PollStarted();
    s.pollThread = std::thread(RunBootloaderPoll, std::ref(s.context));
    s.pollStarted = true;
  }
  if (DecideStatus(now).kind == ViewKind::Question && !s.promptOffered && !now.stopRequested) {
    s.promptOffered = true;
    s.shared.PromptOpened();
    s.promptThread = std::thread(RunUpdatePrompt, std::ref(s.context));
  }
}

PaintView Controller::Paint() const {
  return DecideStatus(state_->shared.Snapshot(), state_->command);
}

bool Controller::OfferAgain() {
  State &s = *state_;
  const StateSnapshot now = s.shared.Snapshot();
  if (!now.updateDeclined || now.promptOpen || now.updateStarted || now.stopRequested) {
    return false;
  }
  Join(s.promptThread);
  s.shared.OfferAgain();
  s.promptOffered = false;
  s.context.ui.Invalidate();
  return true;
}

void Controller::RequestStop() {
  state_->shared.RequestStop();
  state_->context.sleeper.Wake();
}

void Controller::StopWorkers() {
  State &s = *state_;
  RequestStop();
  Join(s.monitorThread);
  // A question that lives on the UI thread would otherwise never be answered.
  s.context.ui.DismissQuestion();
  Join(s.promptThread);
  s.shared.StopPolling();
  s.context.sleeper.Wake();
  // Waits for an update job that has begun (its reads time out), never for a device.
  Join(s.pollThread);
  std::lock_guard lock(s.shared.deviceAccess);
  ReleaseAppModeDevice(s.context.appDevice);
}

void Controller::AbortUpdate() { state_->bootload.Abort(); }

RunFailure Controller::failure() const { return state_->shared.Snapshot().failure; }

const CommandLine &Controller::command() const { return state_->command; }

Outcome Controller::outcome() const {
  const StateSnapshot now = state_->shared.Snapshot();
  if (now.failure.failed()) return Outcome::Failed;
  // A restarted device is still to be flashed, whatever the last read found,
  // and an open question may still restart one.
  if (now.restartsAwaited > 0 || now.promptOpen) return Outcome::Running;
  if (now.deviceState == 0 && IsCurrentFirmwareVersion(now.deviceVersion)) {
    return now.updateStarted ? Outcome::Updated : Outcome::UpToDate;
  }
  if (now.updateDeclined) return Outcome::Declined;
  if (now.updateStarted && now.pollFinished) return Outcome::StillOutdated;
  return Outcome::Running;
}

bool Controller::deviceTouched() const {
  const StateSnapshot now = state_->shared.Snapshot();
  // Set before the restart request and when a bootloader opens, so it covers both.
  return now.updateStarted;
}

ProgressView Controller::progress() const {
  const StateSnapshot now = state_->shared.Snapshot();
  return {now.rowsDone, now.rowsTotal};
}

}  // namespace tarnwick
