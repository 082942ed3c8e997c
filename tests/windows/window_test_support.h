#pragma once
// What the window tests share: a message pump for the test thread, the trace
// records the window and the question write, and a window's text.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <tarnwick/updater/trace.h>

namespace tarnwick::windows {

// Dispatches this thread's messages until done() holds; false after 30 s (a hang).
inline bool PumpUntil(const std::function<bool()> &done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

// The records the window and the question write, from whichever thread.
class RecordedTrace {
 public:
  Trace trace() {
    return Trace([this](std::string_view record) {
      std::lock_guard lock(mutex_);
      records_.emplace_back(record.substr(0, record.size() - 1));  // without the line break
    });
  }
  bool Has(const std::string &record) const {
    std::lock_guard lock(mutex_);
    return std::find(records_.begin(), records_.end(), record) != records_.end();
  }
  int Count(const std::string &record) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(records_.begin(), records_.end(), record));
  }
  // A record that starts with prefix comes after the record first.
  bool HasAfter(const std::string &first, const std::string &prefix) const {
    std::lock_guard lock(mutex_);
    const auto at = std::find(records_.begin(), records_.end(), first);
    return at != records_.end() && std::any_of(at, records_.end(), [&](const std::string &r) {
             return r.starts_with(prefix);
           });
  }
  // The done parts of the "progress: done/total" records, in their order.
  std::vector<int> ProgressSteps(int total) const {
    std::lock_guard lock(mutex_);
    std::vector<int> steps;
    const std::string suffix = "/" + std::to_string(total);
    for (const auto &record : records_) {
      if (record.starts_with("progress: ") && record.ends_with(suffix)) {
        steps.push_back(std::stoi(record.substr(10)));
      }
    }
    return steps;
  }
  // Every record, one a line, for a failure's message.
  std::string All() const {
    std::lock_guard lock(mutex_);
    std::string all;
    for (const auto &record : records_) all += record + "\n";
    return all;
  }
  std::string LastStatus() const {
    std::lock_guard lock(mutex_);
    const auto last = std::find_if(records_.rbegin(), records_.rend(),
                                   [](const std::string &r) { return r.starts_with("status: "); });
    return last == records_.rend() ? "(none)" : *last;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> records_;
};

// The whole text: a failure's line is longer than a fixed buffer.
inline std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace tarnwick::windows
