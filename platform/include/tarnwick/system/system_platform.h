#pragma once
// The system the program runs on, as one bundle and a few process facts: one
// definition per system (platform/linux, platform/windows), chosen by CMake.

#include <memory>
#include <optional>
#include <string>

#include <tarnwick/updater/answer_input.h>
#include <tarnwick/updater/platform_bundle.h>

namespace tarnwick::system {

// First thing in main, before any thread starts and before anything is loaded.
void PrepareProcess();

// Standard input is a terminal, which echoes what is typed.
bool InputIsTerminal();
// Standard output is a terminal, where a line can be redrawn in place.
bool OutputIsTerminal();
// The width of the terminal on standard output; 80 when it does not tell.
int OutputColumns();

// Standard input as the update question's answer, read so that Cancel ends
// a read under way.
std::unique_ptr<AnswerInput> StandardInput();

// The folder of the running program, with its trailing separator, in the
// library's path encoding; none when the system does not tell it.
std::optional<std::string> ProgramFolder();

// The system's devices, hidapi and the waits for them.
std::unique_ptr<PlatformBundle> OpenSystemPlatform(DeviceWaits waits);

}  // namespace tarnwick::system
