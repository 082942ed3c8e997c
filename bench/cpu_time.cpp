/*
 * Both figures cover the whole process, all its threads included, so timing one section takes the
 * difference of two readings.
 */
#include "cpu_time.h"

#include <sys/resource.h>

#include <ctime>

namespace tarnwick::bench {

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

long PeakRssKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace tarnwick::bench
