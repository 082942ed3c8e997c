#include <thread>

#include "tarnwick/updater/sleeper.h"

namespace tarnwick {

void ThreadSleeper::Sleep(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

}  // namespace tarnwick
