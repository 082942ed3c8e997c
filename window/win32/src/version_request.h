#pragma once

namespace tarnwick::windows {

// True when the command line asks for --version; the version is then shown
// on the console the program was started from, or in a message box without one.
bool AnswerVersionRequest();

}  // namespace tarnwick::windows
