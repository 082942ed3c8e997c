#pragma once
// The status line of a failed update: what went wrong and what to do next, in
// words a user can act on. Every front end shows this same line.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace tarnwick {

// "Firmware update failed: <reason>. <advice>"
std::string FailureLine(std::string_view reason, std::string_view advice);

// The line for an update that ended with error. The rows written before the
// fault, of the file's rowsTotal, place a fault in a row line on its line.
std::string FailureLineFor(const std::exception &error, int32_t rowsDone, int32_t rowsTotal);

}  // namespace tarnwick
