#pragma once
// The status line of a failed update: what went wrong and what to do next, in
// words a user can act on. Every front end shows this same line.

#include <exception>
#include <string>
#include <string_view>

namespace tarnwick {

// "Firmware update failed: <reason>. <advice>"
std::string FailureLine(std::string_view reason, std::string_view advice);

// The line for an update that ended with error: chosen from an UpdateError's
// site and the library's failure value; any other error is shown as it reads,
// with the advice to plug the device in again.
std::string FailureLineFor(const std::exception &error);

}  // namespace tarnwick
