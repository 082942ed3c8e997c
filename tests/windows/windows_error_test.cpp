/*
 * Checks how Win32 error codes become HRESULTs and readable text, including code 0 after a failed
 * call and codes the system has no message for.
 */
#include "tarnwick/windows/windows_error.h"

#include <gtest/gtest.h>

namespace tarnwick::windows {
namespace {

TEST(HResultFromWin32, MapsPositiveCodesAndPassesTheRest) {
  const struct {
    DWORD code;
    uint32_t expected;
  } cases[] = {
      {0, 0},
      {ERROR_ACCESS_DENIED, 0x80070005u},
      {ERROR_INSUFFICIENT_BUFFER, 0x8007007Au},
      {ERROR_FILE_NOT_FOUND, 0x80070002u},
      {0x12345, 0x80072345u},      // only the low 16 bits are kept
      {0x80070005u, 0x80070005u},  // already an HRESULT: "0 or below" as a signed value
      {0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(HResultFromWin32(c.code)), c.expected) << c.code;
  }
}

TEST(FailedCallError, KeepsACodeAndNeverReadsAsSuccess) {
  EXPECT_EQ(FailedCallError(ERROR_ACCESS_DENIED), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(FailedCallError(0), static_cast<DWORD>(ERROR_GEN_FAILURE));
  // Code 0 alone would map to 0, a success HRESULT; ERROR_GEN_FAILURE (31) gives 0x8007001F,
  // negative as a signed value.
  EXPECT_LT(HResultFromWin32(FailedCallError(0)), 0);
}

TEST(WindowsErrorText, GivesTheSystemTextOnOneLine) {
  const std::string text = WindowsErrorText(ERROR_FILE_NOT_FOUND);
  // Stops the test here on empty text, since back() below is undefined on an empty string.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_NE(text.back(), '\r');
}

TEST(WindowsErrorText, NamesTheCodeWhenTheSystemHasNoText) {
  // 0x2FFFFFFF in decimal.
  EXPECT_EQ(WindowsErrorText(0x2FFFFFFFu), "Windows error 805306367");
}

}  // namespace
}  // namespace tarnwick::windows
