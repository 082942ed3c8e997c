/*
 * Checks that a SingleInstance object counts as first only while no other one is alive, and that
 * BringToFront finds a window by its class and restores it, tried on a real window made afresh for
 * each test.
 */
#include "single_instance.h"

#include <gtest/gtest.h>

#include <memory>

namespace tarnwick::windows {
namespace {

TEST(SingleInstance, OnlyTheFirstHolderOfTheSessionIsFirstUntilItEnds) {
  auto first = std::make_unique<SingleInstance>();
  EXPECT_TRUE(first->first());
  // This temporary is gone at the end of the statement, so only the reset below can free the
  // session for the last check.
  EXPECT_FALSE(SingleInstance().first());
  first.reset();
  EXPECT_TRUE(SingleInstance().first());
}

class BringToFrontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClass;
    // The class stays registered after TearDown, so a second test in the same process fails here
    // and its window uses the earlier registration.
    RegisterClassExW(&windowClass);
    window_ = CreateWindowExW(0, kClass, L"first", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override { DestroyWindow(window_); }

  static constexpr const wchar_t *kClass = L"TarnwickBringToFrontTest";
  HWND window_ = nullptr;
};

TEST_F(BringToFrontTest, RestoresAMinimizedWindowOfTheClass) {
  ShowWindow(window_, SW_SHOWMINNOACTIVE);
  ASSERT_TRUE(IsIconic(window_));
  EXPECT_TRUE(BringToFront(kClass, 0));
  EXPECT_FALSE(IsIconic(window_));
  EXPECT_TRUE(IsWindowVisible(window_));
}

TEST_F(BringToFrontTest, FindsNoWindowOfAnotherClass) {
  EXPECT_FALSE(BringToFront(L"TarnwickNoSuchWindow", 0));
}

}  // namespace
}  // namespace tarnwick::windows
