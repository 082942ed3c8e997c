/*
 * Checks that an option is recognized in a raw Windows command line, where the program name comes
 * first and may be quoted.
 */
#include "command_line.h"

#include <gtest/gtest.h>

namespace tarnwick::windows {
namespace {

struct OptionCase {
  const wchar_t *commandLine;
  bool found;
};

class HasOptionTest : public testing::TestWithParam<OptionCase> {};

TEST_P(HasOptionTest, FindsOnlyAWholeArgumentAfterTheProgramName) {
  EXPECT_EQ(HasOption(GetParam().commandLine, L"--trace"), GetParam().found);
}

// Quotes keep the trailing space in "--trace " as part of the argument, so it differs from the
// option. In the last two cases the text occurs just in the program name, which is skipped.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, HasOptionTest,
    testing::Values(OptionCase{L"tarnwick.exe --trace", true},
                    OptionCase{L"\"C:\\Program Files\\Tarnwick\\tarnwick.exe\" --trace", true},
                    OptionCase{L"tarnwick.exe", false},
                    OptionCase{L"tarnwick.exe --trace-all", false},
                    OptionCase{L"tarnwick.exe \"--trace \"", false},
                    OptionCase{L"\"C:\\--trace\\tarnwick.exe\"", false},
                    OptionCase{L"--trace", false}));

}  // namespace
}  // namespace tarnwick::windows
