#include "win32_user_interface.h"

#include "tarnwick/updater/texts.h"
#include "wide_text.h"

namespace tarnwick::windows {
namespace {

BOOL CALLBACK CancelBox(HWND box, LPARAM) {
  PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}

// The dismiss flag of the question open on this (prompt) thread.
thread_local const std::atomic<bool> *openQuestionDismissed = nullptr;

// Runs in the box's own message loop: a dismissal that came while the box was
// still being created, and so found no window to cancel, is carried out here.
void CALLBACK CancelIfDismissed(HWND, UINT, UINT_PTR, DWORD) {
  if (openQuestionDismissed != nullptr && *openQuestionDismissed) {
    EnumThreadWindows(GetCurrentThreadId(), CancelBox, 0);
  }
}

}  // namespace

void Win32UserInterface::Invalidate() {
  if (HWND window = window_.load(); window != nullptr) {
    InvalidateRect(window, nullptr, TRUE);
  }
}

bool Win32UserInterface::AskUpdate() {
  promptThread_ = GetCurrentThreadId();
  if (dismissed_) {
    return false;
  }
  const std::wstring text = Widen(texts::kUpdateQuestion);
  const std::wstring caption = Widen(texts::kUpdateCaption);
  openQuestionDismissed = &dismissed_;
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, CancelIfDismissed);
  const int answer = MessageBoxW(nullptr, text.c_str(), caption.c_str(),
                                 MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2);
  KillTimer(nullptr, timer);
  openQuestionDismissed = nullptr;
  promptThread_ = 0;
  return answer == IDOK && !dismissed_;
}

void Win32UserInterface::DismissQuestion() {
  dismissed_ = true;
  if (const DWORD thread = promptThread_.load(); thread != 0) {
    EnumThreadWindows(thread, CancelBox, 0);
  }
}

}  // namespace tarnwick::windows
