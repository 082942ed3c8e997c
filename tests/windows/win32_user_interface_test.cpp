#include "win32_user_interface.h"

#include <gtest/gtest.h>

namespace tarnwick::windows {
namespace {

TEST(Win32UserInterface, AQuestionDismissedBeforeItOpensIsDeclinedWithoutABox) {
  // A box would wait for a click here; the stop sequence must not.
  Win32UserInterface ui;
  ui.DismissQuestion();
  EXPECT_FALSE(ui.AskUpdate({}));
}

}  // namespace
}  // namespace tarnwick::windows
