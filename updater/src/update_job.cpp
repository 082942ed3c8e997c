#include "tarnwick/updater/update_job.h"

#include <utility>

#include <tarnwick/cybtldr.h>
#include <tarnwick/transport/hid_transport.h>
#include <tarnwick/transport/transport_binding.h>
#include <tarnwick/updater/firmware_image_summary.h>

#include "tarnwick/updater/firmware_check.h"
#include "tarnwick/updater/firmware_path.h"
#include "tarnwick/updater/texts.h"

namespace tarnwick {
namespace {

// Counts rows into the job's progress and has the window repainted.
class ProgressSink final : public RowProgressSink {
 public:
  ProgressSink(SharedState &state, UserInterface &ui) : state_(state), ui_(ui) {}
  void RowDone(uint8_t, uint16_t) override {
    state_.RowWritten();
    ui_.Invalidate();
    // The library forgets an abort requested before its run began.
    if (state_.abortRequested) CyBtldr_Abort();
  }

 private:
  SharedState &state_;
  UserInterface &ui_;
};

}  // namespace

UpdateFailed::UpdateFailed(int32_t result, std::string linkFailure)
    : std::runtime_error(texts::kUpdateFailed),
      result_(result),
      linkFailure_(std::move(linkFailure)) {}

std::string UpdateFailed::detail() const { return CyBtldr_ResultText(result_); }

void RunUpdateJob(WorkerContext &context, const BootloaderDevice &device, uint16_t productId) {
  const std::string path = BuildFirmwarePath(context.programFolder, productId);
  CheckFirmwareFile(path);

  // Rejects a missing or bad file before any packet is sent; its message names the path.
  const FirmwareImageSummary summary(path);

  context.state.JobStarted(summary.rowCount());
  ProgressSink sink(context.state, context.ui);

  HidTransport transport(*device.hid, device.hidDevice);
  const TransportBinding binding(transport, &sink);
  const BootloadResult result =
      CyBtldr_Program(path.c_str(), binding.record(), binding.progressCallback());
  if (result != Success) throw UpdateFailed(result, transport.lastFailure());
}

}  // namespace tarnwick
