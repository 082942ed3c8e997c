#pragma once
// How an update failed, as a value: the status line's reason and advice are
// chosen from it (failure_text.h), never from its text.

#include <stdexcept>
#include <string>

#include <tarnwick/cybtldr.hpp>

namespace tarnwick {

enum class FailureSite {
  FirmwareFile,       // the model's file cannot be read or fails its check; nothing was sent
  Run,                // the library's run failed (see failure.where)
  BootloaderOpen,     // the bootloader was found but would not open
  BootloaderRefused,  // the system denied this user the bootloader
};

// Thrown by the update job and the question; its what() is the one-line text
// of the failure (the file's check names the path and the line).
class UpdateError : public std::runtime_error {
 public:
  UpdateError(FailureSite site, std::string text, cybtldr::Failure failure = {},
              std::string linkFailure = {});

  FailureSite site() const { return site_; }
  // The library's account of a failed run or check.
  const cybtldr::Failure &failure() const { return failure_; }
  // The USB link's own words for its last failure; empty when it had none.
  const std::string &linkFailure() const { return linkFailure_; }

 private:
  FailureSite site_;
  cybtldr::Failure failure_;
  std::string linkFailure_;
};

}  // namespace tarnwick
