#pragma once

#include <cstdint>

namespace tarnwick::bench {

// User plus system CPU time of the whole process, in seconds.
double ProcessCpuSeconds();

// ru_maxrss of this process so far, in KiB.
long PeakRssKib();

}  // namespace tarnwick::bench
