#include <tarnwick/flash/flash_run.h>

#include <exception>
#include <optional>

#include <tarnwick/cybtldr.hpp>

#include <tarnwick/flash/application_wait.h>
#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/flash/firmware_match.h>
#include <tarnwick/flash/image_info.h>
#include <tarnwick/updater/firmware_store.h>
#include <tarnwick/updater/worker_context.h>

#include "run_messages.h"

namespace tarnwick::flash {
namespace {

// The signal watcher aborts the run's context, and ends the sleeper's wait, for
// as long as this lives.
class AbortOnSignal {
 public:
  AbortOnSignal(console::Interruption *interruption, cybtldr::Context &context, Sleeper &sleeper)
      : interruption_(interruption) {
    if (interruption_ == nullptr) return;
    listener_ = interruption_->AddListener([&context, &sleeper] {
      context.Abort();
      sleeper.Wake();
    });
  }
  ~AbortOnSignal() {
    if (interruption_ != nullptr) interruption_->RemoveListener(listener_);
  }
  AbortOnSignal(const AbortOnSignal &) = delete;
  AbortOnSignal &operator=(const AbortOnSignal &) = delete;

  int signalNumber() const { return interruption_ ? interruption_->signalNumber() : 0; }

 private:
  console::Interruption *interruption_;
  uint64_t listener_ = 0;
};

int32_t Application(int app) { return app < 0 ? cybtldr::kApplicationFromName : app; }

// A node heard of as it appears gets its permissions from udev a moment later,
// and no event tells of that: a device that will not open is tried again every
// poll period for a second.
constexpr int kOpenTries = 10;

class Run {
 public:
  Run(const FlashPlatform &platform, const FlashRequest &request, Reporter &reporter,
      console::Interruption *interruption)
      : platform_(platform),
        request_(request),
        reporter_(reporter),
        interruption_(interruption),
        abort_(interruption, context_, platform.sleeper),
        action_(ActionName(request.action)) {}

  int Go() {
    // Read and checked whole before any device is touched; the run programs these bytes.
    cybtldr::Failure failure;
    std::optional<cybtldr::Image> image =
        request_.image ? request_.image : ReadImageFile(request_.file, &failure, interruption_);
    cybtldr::ImageSummary summary;
    if (image) failure = image->Check(&summary);
    if (failure.failed() && abort_.signalNumber() != 0) {
      return Finish(console::ExitCodeForSignal(abort_.signalNumber()),
                    "interrupted before any device was touched");
    }
    if (failure.failed()) return Finish(kExitBadFile, failure.InFile(request_.file));
    if (request_.action == Action::Program) {
      const SignatureCheck signature =
          CheckSignature(image->bytes(), request_.file, request_.signature);
      if (!signature.refusal.empty()) return Finish(kExitBadFile, signature.refusal);
      if (const std::string signer = SignerText(signature.verification); !signer.empty()) {
        reporter_.Note("The file is " + signer);
      }
    }
    fileDescriptor_ = ApplicationDescriptorOf(*image);
    const std::optional<BootloaderEntry> device = FindDevice();
    if (!refusal_.empty()) return Finish(kExitBadFile, refusal_);
    if (abort_.signalNumber() != 0) {
      return Finish(console::ExitCodeForSignal(abort_.signalNumber()),
                    restartSent_
                        ? "interrupted while waiting for the restarted device. It may wait "
                          "in its bootloader; " +
                              CommandAgain(request_, "program") + " finishes the update"
                        : std::string("interrupted before any device was touched"));
    }
    if (!device) return Finish(kExitNoDevice, noDeviceText_);
    return Flash(*device, *image, summary.rowCount);
  }

