#pragma once
// Where the program's run-time DLL loads look.

namespace tarnwick::windows {

// From here on, LoadLibrary finds DLLs in System32 only (hidapi's hid.dll and
// cfgmgr32.dll, WinUSB), never one planted beside the program or in the current
// directory. Call it first, before any thread starts. Load-time imports are not
// affected: they are Windows' own DLLs only, as the library is linked in.
void LoadDllsFromSystem32Only();

}  // namespace tarnwick::windows
