/*
 * Reads a file or standard input whole into memory, yet can be stopped while no data arrives. The
 * loop polls the input together with a private pipe, and a listener on the Interruption writes a
 * byte into that pipe to wake it. Failure, interruption and excess size come back as fields of the
 * result, not as exceptions.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <tarnwick/frontend/interruptible_input.h>

namespace tarnwick::frontend {

namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

// True for pipes, terminals and devices. A path that stat cannot find gives false, like a regular
// file.
bool MayWaitForEver(const std::string &path) {
  struct stat info {};
  const int found = path == "-" ? fstat(STDIN_FILENO, &info) : stat(path.c_str(), &info);
  return found == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

InputBytes ReadInterruptibly(const std::string &path, Interruption *interruption, size_t limit) {
  InputBytes input;
  // Without a writer, a named pipe would wait in open itself.
  const Fd opened(path == "-" ? -1 : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  const int fd = path == "-" ? STDIN_FILENO : opened.get();
  if (fd < 0) {
    input.problem = "the file cannot be opened: " + ErrnoText();
    return input;
  }
  int wake[2] = {-1, -1};
  if (pipe(wake) != 0) {
    input.problem = "the file cannot be read: " + ErrnoText();
    return input;
  }
  const Fd wakeRead(wake[0]);
  const Fd wakeWrite(wake[1]);
  // With the pipe full, the listener's write fails instead of blocking inside the Interruption's
  // lock.
  fcntl(wake[1], F_SETFL, O_NONBLOCK);
  // Told at once when the signal came first, so there is no moment it is missed.
  const uint64_t listener = interruption == nullptr ? 0 : interruption->AddListener([w = wake[1]] {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(w, &byte, 1);
  });
  uint8_t chunk[1 << 16];
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
    // Standard input stays blocking (it is the terminal's too): it is read only once poll says so.
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      input.problem = "the file cannot be read: " + ErrnoText();
      break;
    }
    if (fds[1].revents != 0) {
      input.interrupted = true;
      break;
    }
    if (fds[0].revents == 0) continue;
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      input.problem = "the file cannot be read: " + ErrnoText();
      break;
    }
    // The chunk that would pass the limit is dropped whole: with a limit of 100000, a first read
    // of 65536 is kept and a second of 40000 sets tooLarge.
    if (input.bytes.size() + static_cast<size_t>(got) > limit) {
      input.tooLarge = true;
      break;
    }
    input.bytes.insert(input.bytes.end(), chunk, chunk + got);
  }
  // Must come before the pipe closes: the listener holds the bare descriptor number, which could
  // by then belong to another file.
  if (interruption != nullptr) interruption->RemoveListener(listener);
  return input;
}

}  // namespace tarnwick::frontend
