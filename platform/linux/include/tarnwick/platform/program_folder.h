#pragma once

#include <string>

namespace tarnwick {

// The folder of the running program, with its trailing '/', from /proc/self/exe.
// Throws std::runtime_error when the link cannot be read.
std::string ProgramFolder();

}  // namespace tarnwick
