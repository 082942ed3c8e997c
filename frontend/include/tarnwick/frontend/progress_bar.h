#pragma once

#include <cstdint>
#include <string>

namespace tarnwick::console {

// "64/256 rows"
std::string RowCount(int32_t done, int32_t total);

// "[#####               ] 64/256 rows"
std::string ProgressBar(int32_t done, int32_t total, int width = 40);

}  // namespace tarnwick::console
