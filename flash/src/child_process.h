#pragma once
// Runs this program again (its own file) with other arguments and waits for it:
// child_process.cpp (fork and exec) or child_process_windows.cpp.

#include <string>
#include <vector>

#include <tarnwick/frontend/interruption.h>

namespace tarnwick::flash {

// arguments[0] is the program's name. Returns the child's exit code, 128 + the
// signal that ended it. A signal raised on interruption meanwhile is passed on
// to the child, which ends its run cleanly (on Windows the child shares the
// console and gets the same Ctrl+C itself).
int RunThisProgram(const std::vector<std::string> &arguments, console::Interruption *interruption);

}  // namespace tarnwick::flash
