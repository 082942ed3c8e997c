/*
 * Makes the file private through its open descriptor before the first byte of text is written.
 */
#include "secret_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string WriteSecretFile(const std::string &path, const std::string &text, bool replace) {
  // O_EXCL makes the existence check and the creation one step; O_NOFOLLOW refuses a symbolic link
  // at path.
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | (replace ? 0 : O_EXCL);
  const int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return path + " exists: --force replaces it";
    return path + ": " + std::strerror(errno);
  }
  // A file that was there keeps its mode through open(): make it private too.
  bool ok = ::fchmod(fd, 0600) == 0;
  // write() may take only part: after 100 of 180 bytes, the next call sends 80.
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // Saved first, since close() may change errno.
  const int error = errno;
  ok = ::close(fd) == 0 && ok;
  return ok ? std::string() : path + ": " + std::strerror(error);
}
