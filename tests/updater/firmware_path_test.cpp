/*
 * Checks the two steps that lead from the program's own path to a firmware file: FolderOf cuts the
 * path after its last separator, and BuildFirmwarePath appends the file name chosen by product ID.
 */
#include <stdexcept>

#include <tarnwick/updater/firmware_path.h>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(FolderOf, KeepsEverythingUpToTheLastSeparator) {
  const struct {
    const char *program;
    const char *folder;
  } cases[] = {
      {"/usr/bin/tarnwick-console", "/usr/bin/"},
      {"C:\\tools\\upd.exe", "C:\\tools\\"},
      {"C:\\tools_2.0/sub\\upd.exe", "C:\\tools_2.0/sub\\"},
      {"/tarnwick", "/"},
      {"upd.exe", ""},  // no folder: the current directory
      {"", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(FolderOf(c.program), c.folder) << c.program;
}

// No separator is inserted, so the folder must bring its own, as FolderOf's results do. An empty
// folder gives the bare file name.
TEST(BuildFirmwarePath, AppendsTheModelFileDirectlyToTheFolder) {
  EXPECT_EQ(BuildFirmwarePath("C:\\tools\\", 0x001C), "C:\\tools\\Tamble.cyacd");
  EXPECT_EQ(BuildFirmwarePath("C:\\tools\\", 0x0026), "C:\\tools\\Kestrin.cyacd");
  EXPECT_EQ(BuildFirmwarePath("/opt/tarnwick/", 0x001A), "/opt/tarnwick/Lorvo.cyacd");
  EXPECT_EQ(BuildFirmwarePath("", 0x001A), "Lorvo.cyacd");
}

TEST(BuildFirmwarePath, KeepsALongFolderWhole) {
  // 5002 characters, long enough to show a cut by a buffer of a few thousand.
  const std::string folder = "/" + std::string(5000, 'd') + "/";
  EXPECT_EQ(BuildFirmwarePath(folder, 0x001A), folder + "Lorvo.cyacd");
}

TEST(BuildFirmwarePath, RejectsAProductIdOutsideTheTable) {
  try {
    BuildFirmwarePath("/opt/", 0x0019);
    FAIL() << "no exception";
  } catch (const std::runtime_error &error) {
    EXPECT_STREQ(error.what(), "No firmware file for bootloader product ID 0x0019");
  }
}

}  // namespace
}  // namespace tarnwick
