#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include <tarnwick/system/system_platform.h>

namespace tarnwick::system {
namespace {

// Waits for standard input and for Cancel together, so that an interruption
// at the question ends the read at once instead of waiting for Enter.
class PollingStandardInput final : public AnswerInput {
 public:
  PollingStandardInput() : cancel_(eventfd(0, EFD_CLOEXEC)) {}
  ~PollingStandardInput() override {
    if (cancel_ >= 0) close(cancel_);
  }
  PollingStandardInput(const PollingStandardInput &) = delete;
  PollingStandardInput &operator=(const PollingStandardInput &) = delete;

  std::optional<std::string> ReadLine() override {
    std::string line;
    for (;;) {
      if (!WaitForInput()) return std::nullopt;
      // A byte at a time: nothing after the line is taken from the input.
      char c = 0;
      const ssize_t got = read(STDIN_FILENO, &c, 1);
      if (got < 0 && errno == EINTR) continue;
      // As getline: a last line without its line break still counts.
      if (got <= 0) return line.empty() ? std::nullopt : std::optional(line);
      if (c == '\n') return line;
      line += c;
    }
  }

  void Cancel() override {
    const uint64_t one = 1;
    if (cancel_ >= 0) [[maybe_unused]]
      const ssize_t put = write(cancel_, &one, sizeof one);
  }

 private:
  // False once cancelled (the count stays, so every later read ends too).
  bool WaitForInput() {
    pollfd fds[] = {{STDIN_FILENO, POLLIN, 0}, {cancel_, POLLIN, 0}};
    const nfds_t count = cancel_ >= 0 ? 2 : 1;
    for (;;) {
      const int ready = poll(fds, count, -1);
      if (ready < 0 && errno == EINTR) continue;
      // A poll that cannot be made leaves the read to say what is wrong.
      if (ready < 0) return true;
      return count < 2 || (fds[1].revents & POLLIN) == 0;
    }
  }

  int cancel_;
};

}  // namespace

std::unique_ptr<AnswerInput> StandardInput() { return std::make_unique<PollingStandardInput>(); }

}  // namespace tarnwick::system
