#include "tarnwick/updater/update_job.h"

#include <tarnwick/cybtldr.hpp>
#include <tarnwick/transport/hid_transport.h>

#include "tarnwick/updater/firmware_store.h"

namespace tarnwick {

RunFailure RunUpdateJob(WorkerContext &context, const BootloaderDevice &device,
                        uint16_t productId) {
  // Read and checked whole before any packet is sent, once per run.
  RunFailure failure;
  const std::shared_ptr<const CheckedImage> firmware = context.firmware.Get(productId, &failure);
  if (firmware == nullptr) return failure;

  const uint32_t rows = firmware->summary.rowCount;
  context.state.JobStarted(static_cast<int32_t>(rows));
  HidTransport transport(*device.hid, device.hidDevice, kHidReadTimeoutMs,
                         context.bootload.StopToken());
  const cybtldr::Failure run =
      context.bootload.Run(cybtldr::Action::Program, firmware->image, cybtldr::kNoApplication,
                           transport, [&](uint8_t, uint16_t) {
                             context.state.RowWritten();
                             context.ui.Invalidate();
                           });
  // The updater restarts only a device running its application, which was therefore whole.
  failure = FailureOfRun(run, cybtldr::Action::Program, context.state.Snapshot().restartSent,
                         transport.lastFailure());
  failure.subject = firmware->image.name();
  failure.rows = rows;
  return failure;
}

}  // namespace tarnwick
