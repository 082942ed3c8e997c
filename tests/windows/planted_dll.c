// A DLL planted beside a program under a system DLL's name (the checks copy it
// as hid.dll): loading it leaves the file "planted-dll-loaded" beside it.
#include <windows.h>

#include <wchar.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  static const wchar_t kMarker[] = L"planted-dll-loaded";
  wchar_t path[MAX_PATH + 32];
  DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  while (length > 0 && path[length - 1] != L'\\') --length;
  wcscpy(path + length, kMarker);
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return TRUE;
}
