#pragma once
// Change sources over the kernel's device nodes: devtmpfs adds a node when a
// device arrives and removes it when it leaves, with or without a udev daemon.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "change_source.h"
#include "nearest_watch.h"

namespace tarnwick {

// Names and inode numbers of the entries of a directory that start with a
// prefix, and with depth 1 those of its subdirectories too: a node made anew
// under an old name has a new inode. The directories listed are watched
// (inotify), so a reading with nothing changed costs one read() instead of
// a listing. A directory that does not exist yet is watched through its
// nearest existing parent, where it will appear.
class DeviceNodeListing final : public ChangeSource {
 public:
  DeviceNodeListing(std::string directory, std::string prefix, int depth = 0,
                    AfterMissingWatch afterMissing = {});
  ~DeviceNodeListing() override;
  DeviceNodeListing(const DeviceNodeListing &) = delete;
  DeviceNodeListing &operator=(const DeviceNodeListing &) = delete;

  std::string Fingerprint() const override;
  int ChangeDescriptor() const override;

 private:
  void List(const std::string &directory, const std::string &prefix, int depth,
            std::string &out) const;
  bool Changed() const;

  std::string directory_;
  std::string prefix_;
  int depth_;
  AfterMissingWatch afterMissing_;
  mutable std::mutex mutex_;
  int watch_ = -1;                 // the inotify descriptor; -1 lists every time
  mutable bool watching_ = false;  // every directory of the last listing is watched
  mutable std::optional<std::string> last_;
};

// /dev/hidraw*, what hidapi's hidraw backend opens.
std::unique_ptr<ChangeSource> HidrawNodes();
// /dev/bus/usb/*/*, what libusb opens.
std::unique_ptr<ChangeSource> UsbDeviceNodes();

}  // namespace tarnwick
