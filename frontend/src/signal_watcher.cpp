/*
 * Blocks SIGINT and SIGTERM and takes them with sigwait on a thread of its own, which raises them
 * on the Interruption. A signal that Raise refuses ends the process at once. Construct it before
 * other threads start, since they inherit the blocked mask.
 */
#include <tarnwick/frontend/signal_watcher.h>

#include <csignal>
#include <cstdlib>
#include <pthread.h>

namespace tarnwick::frontend {
namespace {

sigset_t WatchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

SignalWatcher::SignalWatcher(Interruption &interruption) : interruption_(interruption) {
  const sigset_t set = WatchedSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  thread_ = std::thread([this] { Watch(); });
}

SignalWatcher::~SignalWatcher() {
  // Set before the signal is sent, so Watch returns instead of raising it.
  ending_ = true;
  // Wakes the watcher's sigwait; being blocked everywhere, the signal ends nothing else.
  pthread_kill(thread_.native_handle(), SIGTERM);
  thread_.join();
}

void SignalWatcher::Watch() {
  const sigset_t set = WatchedSignals();
  for (;;) {
    int signalNumber = 0;
    if (sigwait(&set, &signalNumber) != 0) continue;
    if (ending_) return;
    if (!interruption_.Raise(signalNumber)) std::_Exit(ExitCodeForSignal(signalNumber));
  }
}

}  // namespace tarnwick::frontend
