#include "program_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace tarnwick::windows {
namespace {

TEST(FolderOf, KeepsEverythingUpToTheLastSeparator) {
  const struct {
    std::wstring path;
    std::wstring folder;
  } cases[] = {
      {L"C:\\tools\\upd.exe", L"C:\\tools\\"},
      {L"C:/tools/upd.exe", L"C:/tools/"},
      {L"C:\\a/b\\c/upd.exe", L"C:\\a/b\\c/"},
      {L"C:\\tools_2.0\\upd.exe", L"C:\\tools_2.0\\"},
      {L"\\\\server\\share\\upd.exe", L"\\\\server\\share\\"},
      {L"upd.exe", L""},  // no folder: the images are looked for in the current directory
      {L"", L""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(FolderOf(c.path), c.folder);
  }
}

TEST(ToMultibyte, ConvertsAFolderOfTheLocale) {
  EXPECT_EQ(ToMultibyte(L"C:\\tools\\"), "C:\\tools\\");
  EXPECT_EQ(ToMultibyte(L""), "");
  const std::wstring longFolder = L"C:\\" + std::wstring(2000, L'a') + L"\\";
  EXPECT_EQ(ToMultibyte(longFolder)->size(), longFolder.size());  // never cut to a fixed buffer
}

TEST(ToMultibyte, RefusesCharactersOutsideTheLocale) {
  // The program never sets a locale: "C" has no multibyte form for these.
  EXPECT_EQ(ToMultibyte(L"C:\\\x4E2D\x6587\\"), std::nullopt);
}

TEST(ProgramFolder, IsTheFolderOfThisProgram) {
  char path[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(folder.back() == '\\' || folder.back() == '/');
  EXPECT_EQ(std::string(path).rfind(folder, 0), 0u) << path << " / " << folder;
  EXPECT_EQ(std::string(path).substr(folder.size()).find_first_of("\\/"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick::windows
