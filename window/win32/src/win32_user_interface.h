#pragma once
// The update question and repaint requests of the Win32 front end.

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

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

  // Has the main window's thread open the question, owned by the window (so it
  // opens above it), and waits for the answer on the calling (prompt) thread.
  bool AskUpdate(const UpdateOffer &offer) override;

  // The main window's thread, on the message AskUpdate posts: the box, modal
  // to the window, which goes on painting while it is open.
  void ShowQuestion(HWND owner);

  // Answers an open question Cancel, so Exit does not wait for the user.
  void DismissQuestion() override;

 private:
  void Answer(bool ok);

  Trace trace_;
  std::atomic<HWND> window_{nullptr};
  std::atomic<DWORD> boxThread_{0};  // the window's thread while the box is open
  std::atomic<bool> dismissed_{false};

  std::mutex mutex_;
  std::condition_variable answered_;
  std::optional<bool> answer_;  // set by the window's thread, taken by the prompt thread
  std::wstring text_;           // of the question to show
  bool asking_ = false;
};

}  // namespace tarnwick::windows
