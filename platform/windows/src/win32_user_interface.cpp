#include "win32_user_interface.h"

#include <string>
#include <string_view>

#include "main_window.h"
#include "tarnwick/updater/texts.h"
#include "tarnwick/windows/wide_text.h"

namespace tarnwick::windows {
namespace {

constexpr int kMessageTextId = 0xFFFF;  // the static control of a message box

BOOL CALLBACK CancelBox(HWND box, LPARAM) {
  PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}

BOOL CALLBACK FindBox(HWND window, LPARAM found) {
  wchar_t className[8] = {};
  GetClassNameW(window, className, 8);
  if (std::wstring_view(className) != L"#32770") return TRUE;
  *reinterpret_cast<HWND *>(found) = window;
  return FALSE;
}

std::string TextOf(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

// The question open on this (prompt) thread.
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

const char *AnswerName(int answer, bool dismissed) {
  if (dismissed) return "dismissed";
  return answer == IDOK ? "OK" : "Cancel";
}

}  // namespace

void Win32UserInterface::Invalidate() {
  if (HWND window = window_.load(); window != nullptr) {
    RequestRefresh(window);
  }
}

// The Win32 box keeps the question's own text; the offer is not shown there yet.
bool Win32UserInterface::AskUpdate(const UpdateOffer & /*offer*/) {
  promptThread_ = GetCurrentThreadId();
  if (dismissed_) {
    return false;
  }
  const std::wstring text = Widen(texts::kUpdateQuestion);
  const std::wstring caption = Widen(texts::kUpdateCaption);
  OpenQuestion question{dismissed_, trace_};
  openQuestion = &question;
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, WatchQuestion);
  const int answer = MessageBoxW(nullptr, text.c_str(), caption.c_str(),
                                 MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2);
  KillTimer(nullptr, timer);
  openQuestion = nullptr;
  promptThread_ = 0;
  const bool dismissed = dismissed_;
  trace_.Line("answer", AnswerName(answer, dismissed));
  return answer == IDOK && !dismissed;
}

void Win32UserInterface::DismissQuestion() {
  dismissed_ = true;
  if (const DWORD thread = promptThread_.load(); thread != 0) {
    EnumThreadWindows(thread, CancelBox, 0);
  }
}

}  // namespace tarnwick::windows
