#include <tarnwick/flash/flash_run.h>

#include <exception>
#include <optional>

#include <tarnwick/cybtldr.hpp>

#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/flash/image_info.h>

namespace tarnwick::flash {
namespace {

// The signal watcher aborts the run's context for as long as this lives.
class AbortOnSignal {
 public:
  AbortOnSignal(console::Interruption *interruption, cybtldr::Context &context)
      : interruption_(interruption) {
    if (interruption_ == nullptr) return;
    interruption_->SetListener([&context] { context.Abort(); });
  }
  ~AbortOnSignal() {
    if (interruption_ != nullptr) interruption_->SetListener({});
  }
  AbortOnSignal(const AbortOnSignal &) = delete;
  AbortOnSignal &operator=(const AbortOnSignal &) = delete;

  int signalNumber() const { return interruption_ ? interruption_->signalNumber() : 0; }

 private:
  console::Interruption *interruption_;
};

int32_t Application(int app) { return app < 0 ? cybtldr::kApplicationFromName : app; }

class Run {
 public:
  Run(const FlashPlatform &platform, const FlashRequest &request, Reporter &reporter,
      console::Interruption *interruption)
      : platform_(platform),
        request_(request),
        reporter_(reporter),
        interruption_(interruption),
        abort_(interruption, context_),
        action_(ActionName(request.action)) {}

  int Go() {
    // Read and checked whole before any device is touched; the run programs these bytes.
    cybtldr::Failure failure;
    std::optional<cybtldr::Image> image = ReadImageFile(request_.file, &failure);
    cybtldr::ImageSummary summary;
    if (image) failure = image->Check(&summary);
    if (failure.failed()) return Finish(kExitBadFile, failure.InFile(request_.file));
    const std::optional<BootloaderEntry> device = FindDevice();
    if (abort_.signalNumber() != 0) {
      return Finish(console::ExitCodeForSignal(abort_.signalNumber()), "interrupted");
    }
    if (!device) return Finish(kExitNoDevice, noDeviceText_);
    return Flash(*device, *image, summary.rowCount);
  }

 private:
  std::optional<BootloaderEntry> FindDevice() {
    if (auto device = FindBootloader(platform_.hid, request_.selector)) return device;
    noDeviceText_ = "no matching device in bootloader mode";
    if (!request_.restart) return std::nullopt;
    switch (RestartApplication(platform_.appDevice, request_.selector)) {
      case RestartOutcome::NoDevice:
        noDeviceText_ = "no matching device in bootloader or application mode";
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
    reporter_.Note("Restart request sent; waiting for the bootloader...");
    noDeviceText_ = "the device did not come back in bootloader mode";
    return WaitForBootloader(platform_.hid, request_.selector, platform_.sleeper, interruption_);
  }

  int Flash(const BootloaderEntry &device, const cybtldr::Image &image, uint32_t rows) {
    const HidApi &hid = platform_.hid;
    hid_device *handle = hid.OpenPath(device.path.c_str());
    if (handle == nullptr) return Finish(kExitNoDevice, "cannot open " + device.path);
    reporter_.Start({action_, request_.file, device.path, rows});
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
    std::string message = CyBtldr_ResultText(failure.result);
    if (!linkFailure.empty()) message += " (" + linkFailure + ")";
    return Finish(ExitCodeFor(failure, abort_.signalNumber()), message, failure.result);
  }

  int Finish(int code, const std::string &message, std::optional<BootloadResult> result = {}) {
    RunEnd end{action_, code, result, result ? CyBtldr_ResultText(*result) : "", message};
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
