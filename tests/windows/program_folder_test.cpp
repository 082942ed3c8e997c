#include "tarnwick/windows/program_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <tarnwick/cybtldr.h>
#include <tarnwick/cybtldr.hpp>
#include <tarnwick/windows/wide_text.h>
#include <tarnwick/tools/cyacd_writer.h>

#include "temp_file.h"

namespace tarnwick::windows {
namespace {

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

// The library takes UTF-8 paths on Windows, whatever the code page: a name
// that no ANSI code page holds opens, through the C and the C++ interface.
TEST(LibraryPaths, AUtf8NameOutsideTheCodePageOpens) {
  testing::TempFolder parent("tarnwick-folder");
  const std::filesystem::path folder = parent.path() / L"\x56FA\x4EF6";
  std::filesystem::create_directories(folder);
  PlaceFirmware(folder / L"Lorv\x014D.cyacd");
  const std::string utf8 = Narrow((folder / L"Lorv\x014D.cyacd").wstring());
  EXPECT_EQ(CyBtldr_OpenDataFile(utf8.c_str()), Success) << utf8;
  CyBtldr_CloseDataFile();
  cybtldr::Failure failure;
  EXPECT_TRUE(cybtldr::Image::Load(utf8, &failure)) << failure.text;
}

TEST(LibraryPaths, ABestFitLookAlikeOrBytesThatAreNotUtf8OpenNothing) {
  testing::TempFolder parent("tarnwick-folder");
  PlaceFirmware(parent.path() / L"Lorvo.cyacd");
  const std::string folder = Narrow((parent.path() / L"").wstring());
  // "Lorvō" must not find Lorvo.cyacd, as a best-fit ANSI conversion would.
  const std::string names[] = {folder + "Lorv\xC5\x8D.cyacd", folder + "Lorv\xF4.cyacd"};
  for (const std::string &name : names) {
    EXPECT_EQ(CyBtldr_OpenDataFile(name.c_str()), FileError) << name;
    cybtldr::Failure failure;
    EXPECT_FALSE(cybtldr::Image::Load(name, &failure)) << name;
  }
}

TEST(ProgramFolder, IsTheFolderOfThisProgram) {
  wchar_t path[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
  const std::optional<std::string> folder = ProgramFolder();
  ASSERT_TRUE(folder);
  ASSERT_FALSE(folder->empty());
  EXPECT_TRUE(folder->back() == '\\' || folder->back() == '/');
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(FolderOf(path)).parent_path(),
                                          std::filesystem::path(Widen(*folder)).parent_path()))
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
