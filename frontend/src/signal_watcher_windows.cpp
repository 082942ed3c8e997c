#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include <tarnwick/frontend/signal_watcher.h>

namespace tarnwick::frontend {
namespace {

// The handler runs on a thread Windows starts for it and takes no context.
std::atomic<Interruption *> watched{nullptr};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  Interruption *interruption = watched.load();
  if (interruption == nullptr) return FALSE;
  // Ctrl+C as SIGINT; Ctrl+Break and closing the console as SIGTERM.
  const int signalNumber = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
  if (!interruption->Raise(signalNumber)) std::_Exit(ExitCodeForSignal(signalNumber));
  // Windows ends the process when the handler of a closing console returns:
  // hold it, so the run ends cleanly and main's return ends the process first.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

SignalWatcher::SignalWatcher(Interruption &interruption) : interruption_(interruption) {
  watched = &interruption_;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

SignalWatcher::~SignalWatcher() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  watched = nullptr;
}

void SignalWatcher::Watch() {}

}  // namespace tarnwick::frontend
