/*
 * Programs one device: takes the checked image for the product, opens a HID transport, runs the
 * bootloader's program action and turns a failed result into an exception.
 */
#include "tarnwick/updater/update_job.h"

#include <tarnwick/cybtldr.hpp>
#include <tarnwick/transport/hid_transport.h>

#include "tarnwick/updater/firmware_store.h"
#include "tarnwick/updater/texts.h"
#include "tarnwick/updater/update_error.h"

namespace tarnwick {

void RunUpdateJob(WorkerContext &context, const BootloaderDevice &device, uint16_t productId) {
  // Read and checked whole before any packet is sent, once per run.
  const std::shared_ptr<const CheckedImage> firmware = context.firmware.Get(productId);

  // Comes after Get, so a firmware file that is refused leaves the job unstarted, and before Run,
  // so the total is set when rows begin to count.
  context.state.JobStarted(static_cast<int32_t>(firmware->summary.rowCount));
  HidTransport transport(*device.hid, device.hidDevice, kHidReadTimeoutMs,
                         context.bootload.StopToken());
  const cybtldr::Failure failure =
      context.bootload.Run(cybtldr::Action::Program, firmware->image, cybtldr::kNoApplication,
                           transport, [&](uint8_t, uint16_t) {
                             context.state.RowWritten();
                             context.ui.Invalidate();
                           });
  if (failure.failed()) {
    // The link's own failure is copied here because the transport ends with this function.
    throw UpdateError(FailureSite::Run, texts::kUpdateFailed, failure, transport.lastFailure());
  }
}

}  // namespace tarnwick
