#include <tarnwick/flash/flash_run.h>

#include <atomic>
#include <exception>
#include <optional>

#include <tarnwick/cybtldr.h>
#include <tarnwick/transport/transport_binding.h>
#include <tarnwick/updater/firmware_check.h>

#include <tarnwick/flash/application_file.h>
#include <tarnwick/flash/exit_codes.h>

namespace tarnwick::flash {
namespace {

// Rows to the reporter; an abort that came before the runner began reaches it here.
class ReportingSink final : public RowProgressSink {
 public:
  ReportingSink(Reporter &reporter, uint32_t total, const std::atomic<bool> &abort)
      : reporter_(reporter), total_(total), abort_(abort) {}
  void RowDone(uint8_t, uint16_t) override {
    reporter_.Progress(++done_, total_);
    if (abort_) CyBtldr_Abort();
  }

 private:
  Reporter &reporter_;
  uint32_t total_;
  uint32_t done_ = 0;
  const std::atomic<bool> &abort_;
};

// The signal watcher aborts the runner for as long as this lives.
class AbortOnSignal {
 public:
  explicit AbortOnSignal(console::Interruption *interruption) : interruption_(interruption) {
    if (interruption_ == nullptr) return;
    interruption_->SetListener([this] {
      abort_ = true;
      CyBtldr_Abort();
    });
  }
  ~AbortOnSignal() {
    if (interruption_ != nullptr) interruption_->SetListener({});
  }
  AbortOnSignal(const AbortOnSignal &) = delete;
  AbortOnSignal &operator=(const AbortOnSignal &) = delete;

  const std::atomic<bool> &requested() const { return abort_; }
  int signalNumber() const { return interruption_ ? interruption_->signalNumber() : 0; }

 private:
  console::Interruption *interruption_;
  std::atomic<bool> abort_{false};
};

BootloadResult RunAction(Action action, const char *path, const TransportBinding &binding) {
  switch (action) {
    case Action::Program:
      return CyBtldr_Program(path, binding.record(), binding.progressCallback());
    case Action::Verify:
      return CyBtldr_Verify(path, binding.record(), binding.progressCallback());
    case Action::Erase:
      return CyBtldr_Erase(path, binding.record(), binding.progressCallback());
  }
  return NoTransport;
}

class Run {
 public:
  Run(const FlashPlatform &platform, const FlashRequest &request, Reporter &reporter,
      console::Interruption *interruption)
      : platform_(platform),
        request_(request),
        reporter_(reporter),
        interruption_(interruption),
        abort_(interruption),
        action_(ActionName(request.action)) {}

  int Go() {
    uint32_t rows = 0;
    try {
      rows = CheckFirmwareFile(request_.file);
    } catch (const FirmwareFileError &error) {
      return Finish(kExitBadFile, error.what());
    }
    const std::optional<BootloaderEntry> device = FindDevice();
    if (abort_.signalNumber() != 0) {
      return Finish(console::ExitCodeForSignal(abort_.signalNumber()), "interrupted");
    }
    if (!device) return Finish(kExitNoDevice, noDeviceText_);
    return Flash(*device, rows);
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

  int Flash(const BootloaderEntry &device, uint32_t rows) {
    const ApplicationFile file(request_.file, request_.app);
    const HidApi &hid = platform_.hid;
    hid_device *handle = hid.OpenPath(device.path.c_str());
    if (handle == nullptr) return Finish(kExitNoDevice, "cannot open " + device.path);
    reporter_.Start({action_, request_.file, device.path, rows});
    BootloadResult result = Success;
    std::string linkFailure;
    {
      HidTransport transport(hid, handle, request_.timeoutMs);
      ReportingSink sink(reporter_, rows, abort_.requested());
      const TransportBinding binding(transport, &sink);
      result = RunAction(request_.action, file.path().c_str(), binding);
      linkFailure = transport.lastFailure();
    }
    hid.Close(handle);
    std::string message = CyBtldr_ResultText(result);
    if (!linkFailure.empty()) message += " (" + linkFailure + ")";
    return Finish(ExitCodeForResult(result, abort_.signalNumber()), message, result);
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
  try {
    return Run(platform, request, reporter, interruption).Go();
  } catch (const std::exception &error) {
    // Only the link for --app can fail here, before anything was sent.
    reporter.Finish({ActionName(request.action), kExitBadFile, std::nullopt, "", error.what()});
    return kExitBadFile;
  }
}

}  // namespace tarnwick::flash
