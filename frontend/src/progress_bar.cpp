/*
 * Formats progress as text: ProgressBar draws the bar and row count, and ProgressLine adds
 * percentage, rate and time left where they can be computed. The counts shown are the raw ones,
 * while the arithmetic uses clamped ones.
 */
#include <tarnwick/frontend/progress_bar.h>

#include <algorithm>

namespace tarnwick::frontend {

std::string RowCount(int32_t done, int32_t total) {
  return std::to_string(done) + '/' + std::to_string(total) + " rows";
}

std::string ProgressBar(int32_t done, int32_t total, int width) {
  // The row count includes lines that are not rows, so done may stop short of total.
  const int64_t clampedTotal = std::max<int64_t>(total, 1);
  const int64_t clampedDone = std::clamp<int64_t>(done, 0, clampedTotal);
  // 30 of 120 rows at width 20 fill 30 * 20 / 120 = 5 places; 64 bits keep the product from
  // overflowing.
  const int filled = static_cast<int>(clampedDone * width / clampedTotal);
  std::string bar;
  bar.reserve(static_cast<size_t>(std::max(width, 0)) + 32);
  bar += '[';
  bar.append(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(std::max(width - filled, 0)), ' ');
  bar += "] ";
  bar += RowCount(done, total);
  return bar;
}

std::string ProgressLine(int32_t done, int32_t total, double seconds, int width) {
  std::string line = ProgressBar(done, total, width);
  if (total <= 0) return line;
  const int64_t clamped = std::clamp<int64_t>(done, 0, total);
  line += "  " + std::to_string(clamped * 100 / total) + "%";
  // Without rows or time there is no rate to divide by.
  if (clamped <= 0 || seconds <= 0) return line;
  const double rate = static_cast<double>(clamped) / seconds;
  line += "  " + std::to_string(static_cast<int64_t>(rate + 0.5)) + " rows/s";
  const double left = static_cast<double>(total - clamped) / rate;
  // Rounds up: 330 rows left at 50 per second are 6.6 s, shown as 7.
  line += "  " + std::to_string(static_cast<int64_t>(left + 0.999)) + " s left";
  return line;
}

}  // namespace tarnwick::frontend
