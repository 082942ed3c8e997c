#include <windows.h>

#include <iostream>
#include <mutex>

#include <tarnwick/system/system_platform.h>

namespace tarnwick::system {
namespace {

// Ctrl+C on a console ends its read by itself; Cancel also ends a read of a
// pipe or a file, and of a console closed with the window's close button.
class CancellableStandardInput final : public AnswerInput {
 public:
  std::optional<std::string> ReadLine() override {
    {
      std::lock_guard lock(mutex_);
      if (cancelled_) return std::nullopt;
      DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &reader_, 0,
                      FALSE, DUPLICATE_SAME_ACCESS);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    std::lock_guard lock(mutex_);
    CloseHandle(reader_);
    reader_ = nullptr;
    if (cancelled_ || !read) return std::nullopt;
    return line;
  }

  void Cancel() override {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    if (reader_ != nullptr) CancelSynchronousIo(reader_);
  }

 private:
  std::mutex mutex_;
  HANDLE reader_ = nullptr;
  bool cancelled_ = false;
};

}  // namespace

std::unique_ptr<AnswerInput> StandardInput() {
  return std::make_unique<CancellableStandardInput>();
}

}  // namespace tarnwick::system
