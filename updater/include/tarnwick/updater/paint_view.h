#pragma once
// What a front end draws after a paint: the status line, what it stands for,
// and the flash's progress.

#include <cstdint>
#include <string>

namespace tarnwick {

// Rows written so far of the rows the firmware file holds (0 of 0 before a job).
struct ProgressView {
  int32_t rowsDone = 0;
  int32_t rowsTotal = 0;
};

enum class ViewKind {
  Searching,  // no device read yet: the install, permission or in-use line
  Question,   // an outdated device, offered the update: no line
  Postponed,  // the update was declined: the windows say how to be asked again
  Updating,   // from OK, or a bootloader found, until the device is current or it fails
  UpToDate,
  Failed,
};

struct PaintView {
  ViewKind kind = ViewKind::Searching;
  std::string line;       // empty: draw nothing
  ProgressView progress;  // meaningful while kind is Updating

  // Before its first row is counted a flash has nothing to show.
  bool ShowsProgress() const { return kind == ViewKind::Updating && progress.rowsTotal > 0; }
};

}  // namespace tarnwick
