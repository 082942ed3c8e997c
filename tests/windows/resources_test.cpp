// The window's resources, linked into this test program from the same script,
// and the manifest and VERSIONINFO of every shipped file.
#include <windows.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include <tarnwick/version.h>
#include <tarnwick/windows/wide_text.h>

namespace {

// The handle of the running program itself. GetModuleHandleW adds no reference, so no caller frees
// it.
HMODULE Self() { return GetModuleHandleW(nullptr); }

// Returns an empty string for an id that is not there, because the buffer starts zeroed. A
// resource longer than 99 characters comes back cut, and the comparison with its full text then
// fails.
std::wstring String(UINT id) {
  wchar_t buffer[100] = {};  // the size the window code loads them into
  LoadStringW(Self(), id, buffer, 100);
  return buffer;
}

// Looks the entry up by position because a popup such as File has no command id to ask for. The
// text keeps its ampersand and tab, so the mnemonic and the shortcut shown are compared too.
std::wstring MenuText(HMENU menu, UINT position) {
  wchar_t buffer[64] = {};
  GetMenuStringW(menu, position, buffer, 64, MF_BYPOSITION);
  return buffer;
}

TEST(Resources, HoldTheTitleAndTheClassName) {
  EXPECT_EQ(String(103), L"Ostrel Kestrin, Lorvo, Tamble Updater");
  // The string, the menu and the accelerator table all use 109. Ids are separate for each resource
  // type, so they do not clash.
  EXPECT_EQ(String(109), L"TARNWICK");
}

TEST(Resources, MenuIsFileWithCheckAgainAndExitWithMnemonics) {
  HMENU menu = LoadMenuW(Self(), MAKEINTRESOURCEW(109));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 1);
  EXPECT_EQ(MenuText(menu, 0), L"&File");
  // The popup belongs to the menu bar. DestroyMenu on the bar destroys it as well, so it is not
  // destroyed on its own.
  HMENU file = GetSubMenu(menu, 0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetMenuItemID(file, 0), 106u);
  EXPECT_EQ(MenuText(file, 0), L"&Check again");
  // The same command id as the Ctrl+Q accelerator, so the key and the menu entry send one command.
  EXPECT_EQ(GetMenuItemID(file, 2), 105u);
  EXPECT_EQ(MenuText(file, 2), L"E&xit\tCtrl+Q");
  DestroyMenu(menu);
}

TEST(Resources, CtrlQIsExit) {
  HACCEL table = LoadAcceleratorsW(Self(), MAKEINTRESOURCEW(109));
  ASSERT_NE(table, nullptr);
  ACCEL entries[4] = {};
  // There is room for four entries so that a second accelerator would be copied and counted, and
  // would fail the check for 1.
  ASSERT_EQ(CopyAcceleratorTableW(table, entries, 4), 1);
  // FVIRTKEY makes the key a virtual-key code, so Q works with or without Caps Lock. The mask also
  // shows that neither Shift nor Alt is asked for.
  EXPECT_EQ(entries[0].fVirt & (FVIRTKEY | FCONTROL | FSHIFT | FALT), FVIRTKEY | FCONTROL);
  EXPECT_EQ(entries[0].key, 'Q');
  EXPECT_EQ(entries[0].cmd, 105);
  DestroyAcceleratorTable(table);
}

TEST(Resources, IconGroups107And108LoadAtTheirSizes) {
  const struct {
    UINT id;
    int size;
  } icons[] = {{107, 32}, {107, 48}, {108, 16}};
  for (const auto &icon : icons) {
    // Loaded without LR_SHARED, so each icon belongs to the test and is destroyed below.
    HANDLE loaded =
        LoadImageW(Self(), MAKEINTRESOURCEW(icon.id), IMAGE_ICON, icon.size, icon.size, 0);
    EXPECT_NE(loaded, nullptr) << icon.id << " at " << icon.size;
    if (loaded != nullptr) DestroyIcon(static_cast<HICON>(loaded));
  }
}

// The shipped files, beside this test program in the build's bin folder.
constexpr const wchar_t *kPrograms[] = {L"tarnwick.exe", L"tarnwick-console.exe",
                                        L"tarnwick-flash.exe"};

// The manifest as a program file carries it; empty when there is none.
std::string Manifest(const wchar_t *file) {
  // As a data file the program is only mapped: none of its code runs and its imports are not
  // loaded.
  HMODULE module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return {};
  std::string text;
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    const auto *bytes = static_cast<const char *>(LockResource(LoadResource(module, found)));
    // A resource has no terminating null, so its length comes from SizeofResource. The bytes are
    // copied here because FreeLibrary unmaps them.
    if (bytes != nullptr) text.assign(bytes, SizeofResource(module, found));
  }
  FreeLibrary(module);
  return text;
}

TEST(Resources, EveryProgramsManifestAsksForUtf8Windows10DpiAwarenessAndUserRights) {
  const char *declared[] = {
      R"(<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">)"
      "UTF-8</activeCodePage>",
      R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">)"
      "PerMonitorV2</dpiAwareness>",
      R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">)"
      "true/pm</dpiAware>",
      R"(level="asInvoker")",
      R"(uiAccess="false")",
      R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
      "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
  };
  // Windows 7, 8 and 8.1: the programs need Windows 10.
  const char *older[] = {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                         "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                         "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"};
  for (const wchar_t *program : kPrograms) {
    const std::string manifest = Manifest(program);
    // Stops here on an empty manifest, in which the search for the older ids would find nothing
    // and pass.
    ASSERT_FALSE(manifest.empty()) << "no manifest in " << testing::PrintToString(program);
    for (const char *setting : declared) {
      // A plain text search, so the attributes must stand in the manifest in this order and
      // spacing.
      EXPECT_NE(manifest.find(setting), std::string::npos)
          << testing::PrintToString(program) << ": " << setting;
    }
    for (const char *id : older) {
      EXPECT_EQ(manifest.find(id), std::string::npos) << testing::PrintToString(program);
    }
  }
}

// One string of a file's VERSIONINFO (US English, Unicode); empty without it.
std::wstring VersionString(const wchar_t *file, const wchar_t *name) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
  if (size == 0) return {};
  std::vector<char> block(size);
  if (!GetFileVersionInfoW(file, 0, size, block.data())) return {};
  void *value = nullptr;
  UINT length = 0;
  const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  // The value points into block, so the return below copies it into a string before block is
  // destroyed.
  if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || length == 0) return {};
  return static_cast<const wchar_t *>(value);
}

TEST(Resources, EveryShippedFileNamesItselfAndTheProjectsVersion) {
  std::vector<const wchar_t *> files(std::begin(kPrograms), std::end(kPrograms));
  // The DLL is added here only, since kPrograms is also the list whose manifests are checked.
  files.push_back(L"libcybtldr.dll");
  const std::wstring version = tarnwick::windows::Widen(TARNWICK_VERSION);
  for (const wchar_t *file : files) {
    const std::string shown = testing::PrintToString(file);
    EXPECT_EQ(VersionString(file, L"ProductVersion"), version) << shown;
    EXPECT_EQ(VersionString(file, L"FileVersion"), version) << shown;
    EXPECT_EQ(VersionString(file, L"OriginalFilename"), file) << shown;
    EXPECT_EQ(VersionString(file, L"ProductName"), L"Tarnwick") << shown;
    EXPECT_EQ(VersionString(file, L"CompanyName"), L"Ostrel") << shown;
    // The description differs from file to file, so it only has to be present.
    EXPECT_FALSE(VersionString(file, L"FileDescription").empty()) << shown;
  }
}

}  // namespace
