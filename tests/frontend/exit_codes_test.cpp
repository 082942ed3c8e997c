// The one table of exit codes: every code has its row in --help and its name.

#include <string>

#include <tarnwick/frontend/exit_codes.h>

#include <gtest/gtest.h>

namespace tarnwick::frontend {
namespace {

TEST(ExitCodesTest, EveryCodeHasItsRowInTheHelpAndItsOwnName) {
  const std::string help = ExitCodeHelp();
  for (int code = kExitSuccess; code <= kExitCannotStart; ++code) {
    EXPECT_NE(help.find("\n  " + std::to_string(code) + "    "), std::string::npos) << code;
    EXPECT_STRNE(ExitCodeName(code), "failed") << code;
  }
  EXPECT_NE(help.find("\n  130  "), std::string::npos);
  EXPECT_STREQ(ExitCodeName(130), "interrupted");
  EXPECT_STREQ(ExitCodeName(143), "interrupted");
  EXPECT_STREQ(ExitCodeName(kExitCannotStart + 1), "failed");
}

}  // namespace
}  // namespace tarnwick::frontend
