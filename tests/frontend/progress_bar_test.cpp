/*
 * Checks the text of the progress bar: its filled part and the counts after it.
 */
#include <tarnwick/frontend/progress_bar.h>

#include <gtest/gtest.h>

namespace tarnwick::console {
namespace {

// 128 of 256 fills 2 of 4 places. 300 of 256 stops at 4, and a total of 0 gives a full bar; the
// counts are printed as given.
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

}  // namespace
}  // namespace tarnwick::console