 private:
  std::optional<BootloaderEntry> FindDevice() {
    const HidApi &hid = platform_.hid;
    if (auto device = FindBootloader(hid, platform_.appDevice, request_.selector)) {
      // A bootloader does not tell its firmware's version: the model only.
      const std::optional<uint16_t> model = AppProductIdOfBootloader(device->productId);
      if (model && !Fits({*model, std::nullopt, device->port})) return std::nullopt;
      return device;
    }
    if (!request_.restart) {
      noDeviceText_ = NoBootloaderMessage(request_, ApplicationModeMatch());
      return std::nullopt;
    }
    // The device that the restart picks: the first that matches.
    for (const AppModeEntry &app : platform_.appDevice.List()) {
      if (!Matches(request_.selector, app)) continue;
      if (!Fits({app.productId, app.version, app.location})) return std::nullopt;
      break;
    }
    DeviceSelector follow = request_.selector;
    const RestartOutcome outcome =
        TrySoon([&] { return Restart(follow); },
                [](RestartOutcome o) { return o != RestartOutcome::NoPermission; });
    switch (outcome) {
      case RestartOutcome::NoDevice:
        noDeviceText_ =
            "no matching device in bootloader or application mode. Plug in the device and run "
            "the command again";
        return std::nullopt;
      case RestartOutcome::NoPermission:
        noDeviceText_ =
            "this user may not open the device in application mode; install the udev rule (from "
            "the package or cmake --install), then plug the device in again";
        return std::nullopt;
      case RestartOutcome::InUse:
        noDeviceText_ =
            "another program is using the device in application mode; close that program and "
            "try again";
        return std::nullopt;
      case RestartOutcome::Sent:
        break;
    }
    restartSent_ = true;
    reporter_.Note("Restart request sent; waiting for the bootloader...");
    noDeviceText_ =
        "the device did not come back in bootloader mode. Unplug it, plug it in again and run "
        "the command again";
    return WaitForBootloader(hid, platform_.appDevice, follow, platform_.sleeper, interruption_);
  }

  // Restarts the first matching device in application mode and narrows follow
  // to it: to its port, so that no other bootloader is taken for it. Where the
  // platform cannot aim at a port, the search's first device, and follow takes
  // only a bootloader that was not there before.
  RestartOutcome Restart(DeviceSelector &follow) {
    AppModeDevice &apps = platform_.appDevice;
    if (apps.CanRestartAt()) {
      for (const AppModeEntry &entry : apps.List()) {
        if (!Matches(follow, entry)) continue;
        const RestartOutcome outcome = apps.RestartAt(entry.location);
        if (outcome == RestartOutcome::Sent) follow.port = entry.location;
        return outcome;
      }
      return RestartOutcome::NoDevice;
    }
    // A port asked for cannot be told apart by the search.
    if (!follow.port.empty()) return RestartOutcome::NoDevice;
    for (const BootloaderEntry &present :
         ListBootloaderDevices(platform_.hid, platform_.appDevice)) {
      follow.others.push_back(present.path);
    }
    return RestartApplication(platform_.appDevice, follow);
  }

  // Whether the file may be written to this device; when not, refusal_ says why.
  bool Fits(const MatchTarget &target) {
    if (request_.action != Action::Program) return true;
    const MatchVerdict verdict = MatchFirmware(fileDescriptor_, request_.file, target,
                                               {request_.force, request_.allowOlder});
    refusal_ = verdict.refusal;
    if (refusal_.empty() && !verdict.warning.empty()) reporter_.Note("Warning: " + verdict.warning);
    return refusal_.empty();
  }

  // "Lorvo at 1-2" for the first matching device in application mode; empty: none.
  std::string ApplicationModeMatch() const {
    for (const AppModeEntry &app : platform_.appDevice.List()) {
      if (!Matches(request_.selector, app)) continue;
      return std::string(ModelName(app.productId)) + " at " + app.location;
    }
    return {};
  }

