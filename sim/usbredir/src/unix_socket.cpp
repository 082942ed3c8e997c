/*
 * Sets up the Unix socket for one peer: ListenUnix binds the path, AcceptOne waits for a
 * connection, and SocketFile removes the path at the end. Fd owns a descriptor and closes it, so
 * an exception on the way leaks none.
 */
#include "tarnwick/usbredir/unix_socket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tarnwick::usbredir {
namespace {

// Reads errno, so it must be called before anything else can change it.
std::runtime_error SystemError(const std::string &what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

Fd &Fd::operator=(Fd &&other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void CheckSocketPathFree(const std::string &path) {
  struct stat info {};
  // lstat does not follow links, so a symbolic link is refused even when it points to a socket.
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return;
    throw SystemError("cannot check " + path);
  }
  if (!S_ISSOCK(info.st_mode)) {
    throw std::runtime_error(path + " exists and is not a socket; give a new path for --socket");
  }
}

SocketFile::~SocketFile() { ::unlink(path_.c_str()); }

Fd ListenUnix(const std::string &path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating null must fit too, hence >= and the size() + 1 below.
  if (path.size() >= sizeof address.sun_path)
    throw std::runtime_error("socket path too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  CheckSocketPathFree(path);
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) throw SystemError("socket");
  ::unlink(path.c_str());
  if (::bind(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
    throw SystemError("bind " + path);
  }
  if (::listen(fd.get(), 1) != 0) throw SystemError("listen " + path);
  return fd;
}

Fd AcceptOne(const Fd &listener, std::chrono::milliseconds timeout) {
  pollfd p{listener.get(), POLLIN, 0};
  const int ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
  // A timeout and an interrupting signal both give an invalid Fd.
  if (ready <= 0) return Fd();
  Fd fd(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (!fd.valid()) throw SystemError("accept");
  return fd;
}

}  // namespace tarnwick::usbredir
