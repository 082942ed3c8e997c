#pragma once
// What the end of a run of program, verify or erase tells the user: what
// happened, in words, where the device is now, and the command that goes on.

#include <string>

#include <tarnwick/cybtldr.hpp>
#include <tarnwick/flash/flash_run.h>

namespace tarnwick::flash {

// The command line that runs this request's action again on the same device:
// "tarnwick-flash program Lorvo.cyacd", with option after the action.
std::string CommandAgain(const FlashRequest &request, const char *action,
                         const std::string &option = {});

// A failed run of the library; linkFailure is the USB link's own words, if any.
std::string FailureMessage(const FlashRequest &request, const cybtldr::Failure &failure,
                           const std::string &linkFailure);

// The run was interrupted after failure.rowsDone rows.
std::string InterruptedMessage(const FlashRequest &request, const cybtldr::Failure &failure,
                               uint32_t rows);

// No device in bootloader mode; appModel names a matching device in
// application mode ("Lorvo at 1-2"), empty when there is none.
std::string NoBootloaderMessage(const FlashRequest &request, const std::string &appModel);

}  // namespace tarnwick::flash
