// The program's resources, linked into this test program from the same script.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

HMODULE Self() { return GetModuleHandleW(nullptr); }

std::wstring String(UINT id) {
  wchar_t buffer[100] = {};  // the size the window code loads them into
  LoadStringW(Self(), id, buffer, 100);
  return buffer;
}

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
  DestroyMenu(menu);
}

TEST(Resources, AcceleratorTable109HoldsNoEntry) {
  HRSRC table = FindResourceW(Self(), MAKEINTRESOURCEW(109), MAKEINTRESOURCEW(9));  // RT_ACCELERATOR
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(SizeofResource(Self(), table), 0u);
}

TEST(Resources, IconGroups107And108LoadAtTheirSizes) {
  const struct {
    UINT id;
    int size;
  } icons[] = {{107, 32}, {107, 48}, {108, 16}};
  for (const auto &icon : icons) {
    HANDLE loaded = LoadImageW(Self(), MAKEINTRESOURCEW(icon.id), IMAGE_ICON, icon.size, icon.size, 0);
    EXPECT_NE(loaded, nullptr) << icon.id << " at " << icon.size;
    if (loaded != nullptr) DestroyIcon(static_cast<HICON>(loaded));
  }
}

TEST(Resources, ManifestRunsWithTheUsersOwnRightsAndThemedControls) {
  HRSRC found = FindResourceW(Self(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(found, nullptr);
  const auto *bytes = static_cast<const char *>(LockResource(LoadResource(Self(), found)));
  ASSERT_NE(bytes, nullptr);
  const std::string manifest(bytes, SizeofResource(Self(), found));
  EXPECT_NE(manifest.find(R"(level="asInvoker")"), std::string::npos);
  EXPECT_NE(manifest.find(R"(uiAccess="false")"), std::string::npos);
  // Themed buttons in the question, and the Windows versions the program was made for.
  EXPECT_NE(manifest.find(R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"),
            std::string::npos);
  EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
}

}  // namespace
