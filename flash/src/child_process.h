#pragma once
// Runs this program again (/proc/self/exe) with other arguments and waits for it.

#include <string>
#include <vector>

#include "interruption.h"

namespace tarnwick::flash {

// arguments[0] is the program's name. Returns the child's exit code, 128 + the
// signal that ended it. A signal raised on interruption meanwhile is passed on
// to the child, which ends its run cleanly.
int RunThisProgram(const std::vector<std::string> &arguments, console::Interruption *interruption);

}  // namespace tarnwick::flash
