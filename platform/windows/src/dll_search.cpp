/*
 * Narrows the process's default DLL search, for later loads, to System32.
 */
#include "tarnwick/windows/dll_search.h"

#include <windows.h>

namespace tarnwick::windows {

void LoadDllsFromSystem32Only() { SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32); }

}  // namespace tarnwick::windows
