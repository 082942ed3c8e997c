#pragma once
// What the console program takes from the system it runs on; one source file
// per system (console_system_linux.cpp, console_system_windows.cpp).

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include <tarnwick/console/console_run.h>

namespace tarnwick::console {

// First thing in main, before any thread starts.
void PrepareProcess();

// Standard input is a terminal, which echoes what is typed.
bool InputIsTerminal();
// Standard output is a terminal, where a bar can be redrawn in place.
bool OutputIsTerminal();

// Standard input as the question's answer, read so that Cancel ends a read under way.
std::unique_ptr<AnswerInput> StandardInput();

// The program's folder, with its trailing separator, as the library opens
// files there; none when its name cannot be given to the library.
std::optional<std::string> ProgramFolder();

// One run against the system's own device (application mode and hidapi),
// waiting for it as the system best allows.
int RunOnDevice(const std::string &programFolder, const RunOptions &options, AnswerInput &in,
                std::ostream &out);

}  // namespace tarnwick::console
