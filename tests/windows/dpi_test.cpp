// Lengths designed at 96 DPI, scaled for the window's DPI.
#include "dpi.h"

#include <gtest/gtest.h>

namespace tarnwick::windows {
namespace {

TEST(ScaleForDpi, ScalesFrom96DpiAndRoundsHalfAwayFromZero) {
  const struct {
    int value;
    unsigned dpi;
    int scaled;
  } cases[] = {
      {520, 96, 520},  {100, 96, 100},  // nothing changes at 96 DPI
      {520, 144, 780}, {100, 120, 125}, {100, 192, 200}, {16, 168, 28}, {5, 144, 8},  // 7.5
      {5, 120, 6},                                                                    // 6.25
      {-11, 144, -17}, {-11, 192, -22},  // font heights are negative
      {0, 240, 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ScaleForDpi(c.value, c.dpi), c.scaled) << c.value << " at " << c.dpi;
    EXPECT_EQ(ScaleForDpi(c.value, c.dpi), MulDiv(c.value, static_cast<int>(c.dpi), 96))
        << "MulDiv disagrees for " << c.value << " at " << c.dpi;
  }
}

}  // namespace
}  // namespace tarnwick::windows
