#pragma once

#include <cstdint>
#include <string>

namespace tarnwick::frontend {

// "64/256 rows"
std::string RowCount(int32_t done, int32_t total);

// "[#####               ] 64/256 rows"
std::string ProgressBar(int32_t done, int32_t total, int width = 40);

// The bar with how far, how fast and how long still, from the seconds since
// the first row: "[##   ] 64/256 rows  25%  128 rows/s  2 s left". Rate and
// time left come once a row and some time have passed.
std::string ProgressLine(int32_t done, int32_t total, double seconds, int width = 30);

}  // namespace tarnwick::frontend
