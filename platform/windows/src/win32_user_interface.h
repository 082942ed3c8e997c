#pragma once
// The update question and repaint requests of the Win32 front end.

#include <windows.h>

#include <atomic>

#include "tarnwick/updater/trace.h"
#include "tarnwick/updater/user_interface.h"

namespace tarnwick::windows {

class Win32UserInterface final : public UserInterface {
 public:
  Win32UserInterface() = default;
  // Writes the question as the box shows it, and its answer.
  explicit Win32UserInterface(Trace trace) : trace_(std::move(trace)) {}

  // The main window; set once, before any worker starts.
  void SetWindow(HWND window) { window_ = window; }

  // Asks the main window to refresh (RequestRefresh); safe from any thread.
  void Invalidate() override;

  // A message box without owner on the calling (prompt) thread, so the main
  // window keeps handling messages while it is open.
  bool AskUpdate(const UpdateOffer &offer) override;

  // Answers an open question Cancel, so Exit does not wait for the user.
  void DismissQuestion() override;

 private:
  Trace trace_;
  std::atomic<HWND> window_{nullptr};
  std::atomic<DWORD> promptThread_{0};
  std::atomic<bool> dismissed_{false};
};

}  // namespace tarnwick::windows
