// Loads hid.dll as a program with Windows' default DLL search does: the control
// of the planted-DLL check (scripts/windows/program-checks.sh), which shows the
// planted DLL is found when nothing keeps it out.
#include <windows.h>

int main() { return LoadLibraryW(L"hid.dll") != nullptr ? 0 : 1; }
