#include "application_number.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick::bootloader {
namespace {

TEST(ApplicationNumberTest, ApplicationNumberFromPath_ReadsTheDigitAfterTheLastUnderscore) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"fw_1.cyacd", 0},
      {"fw_2.cyacd", 1},
      {"fw_a.cyacd", 9},
      {"fw_A.cyacd", 9},
      {"fw_F.cyacd", 14},
      {"fw_0.cyacd", 255},  // digit 0 wraps to "none"
      {"fw_g.cyacd", 255},
      {"fw_12.cyacd", 255},
      {"fw.cyacd", 255},
      {"tools_1.x/fw.cyacd", 0},  // the last underscore of the whole path counts
      {"tools_1.x/fw_3.cyacd", 2},
      {"my_tools/fw.cyacd", 255},
      {"C:\\fw_2.x\\kestrin.cyacd", 1},
      {"fw_1", 255},  // nothing two places after the underscore
      {"fw_", 255},
      {"_1.", 0},
      {"", 255},
  };
  for (const auto &[path, expected] : cases) {
    EXPECT_EQ(ApplicationNumberFromPath(path), expected) << path;
  }
}

}  // namespace
}  // namespace tarnwick::bootloader
