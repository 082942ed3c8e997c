#pragma once
// The Unix stream socket that QEMU's usb-redir chardev connects to.

#include <chrono>
#include <string>

namespace tarnwick::usbredir {

// Owns a file descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd();
  Fd(Fd &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd &operator=(Fd &&other) noexcept;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Listens at path, replacing a stale socket file; throws std::runtime_error.
Fd ListenUnix(const std::string &path);

// Waits up to timeout for one connection; returns it non-blocking, or an
// invalid Fd on timeout.
Fd AcceptOne(const Fd &listener, std::chrono::milliseconds timeout);

}  // namespace tarnwick::usbredir
