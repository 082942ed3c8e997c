#include <tarnwick/flash/flash_run.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <utility>

#include <tarnwick/cybtldr.hpp>

#include <tarnwick/flash/application_wait.h>
#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/flash/firmware_match.h>
#include <tarnwick/flash/image_info.h>
#include <tarnwick/flash/mode_change.h>
#include <tarnwick/updater/firmware_store.h>
#include <tarnwick/updater/run_failure.h>
#include <tarnwick/updater/worker_context.h>

namespace tarnwick::flash {
namespace {

// The signal watcher aborts the run's context, and ends the sleeper's wait, for
// as long as this lives.
class AbortOnSignal {
 public:
  AbortOnSignal(frontend::Interruption *interruption, cybtldr::Context &context, Sleeper &sleeper)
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
  frontend::Interruption *interruption_;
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
      frontend::Interruption *interruption)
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
    if (request_.image && request_.checkedRows) {
      summary.rowCount = *request_.checkedRows;
    } else if (image) {
      failure = image->Check(&summary);
    }
    if (failure.failed() && abort_.signalNumber() != 0) {
      return Fail(FailureAt(FailureKind::Interrupted, FailureStep::File, DeviceAfter::Untouched));
    }
    if (failure.failed()) return Fail(FailureOfFile(failure, request_.file));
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
      return Fail(FailureAt(FailureKind::Interrupted,
                            restartSent_ ? FailureStep::WaitForBootloader : FailureStep::Search,
                            restartSent_ ? DeviceAfter::Unknown : DeviceAfter::Untouched));
    }
    if (!device) return Fail(noDevice_);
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
      noDevice_ = FailureAt(FailureKind::NoDevice, FailureStep::Search, DeviceAfter::Untouched);
      noDevice_.inApplication = ApplicationModeMatch();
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
        TrySoon([&] { return RestartMatching(platform_, follow); },
                [](RestartOutcome o) { return o != RestartOutcome::NoPermission; });
    if (outcome != RestartOutcome::Sent) {
      noDevice_ = FailureAt(FailureKind::NoDevice, FailureStep::Restart, DeviceAfter::Untouched);
      noDevice_.refused = outcome == RestartOutcome::NoPermission;
      noDevice_.inUse = outcome == RestartOutcome::InUse;
      return std::nullopt;
    }
    restartSent_ = true;
    reporter_.Note("Restart request sent; waiting for the bootloader...");
    noDevice_ = FailureAt(FailureKind::NoDevice, FailureStep::WaitForBootloader);
    return WaitForBootloader(hid, platform_.appDevice, follow, platform_.sleeper, interruption_);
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
    if (handle == nullptr) {
      RunFailure failure =
          FailureAt(FailureKind::NoDevice, FailureStep::Open, DeviceAfter::Untouched);
      failure.subject = device.path;
      failure.port = device.port;
      return Fail(failure);
    }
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
      if (programmed) return AwaitApplication(*programmed, message, device.port);
      return Finish(kExitSuccess, message, failure.result);
    }
    RunFailure failed =
        FailureOfFlash(request_, failure, restartSent_, std::move(linkFailure), rows, device.port);
    failed.signal = abort_.signalNumber();
    return Fail(failed, failure.result);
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

  int AwaitApplication(const ProgrammedDevice &programmed, const std::string &message,
                       const std::string &port) {
    reporter_.Note("Waiting for the device to start its new firmware...");
    const ApplicationWait wait =
        platform_.recordedWait ? platform_.recordedWait()
                               : WaitForApplication(programmed, platform_.sleeper, interruption_);
    if (platform_.markWait && !wait.interrupted) platform_.markWait(wait);
    if (wait.device) return Finish(kExitSuccess, message, Success, wait.device->version);
    RunFailure failure = wait.interrupted
                             ? FailureAt(FailureKind::Interrupted, FailureStep::WaitForApplication)
                             : FailureAt(FailureKind::NoApplication,
                                         FailureStep::WaitForApplication, DeviceAfter::Bootloader);
    failure.signal = abort_.signalNumber();
    failure.port = port;
    return Fail(failure, Success);
  }

  int Fail(RunFailure failure, std::optional<BootloadResult> result = {}) {
    if (failure.kind == FailureKind::Interrupted) failure.signal = abort_.signalNumber();
    failure = OfRequest(request_, std::move(failure));
    return Finish(frontend::ExitCodeFor(failure),
                  DescribeFailure(failure, CommandLineOf(request_)).text, result);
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
  frontend::Interruption *interruption_;
  cybtldr::Context context_;
  AbortOnSignal abort_;
  std::string action_;
  RunFailure noDevice_;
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

CommandLine CommandLineOf(const FlashRequest &request) {
  CommandLine command = request.command;
  command.program = Program::Flash;
  command.action = ActionName(request.action);
  command.file = request.file;
  command.port = request.selector.port;
  command.path = request.selector.path;
  if (request.selector.vendorId && request.selector.productId) {
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", *request.selector.vendorId,
                  *request.selector.productId);
    command.usbIds = ids;
  }
  command.app = request.app;
  return command;
}

RunFailure FailureOfFlash(const FlashRequest &request, const cybtldr::Failure &failure,
                          bool restarted, std::string linkWords, uint32_t rows, std::string port) {
  RunFailure failed = FailureOfRun(failure, static_cast<cybtldr::Action>(request.action), restarted,
                                   std::move(linkWords));
  failed.subject = request.file;
  failed.rows = rows;
  failed.port = std::move(port);
  return OfRequest(request, std::move(failed));
}

RunFailure OfRequest(const FlashRequest &request, RunFailure failure) {
  // A recording answered in place of the device: there is none to speak of.
  if (!request.command.replay.empty() && failure.device != DeviceAfter::Untouched) {
    failure.device = DeviceAfter::Recording;
  }
  return failure;
}

int RunFlash(const FlashPlatform &platform, const FlashRequest &request, Reporter &reporter,
             frontend::Interruption *interruption) {
  return Run(platform, request, reporter, interruption).Go();
}

}  // namespace tarnwick::flash
