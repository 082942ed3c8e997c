#pragma once
// An inotify watch on a directory that may not exist yet: then on its nearest
// existing parent, where it will appear.

#include <cstdint>
#include <functional>
#include <string>

namespace tarnwick {

// Runs after the watch on a missing directory failed, before its parent is
// watched: the moment at which the directory can appear without an event.
// Tests make directories there; the product passes none.
using AfterMissingWatch = std::function<void(const std::string &directory)>;

// Watches directory, or else the nearest of its parents that exists. A
// directory on the way down that appeared before its parent's watch was set
// made no event there, so it is watched too, and so on down. False when no
// watch could be set (none to spare, or no parent exists).
bool WatchNearest(int inotify, const std::string &directory, uint32_t events,
                  const AfterMissingWatch &afterMissing = {});

}  // namespace tarnwick
