#include "tarnwick/windows/program_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <tarnwick/cybtldr.h>
#include <tarnwick/tools/cyacd_writer.h>

#include "temp_file.h"

namespace tarnwick::windows {
namespace {

constexpr unsigned kWestern = 1252;
constexpr unsigned kCyrillic = 1251;

// The writer opens its file by a narrow name; a folder outside ASCII is only
// reached by the wide one, so the image is made elsewhere and copied there.
void PlaceFirmware(const std::filesystem::path &file) {
  testing::TempFolder scratch("tarnwick-image");
  tools::WriteCyacd({}, scratch.path() / "image.cyacd");
  std::filesystem::copy_file(scratch.path() / "image.cyacd", file,
                             std::filesystem::copy_options::overwrite_existing);
}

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

TEST(ToAnsi, ConvertsAFolderOfTheCodePage) {
  EXPECT_EQ(ToAnsi(L"C:\\tools\\", kWestern), "C:\\tools\\");
  EXPECT_EQ(ToAnsi(L"", kWestern), "");
  const std::wstring longFolder = L"C:\\" + std::wstring(2000, L'a') + L"\\";
  EXPECT_EQ(ToAnsi(longFolder, kWestern)->size(),
            longFolder.size());  // never cut to a fixed buffer
  EXPECT_EQ(ToAnsi(L"C:\\Jos\x00E9\\", kWestern), "C:\\Jos\xE9\\");
  EXPECT_EQ(ToAnsi(L"C:\\\x0416\x0443\x043A\\", kCyrillic), "C:\\\xC6\xF3\xEA\\");
}

TEST(ToAnsi, RefusesCharactersOutsideTheCodePage) {
  const struct {
    std::wstring path;
    unsigned codePage;
  } cases[] = {
      {L"C:\\\x4E2D\x6587\\", kWestern},
      {L"C:\\\x0416\x0443\x043A\\", kWestern},
      {L"C:\\Jos\x00E9\\", kCyrillic},
      // Without WC_NO_BEST_FIT_CHARS these become "a" and "L": another folder's name.
      {L"C:\\\x0101\\", kWestern},
      {L"C:\\\x0141\\", kWestern},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ToAnsi(c.path, c.codePage), std::nullopt) << c.codePage;
  }
}

TEST(NarrowPath, FallsBackToTheShortNameOnlyWhenTheLongOneDoesNotConvert) {
  const std::wstring cjk = L"C:\\\x56FA\x4EF6\\";
  int asked = 0;
  const auto shortName = [&](std::wstring name) {
    return [&asked, name] {
      ++asked;
      return name;
    };
  };
  EXPECT_EQ(NarrowPath(L"C:\\Jos\x00E9\\", kWestern, shortName(L"C:\\JOSE~1\\")), "C:\\Jos\xE9\\");
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(NarrowPath(cjk, kWestern, shortName(L"C:\\8F2A~1\\")), "C:\\8F2A~1\\");
  EXPECT_EQ(NarrowPath(cjk, kWestern, shortName(L"")), std::nullopt);  // 8.3 names turned off
  EXPECT_EQ(NarrowPath(cjk, kWestern, shortName(cjk)), std::nullopt);
}

TEST(NarrowPath, AFolderOutsideTheCodePageOpensThroughItsShortName) {
  testing::TempFolder parent("tarnwick-folder");
  const std::filesystem::path folder = parent.path() / L"\x56FA\x4EF6";
  std::filesystem::create_directories(folder);
  PlaceFirmware(folder / "Lorvo.cyacd");
  const std::wstring wide = (folder / L"").wstring();
  const auto narrow = NarrowPath(wide, GetACP(), [&] { return ShortPathOf(wide); });
  ASSERT_TRUE(narrow);
  EXPECT_EQ(CyBtldr_OpenDataFile((*narrow + "Lorvo.cyacd").c_str()), Success) << *narrow;
  CyBtldr_CloseDataFile();
}

TEST(ProgramFolder, IsTheFolderOfThisProgram) {
  wchar_t path[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
  const std::optional<std::string> folder = ProgramFolder();
  ASSERT_TRUE(folder);
  ASSERT_FALSE(folder->empty());
  EXPECT_TRUE(folder->back() == '\\' || folder->back() == '/');
  // The same folder, in whichever of its names converted.
  // Back to wide through the ANSI code page, as fopen reads it; parent_path
  // drops the trailing separator, which stat does not take.
  std::wstring wide(folder->size(), L'\0');
  wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, folder->data(),
                                                      static_cast<int>(folder->size()), wide.data(),
                                                      static_cast<int>(wide.size()))));
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(FolderOf(path)).parent_path(),
                                          std::filesystem::path(wide).parent_path()))
      << *folder;
}

// scripts/windows/program-checks.sh runs this from folders named José, Жук and
// 固件 under the Western and the Cyrillic ANSI code page.
TEST(ProgramFolder, AFirmwareFileBesideThisProgramOpensThroughTheLibrary) {
  // Set by the checks, so a locale Wine did not take fails rather than passes unseen.
  if (const char *expected = std::getenv("TARNWICK_EXPECTED_ACP")) {
    EXPECT_EQ(GetACP(), std::strtoul(expected, nullptr, 10));
  }
  wchar_t path[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
  const std::filesystem::path file =
      std::filesystem::path(FolderOf(path)) / L"program-folder-test.cyacd";
  PlaceFirmware(file);
  const std::optional<std::string> folder = ProgramFolder();
  ASSERT_TRUE(folder) << "code page " << GetACP();
  EXPECT_EQ(CyBtldr_OpenDataFile((*folder + "program-folder-test.cyacd").c_str()), Success)
      << *folder << " in code page " << GetACP();
  CyBtldr_CloseDataFile();
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace tarnwick::windows
