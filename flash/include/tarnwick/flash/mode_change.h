#pragma once
// restart and leave: a device's mode changed without programming it, as
// dfu-util -e and -R do.

#include <tarnwick/flash/flash_run.h>

namespace tarnwick::flash {

// Restarts the first device in application mode that follow matches and
// narrows follow to it: to its port, so that no other bootloader is taken for
// it. Where the platform cannot aim at a port, the search's first device, and
// follow takes only a bootloader that was not there before.
RestartOutcome RestartMatching(const FlashPlatform &platform, DeviceSelector &follow);

// restart: application mode to bootloader, waiting for the bootloader on the
// same port. Returns the exit code.
int RunRestart(const FlashPlatform &platform, const FlashRequest &request, Reporter &reporter,
               frontend::Interruption *interruption);

// leave: bootloader to application with Exit Bootloader; waits for the
// application unless request.waitForApplication is false.
int RunLeave(const FlashPlatform &platform, const FlashRequest &request, Reporter &reporter,
             frontend::Interruption *interruption);

}  // namespace tarnwick::flash
