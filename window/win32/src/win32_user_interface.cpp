#include "win32_user_interface.h"

#include <string>
#include <string_view>

#include "main_window.h"
#include "tarnwick/updater/texts.h"
#include "tarnwick/windows/wide_text.h"

namespace tarnwick::windows {
namespace {

constexpr int kMessageTextId = 0xFFFF;  // the static control of a message box

BOOL CALLBACK FindBox(HWND window, LPARAM found) {
  wchar_t className[8] = {};
  GetClassNameW(window, className, 8);
  if (std::wstring_view(className) != L"#32770") return TRUE;
  *reinterpret_cast<HWND *>(found) = window;
  return FALSE;
}

// The message boxes of a thread, not its other windows.
BOOL CALLBACK CancelBox(HWND window, LPARAM) {
  HWND box = nullptr;
  FindBox(window, reinterpret_cast<LPARAM>(&box));
  if (box != nullptr) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}

std::string TextOf(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

// The question open on this (window) thread.
struct OpenQuestion {
  const std::atomic<bool> &dismissed;
  const Trace &trace;
  bool traced = false;
};
thread_local OpenQuestion *openQuestion = nullptr;

// Runs in the box's own message loop. A dismissal that came while the box was
// still being created, and so found no window to cancel, is carried out here;
// the trace reads the question back from the box once it is there.
void CALLBACK WatchQuestion(HWND, UINT, UINT_PTR, DWORD) {
  if (openQuestion == nullptr) return;
  if (openQuestion->dismissed) {
    EnumThreadWindows(GetCurrentThreadId(), CancelBox, 0);
    return;
  }
  if (openQuestion->traced) return;
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
  if (box == nullptr) return;
  openQuestion->trace.Line("question", TextOf(box));
  openQuestion->trace.Line("text", TextOf(GetDlgItem(box, kMessageTextId)));
  openQuestion->traced = true;
}

}  // namespace

void Win32UserInterface::Invalidate() {
  if (HWND window = window_.load(); window != nullptr) {
    RequestRefresh(window);
  }
}

bool Win32UserInterface::AskUpdate(const UpdateOffer &offer) {
  std::unique_lock lock(mutex_);
  HWND window = window_;
  // Without a window there is no one to ask: the update waits.
  if (dismissed_ || window == nullptr) return false;
  // The device line under the question, as in the other front ends.
  text_ = Widen(std::string(texts::kUpdateQuestion) + "\n\n" + offer.Line());
  answer_.reset();
  asking_ = true;
  if (!PostQuestion(window, *this)) {
    asking_ = false;
    return false;
  }
  answered_.wait(lock, [this] { return answer_.has_value() || dismissed_; });
  const bool ok = answer_.value_or(false) && !dismissed_;
  answer_.reset();
  asking_ = false;
  return ok;
}

void Win32UserInterface::ShowQuestion(HWND owner) {
  std::wstring text;
  {
    std::lock_guard lock(mutex_);
    // The stop sequence may have come first and already sent the prompt home.
    if (!asking_ || dismissed_ || answer_.has_value()) return;
    text = text_;
  }
  const std::wstring caption = Widen(texts::kUpdateCaption);
  OpenQuestion question{dismissed_, trace_};
  OpenQuestion *outer = openQuestion;
  openQuestion = &question;
  boxThread_ = GetCurrentThreadId();
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, WatchQuestion);
  // Cancel is the default, so that a stray Return never starts a flash.
  const int answer = MessageBoxW(owner, text.c_str(), caption.c_str(),
                                 MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2);
  KillTimer(nullptr, timer);
  boxThread_ = 0;
  openQuestion = outer;
  Answer(answer == IDOK);
}

void Win32UserInterface::Answer(bool ok) {
  const bool dismissed = dismissed_;
  trace_.Line("answer", dismissed ? "dismissed" : ok ? "OK" : "Cancel");
  {
    std::lock_guard lock(mutex_);
    if (!asking_ || answer_.has_value()) return;
    answer_ = ok && !dismissed;
  }
  answered_.notify_all();
}

void Win32UserInterface::DismissQuestion() {
  {
    std::lock_guard lock(mutex_);
    dismissed_ = true;
  }
  answered_.notify_all();
  if (const DWORD thread = boxThread_.load(); thread != 0) {
    EnumThreadWindows(thread, CancelBox, 0);
  }
}

}  // namespace tarnwick::windows
