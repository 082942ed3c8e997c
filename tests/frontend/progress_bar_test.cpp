/*
 * Checks the text of a progress bar and of the longer line built on it, from tables of counts and
 * the exact strings they must give.
 */
#include <tarnwick/frontend/progress_bar.h>

#include <gtest/gtest.h>

namespace tarnwick::frontend {
namespace {

TEST(ProgressBar, FillsInProportionAndClampsOddCounts) {
  const struct {
    int32_t done, total;
    int width;
    const char *bar;
  } cases[] = {
      {0, 256, 4, "[    ] 0/256 rows"},     {128, 256, 4, "[##  ] 128/256 rows"},
      {256, 256, 4, "[####] 256/256 rows"}, {300, 256, 4, "[####] 300/256 rows"},
      {5, 0, 4, "[####] 5/0 rows"},
  };
  for (const auto &c : cases) EXPECT_EQ(ProgressBar(c.done, c.total, c.width), c.bar);
}

// For 100 of 256 rows in 1 s at width 4: 100 * 4 / 256 fills 1 cell, 39.06% shows as 39%, and the
// 156 rows left at 100 rows/s, 1.56 s, show as 2 s. A total of 0 gives no percentage at all.
TEST(ProgressBar, LineAddsPercentageRateAndTimeLeftOnceRowsAndTimeHavePassed) {
  const struct {
    int32_t done, total;
    double seconds;
    const char *line;
  } cases[] = {
      {0, 256, 0.0, "[    ] 0/256 rows  0%"},
      {64, 256, 0.0, "[#   ] 64/256 rows  25%"},
      {64, 256, 0.5, "[#   ] 64/256 rows  25%  128 rows/s  2 s left"},
      {100, 256, 1.0, "[#   ] 100/256 rows  39%  100 rows/s  2 s left"},
      {256, 256, 2.0, "[####] 256/256 rows  100%  128 rows/s  0 s left"},
      {5, 0, 1.0, "[####] 5/0 rows"},
  };
  for (const auto &c : cases) EXPECT_EQ(ProgressLine(c.done, c.total, c.seconds, 4), c.line);
}

}  // namespace
}  // namespace tarnwick::frontend
