#pragma once
// What kind of failure ended an update, for an exit code: chosen where the
// failure is recorded, from its value, never from the status line's text.

#include <exception>

namespace tarnwick {

enum class FailureKind {
  None,
  FirmwareFile,   // the model's file is missing or fails its check; nothing was sent
  NoDevice,       // the device could not be read, opened or found in its bootloader
  Device,         // the device answered with a failure
  Link,           // the USB link failed while flashing
  NoApplication,  // programmed, but the new firmware did not start
};

FailureKind FailureKindOf(const std::exception &error);

}  // namespace tarnwick
