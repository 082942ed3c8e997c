#pragma once
// Change sources over the kernel's device nodes: devtmpfs adds a node when a
// device arrives and removes it when it leaves, with or without a udev daemon.

#include <memory>
#include <string>

#include "change_source.h"

namespace tarnwick {

// Names and inode numbers of the entries of a directory that start with a
// prefix, and with depth 1 those of its subdirectories too: a node made anew
// under an old name has a new inode.
class DeviceNodeListing final : public ChangeSource {
 public:
  DeviceNodeListing(std::string directory, std::string prefix, int depth = 0)
      : directory_(std::move(directory)), prefix_(std::move(prefix)), depth_(depth) {}
  std::string Fingerprint() const override;

 private:
  std::string directory_;
  std::string prefix_;
  int depth_;
};

// /dev/hidraw*, what hidapi's hidraw backend opens.
std::unique_ptr<ChangeSource> HidrawNodes();
// /dev/bus/usb/*/*, what libusb opens.
std::unique_ptr<ChangeSource> UsbDeviceNodes();

}  // namespace tarnwick
