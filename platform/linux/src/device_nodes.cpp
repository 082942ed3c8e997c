/*
 * Describes the device nodes under a directory as a text of names and inode numbers, so that two
 * readings can be compared to see whether a node came or went. Fingerprint drains the inotify
 * queue, then either returns the text it kept or walks the directories again through List, which
 * also sets the watches. ChangeDescriptor lends that same inotify descriptor to a waiter, whose
 * events stay queued until the next Fingerprint.
 */
#include "tarnwick/platform/device_nodes.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string_view>

namespace tarnwick {
namespace {

// Where /dev is not the kernel's (a static /dev), its nodes tell nothing:
// every reading differs, so every search runs.
class AlwaysChanged final : public ChangeSource {
 public:
  std::string Fingerprint() const override { return std::to_string(++count_); }

 private:
  mutable std::atomic<uint64_t> count_{0};
};

bool DevIsDevtmpfs() {
  std::ifstream mounts("/proc/self/mounts");
  std::string line;
  while (std::getline(mounts, line)) {
    // A line such as "udev /dev devtmpfs rw 0 0" gives the type "devtmpfs"; the rest of it is not
    // read.
    std::istringstream fields(line);
    std::string device, mountPoint, type;
    fields >> device >> mountPoint >> type;
    if (mountPoint == "/dev") return type == "devtmpfs";
  }
  return false;
}

std::unique_ptr<ChangeSource> NodesUnderDev(std::string directory, std::string prefix, int depth) {
  if (!DevIsDevtmpfs()) return std::make_unique<AlwaysChanged>();
  return std::make_unique<DeviceNodeListing>(std::move(directory), std::move(prefix), depth);
}

}  // namespace

constexpr uint32_t kNodeEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

// The descriptor must not block: Changed reads until the queue is empty and would hang there. If
// none could be made, watch_ is -1 and Fingerprint lists afresh on each call.
DeviceNodeListing::DeviceNodeListing(std::string directory, std::string prefix, int depth,
                                     AfterMissingWatch afterMissing)
    : directory_(std::move(directory)),
      prefix_(std::move(prefix)),
      depth_(depth),
      afterMissing_(std::move(afterMissing)),
      watch_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

DeviceNodeListing::~DeviceNodeListing() {
  if (watch_ >= 0) close(watch_);
}

// Watches each directory before listing it, so a node added after the
// listing shows as an event.
void DeviceNodeListing::List(const std::string &directory, const std::string &prefix, int depth,
                             std::string &out) const {
  // A directory left unwatched is listed every time.
  if (watch_ < 0 || !WatchNearest(watch_, directory, kNodeEvents, afterMissing_)) {
    watching_ = false;
  }
  DIR *dir = opendir(directory.c_str());
  if (dir == nullptr) return;  // absent: no such device yet
  while (const dirent *entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    // The prefix filters the top directory; the recursion below passes an empty one.
    if (name == "." || name == ".." || !name.starts_with(prefix)) continue;
    out.append(name).append(":").append(std::to_string(entry->d_ino)).append("\n");
    if (depth > 0 && entry->d_type == DT_DIR) {
      List(directory + '/' + std::string(name), "", depth - 1, out);
    }
  }
  closedir(dir);
}

// Drains the events; true when there were any.
bool DeviceNodeListing::Changed() const {
  // Room for many events, and above all for one with the longest file name, without which read
  // would fail.
  alignas(inotify_event) char events[4096];
  bool changed = false;
  while (read(watch_, events, sizeof events) > 0) changed = true;
  return changed;
}

std::string DeviceNodeListing::Fingerprint() const {
  std::lock_guard lock(mutex_);
  // Changed comes first so that old events are drained before a listing. One that arrives during
  // the listing stays queued and forces another.
  if (!Changed() && watching_ && last_) return *last_;
  std::string out;
  // Set before the walk because List can only clear it: one failed watch at any depth leaves it
  // false.
  watching_ = true;
  List(directory_, prefix_, depth_, out);
  last_ = out;
  return out;
}

int DeviceNodeListing::ChangeDescriptor() const {
  std::lock_guard lock(mutex_);
  // Without a full set of watches a waiter could miss a node, so it gets -1 and falls back to its
  // period.
  return watching_ && last_ ? watch_ : -1;
}

std::unique_ptr<ChangeSource> HidrawNodes() { return NodesUnderDev("/dev", "hidraw", 0); }

std::unique_ptr<ChangeSource> UsbDeviceNodes() { return NodesUnderDev("/dev/bus/usb", "", 1); }

}  // namespace tarnwick
