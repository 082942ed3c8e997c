// The program's resources, linked into this test program from the same script.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A null name gives the handle of the running executable, so the lookups below read the resources
// linked into this test program. The handle is borrowed and is not freed.
HMODULE Self() { return GetModuleHandleW(nullptr); }

// A missing id gives an empty string, which the comparison then reports; a text longer than 99
// characters comes back cut.
std::wstring String(UINT id) {
  wchar_t buffer[100] = {};  // the size the window code loads them into
  LoadStringW(Self(), id, buffer, 100);
  return buffer;
}

// Positions count from 0. Without MF_BYPOSITION the number would be taken as a command id.
std::wstring MenuText(HMENU menu, UINT position) {
  wchar_t buffer[64] = {};
  GetMenuStringW(menu, position, buffer, 64, MF_BYPOSITION);
  return buffer;
}

TEST(Resources, HoldTheTitleAndTheClassName) {
  EXPECT_EQ(String(103), L"Ostrel Kestrin, Lorvo, Tamble Updater");
  EXPECT_EQ(String(109), L"TARNWICK");
}

TEST(Resources, MenuIsFileWithExitAsCommand105) {
  HMENU menu = LoadMenuW(Self(), MAKEINTRESOURCEW(109));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 1);
  EXPECT_EQ(MenuText(menu, 0), L"&File");
  HMENU file = GetSubMenu(menu, 0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(GetMenuItemCount(file), 1);
  EXPECT_EQ(GetMenuItemID(file, 0), 105u);
  EXPECT_EQ(MenuText(file, 0), L"E&xit");
  // Destroying the menu bar takes its submenus with it, so the File menu needs no call of its own.
  DestroyMenu(menu);
}

TEST(Resources, AcceleratorTable109HoldsNoEntry) {
  HRSRC table =
      FindResourceW(Self(), MAKEINTRESOURCEW(109), MAKEINTRESOURCEW(9));  // RT_ACCELERATOR
  // SizeofResource also returns 0 on failure, so this check is what tells an empty table from a
  // missing one.
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(SizeofResource(Self(), table), 0u);
}

TEST(Resources, IconGroups107And108LoadAtTheirSizes) {
  const struct {
    UINT id;
    int size;
  } icons[] = {{107, 32}, {107, 48}, {108, 16}};
  for (const auto &icon : icons) {
    HANDLE loaded =
        LoadImageW(Self(), MAKEINTRESOURCEW(icon.id), IMAGE_ICON, icon.size, icon.size, 0);
    EXPECT_NE(loaded, nullptr) << icon.id << " at " << icon.size;
    // An icon loaded without LR_SHARED belongs to the caller and has to be destroyed.
    if (loaded != nullptr) DestroyIcon(static_cast<HICON>(loaded));
  }
}

// The manifest as the program carries it; empty when there is none.
std::string Manifest() {
  HRSRC found = FindResourceW(Self(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  if (found == nullptr) return {};
  const auto *bytes = static_cast<const char *>(LockResource(LoadResource(Self(), found)));
  // Resource data carries no terminating zero, so the length has to come from SizeofResource.
  return bytes == nullptr ? std::string() : std::string(bytes, SizeofResource(Self(), found));
}

TEST(Resources, ManifestRunsWithTheUsersOwnRightsAndThemedControls) {
  const std::string manifest = Manifest();
  ASSERT_FALSE(manifest.empty());
  EXPECT_NE(manifest.find(R"(level="asInvoker")"), std::string::npos);
  EXPECT_NE(manifest.find(R"(uiAccess="false")"), std::string::npos);
  // Themed buttons in the question, and the Windows versions the program was made for.
  EXPECT_NE(manifest.find(R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"),
            std::string::npos);
  EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
}

// Windows versions that know dpiAwareness prefer it; older ones ignore it and read dpiAware, so
// both elements have to stay.
TEST(Resources, ManifestDeclaresPerMonitorDpiAwarenessWithItsFallback) {
  const std::string manifest = Manifest();
  ASSERT_FALSE(manifest.empty());
  const char *declared[] = {
      R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">)"
      "PerMonitorV2</dpiAwareness>",
      R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">)"
      "true/pm</dpiAware>",
  };
  // The search is for the exact text, so a change of spacing or attribute order in the manifest
  // fails here too.
  for (const char *setting : declared) {
    EXPECT_NE(manifest.find(setting), std::string::npos) << setting;
  }
}

}  // namespace
