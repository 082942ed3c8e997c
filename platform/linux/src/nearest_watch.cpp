#include "tarnwick/platform/nearest_watch.h"

#include <sys/inotify.h>

#include <cerrno>

namespace tarnwick {
namespace {

bool Watch(int inotify, const std::string &directory, uint32_t events) {
  return inotify_add_watch(inotify, directory.c_str(), events | IN_ONLYDIR) >= 0;
}

// The directory one step below `from` on the way to `to`.
std::string NextDown(const std::string &from, const std::string &to) {
  return to.substr(0, to.find('/', from.size() + 1));
}

}  // namespace

bool WatchNearest(int inotify, const std::string &wanted, uint32_t events,
                  const AfterMissingWatch &afterMissing) {
  std::string directory = wanted;
  while (!Watch(inotify, directory, events)) {
    const size_t slash = directory.find_last_of('/');
    if (errno != ENOENT || slash == std::string::npos || slash == 0) return false;
    if (afterMissing) afterMissing(directory);
    directory.resize(slash);
  }
  while (directory != wanted) {
    const std::string next = NextDown(directory, wanted);
    // Still missing: its parent's watch will tell when it appears.
    if (!Watch(inotify, next, events)) return errno == ENOENT;
    directory = next;
  }
  return true;
}

}  // namespace tarnwick
