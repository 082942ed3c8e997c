/*
 * Checks that ProgramFolder returns an absolute path to which a file name can be appended
 * directly, using a file expected beside the running test.
 */
#include <filesystem>

#include <tarnwick/platform/program_folder.h>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(ProgramFolder, IsTheAbsoluteFolderOfTheRunningProgramWithItsSeparator) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(std::filesystem::exists(folder + "tarnwick_platform_test"));
}

}  // namespace
}  // namespace tarnwick
