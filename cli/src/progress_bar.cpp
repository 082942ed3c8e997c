#include "progress_bar.h"

#include <algorithm>

namespace tarnwick::console {

std::string ProgressBar(int32_t done, int32_t total, int width) {
  // The row count includes lines that are not rows, so done may stop short of total.
  const int64_t clampedTotal = std::max<int64_t>(total, 1);
  const int64_t clampedDone = std::clamp<int64_t>(done, 0, clampedTotal);
  const int filled = static_cast<int>(clampedDone * width / clampedTotal);
  return "[" + std::string(static_cast<size_t>(filled), '#') +
         std::string(static_cast<size_t>(width - filled), ' ') + "] " + std::to_string(done) + "/" +
         std::to_string(total) + " rows";
}

}  // namespace tarnwick::console
