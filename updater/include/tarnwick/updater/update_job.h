#pragma once
// The update job: vet the model's firmware file, then flash it.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "bootloader_device.h"
#include "worker_context.h"

namespace tarnwick {

// The runner's result, as an exception whose message is the status line's text.
class UpdateFailed : public std::runtime_error {
 public:
  explicit UpdateFailed(int32_t result, std::string linkFailure = {});
  int32_t result() const { return result_; }
  std::string detail() const;  // the result by name
  // The USB link's own words for its last failure; empty when it had none.
  const std::string &linkFailure() const { return linkFailure_; }

 private:
  int32_t result_;
  std::string linkFailure_;
};

// Throws FirmwareFileError for a file that fails the strict check (before any
// packet), what FirmwareImageSummary throws, and UpdateFailed when the runner fails.
// Counts the rows written into context.state.
void RunUpdateJob(WorkerContext &context, const BootloaderDevice &device, uint16_t productId);

}  // namespace tarnwick