  int Flash(const BootloaderEntry &device, const cybtldr::Image &image, uint32_t rows) {
    const HidApi &hid = platform_.hid;
    hid_device *handle = TrySoon([&] { return hid.OpenPath(device.path.c_str()); },
                                 [](const hid_device *h) { return h != nullptr; });
    if (handle == nullptr) return Finish(kExitNoDevice, "cannot open " + device.path);
    // Listed before the run: a device of its model already in application mode is another one.
    std::optional<ProgrammedDevice> programmed;
    if (WaitsForApplication()) programmed.emplace(platform_.appDevice, device);
    reporter_.Start({action_, request_.file, device.path, rows, device.port});
    cybtldr::Failure failure;
    std::string linkFailure;
    {
      HidTransport transport(hid, handle, request_.timeoutMs, context_.StopToken());
      uint32_t done = 0;
      failure = context_.Run(static_cast<cybtldr::Action>(request_.action), image,
                             Application(request_.app), transport,
                             [&](uint8_t, uint16_t) { reporter_.Progress(++done, rows); });
      linkFailure = transport.lastFailure();
    }
    hid.Close(handle);
    if (!failure.failed()) {
      const std::string message = CyBtldr_ResultText(failure.result);
      if (programmed) return AwaitApplication(*programmed, message);
      return Finish(kExitSuccess, message, failure.result);
    }
    const std::string message = failure.aborted() ? InterruptedMessage(request_, failure, rows)
                                                  : FailureMessage(request_, failure, linkFailure);
    return Finish(ExitCodeFor(failure, abort_.signalNumber()), message, failure.result);
  }

  // Up to kOpenTries attempts a poll period apart, until one is accepted or a signal comes.
  template <typename Attempt, typename Accepted>
  auto TrySoon(Attempt attempt, Accepted accepted) -> decltype(attempt()) {
    auto result = attempt();
    for (int tries = 1; !accepted(result) && tries < kOpenTries && abort_.signalNumber() == 0;
         ++tries) {
      platform_.sleeper.Sleep(kPollPeriod);
      result = attempt();
    }
    return result;
  }

  // Verify changes nothing and erase leaves no application to start: only program waits.
  bool WaitsForApplication() const {
    return request_.action == Action::Program && request_.waitForApplication;
  }

  int AwaitApplication(const ProgrammedDevice &programmed, const std::string &message) {
    reporter_.Note("Waiting for the device to start its new firmware...");
    const ApplicationWait wait =
        platform_.recordedWait ? platform_.recordedWait()
                               : WaitForApplication(programmed, platform_.sleeper, interruption_);
    if (platform_.markWait && !wait.interrupted) platform_.markWait(wait);
    if (wait.device) return Finish(kExitSuccess, message, Success, wait.device->version);
    if (wait.interrupted) {
      return Finish(console::ExitCodeForSignal(abort_.signalNumber()),
                    "interrupted while waiting for the device to start its new firmware; it was "
                    "programmed, and starts it by itself or when plugged in again",
                    Success);
    }
    return Finish(kExitStaysInBootloader,
                  "its new firmware did not start within 30 s, and the device stays in its "
                  "bootloader. Unplug it and plug it back in, or run " +
                      CommandAgain(request_, "program") + " again",
                  Success);
  }

  int Finish(int code, const std::string &message, std::optional<BootloadResult> result = {},
             std::optional<uint16_t> version = {}) {
    RunEnd end{action_, code, result, result ? CyBtldr_ResultText(*result) : "", message, version};
    reporter_.Finish(end);
    return code;
  }

  const FlashPlatform &platform_;
  const FlashRequest &request_;
  Reporter &reporter_;
  console::Interruption *interruption_;
  cybtldr::Context context_;
  AbortOnSignal abort_;
  std::string action_;
  std::string noDeviceText_;
  bool restartSent_ = false;
  std::optional<DeviceDescriptor> fileDescriptor_;
  std::string refusal_;  // the file does not fit the device found; nothing was touched
};

}  // namespace

const char *ActionName(Action action) {
  switch (action) {
    case Action::Program:
      return "program";
    case Action::Verify:
      return "verify";
    case Action::Erase:
      return "erase";
  }
  return "?";
}

int RunFlash(const FlashPlatform &platform, const FlashRequest &request, Reporter &reporter,
             console::Interruption *interruption) {
  return Run(platform, request, reporter, interruption).Go();
}

}  // namespace tarnwick::flash
