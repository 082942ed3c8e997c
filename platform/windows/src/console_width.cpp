#include "tarnwick/windows/console_width.h"

#include <windows.h>

namespace tarnwick::windows {

int ConsoleColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) == 0) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace tarnwick::windows
