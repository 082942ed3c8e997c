#pragma once
// The Unix stream socket that QEMU's usb-redir chardev connects to.

#include <chrono>
#include <string>
#include <utility>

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

// Throws std::runtime_error when path exists and is not a socket: listening
// there would delete someone's file.
void CheckSocketPathFree(const std::string &path);

// Listens at path, replacing a stale socket file (CheckSocketPathFree first);
// throws std::runtime_error.
Fd ListenUnix(const std::string &path);

// Removes the socket file at path when it goes out of scope.
class SocketFile {
 public:
  explicit SocketFile(std::string path) : path_(std::move(path)) {}
  ~SocketFile();
  SocketFile(const SocketFile &) = delete;
  SocketFile &operator=(const SocketFile &) = delete;

 private:
  std::string path_;
};

// Waits up to timeout for one connection; returns it non-blocking, or an
// invalid Fd on timeout.
Fd AcceptOne(const Fd &listener, std::chrono::milliseconds timeout);

}  // namespace tarnwick::usbredir
