#pragma once
// How wide the console on standard output is, for text drawn to fit it.

namespace tarnwick::windows {

// Its window's columns; 0 when standard output is no console.
int ConsoleColumns();

}  // namespace tarnwick::windows
