#include "tarnwick/updater/update_job.h"

#include <atomic>

#include <tarnwick/cybtldr.h>
#include <tarnwick/updater/firmware_image_summary.h>

#include "tarnwick/updater/texts.h"

namespace tarnwick {
namespace {

struct ProgressSink {
  UpdateProgress &progress;
  UserInterface &ui;
};

// RowProgressCallback is a plain function pointer without a context, so the
// job's progress counters are reached through this process-wide pointer; it is
// set only while the one bootload of the job runs.
std::atomic<ProgressSink *> currentProgressSink{nullptr};

void AdvanceRowProgress(uint8_t, uint16_t) {
  ProgressSink *sink = currentProgressSink;
  if (sink == nullptr) return;
  ++sink->progress.rowsDone;
  sink->ui.Invalidate();
}

// Sets the process-wide pointers of one bootload and clears them on every path.
class BootloadScope {
 public:
  BootloadScope(const HidApi &hid, hid_device *device, ProgressSink &sink) {
    SetCurrentHidDevice(&hid, device);
    currentProgressSink = &sink;
  }
  ~BootloadScope() {
    currentProgressSink = nullptr;
    SetCurrentHidDevice(nullptr, nullptr);
  }
  BootloadScope(const BootloadScope &) = delete;
  BootloadScope &operator=(const BootloadScope &) = delete;
};

}  // namespace

UpdateFailed::UpdateFailed(int32_t result) : std::runtime_error(texts::kUpdateFailed), result_(result) {}

std::string UpdateFailed::detail() const { return CyBtldr_ResultText(result_); }

void RunUpdateJob(WorkerContext &context, const BootloaderDevice &device, uint16_t productId) {
  const std::string path = BuildFirmwarePath(context.programFolder, productId);
  // Rejects a missing or bad file before any packet is sent; its message names the path.
  const firmware::FirmwareImageSummary summary(path);

  UpdateProgress &progress = context.state.progress;
  progress.rowsDone = 0;
  progress.rowsTotal = summary.rowCount();
  ProgressSink sink{progress, context.ui};

  const BootloaderTransport transport{TransportNoOp, TransportNoOp, HidReadPacket, HidWritePacket,
                                      static_cast<uint32_t>(kMaxHidPacket)};
  BootloadResult result;
  {
    BootloadScope scope(*device.hid, device.hidDevice, sink);
    result = CyBtldr_Program(path.c_str(), &transport, AdvanceRowProgress);
  }
  if (result != Success) throw UpdateFailed(result);
}

}  // namespace tarnwick
