#include "tarnwick/platform/device_nodes.h"

#include <dirent.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace tarnwick {
namespace {

void List(const std::string &directory, const std::string &prefix, int depth, std::string &out) {
  DIR *dir = opendir(directory.c_str());
  if (dir == nullptr) return;  // absent: no such device yet
  while (const dirent *entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name.compare(0, prefix.size(), prefix) != 0) continue;
    out += name + ':' + std::to_string(entry->d_ino) + '\n';
    if (depth > 0 && entry->d_type == DT_DIR) List(directory + '/' + name, "", depth - 1, out);
  }
  closedir(dir);
}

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

std::string DeviceNodeListing::Fingerprint() const {
  std::string out;
  List(directory_, prefix_, depth_, out);
  return out;
}

std::unique_ptr<ChangeSource> HidrawNodes() { return NodesUnderDev("/dev", "hidraw", 0); }

std::unique_ptr<ChangeSource> UsbDeviceNodes() { return NodesUnderDev("/dev/bus/usb", "", 1); }

}  // namespace tarnwick
