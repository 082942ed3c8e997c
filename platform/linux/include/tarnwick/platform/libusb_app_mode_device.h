#pragma once
// The application-mode device over libusb-1.0; ports as the kernel names them
// ("1-2.3"), from libusb's port numbers and, for a hidraw node, from sysfs.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tarnwick/updater/app_mode_device.h>

#include "change_source.h"
#include "search_gate.h"

struct libusb_context;
struct libusb_device_handle;

namespace tarnwick {

class LibusbAppModeDevice final : public AppModeDevice {
 public:
  // Watches the USB device nodes; a test may hand in its own change source.
  explicit LibusbAppModeDevice(std::unique_ptr<ChangeSource> nodes = nullptr);
  ~LibusbAppModeDevice() override;
  LibusbAppModeDevice(const LibusbAppModeDevice &) = delete;
  LibusbAppModeDevice &operator=(const LibusbAppModeDevice &) = delete;

  std::vector<AppModeEntry> List() override;
  // From sysfs: the USB device above the hidraw node (or hidapi's libusb path).
  std::optional<std::string> LocationOf(const std::string &hidPath) const override;
  bool CanRestartAt() const override { return true; }
  RestartOutcome RestartAt(const std::string &location) override;

  // 0 when opened; -1 when nothing matches; the negative libusb error when
  // the device cannot be opened (e.g. LIBUSB_ERROR_ACCESS without the udev rule).
  int32_t SearchAndOpen() override;
  SearchRefusal LastSearchRefusal() const override { return refusal_; }
  DescriptorRead ReadDeviceDescriptor() override;
  void SendRestartRequest() override;
  void Release() override;

  // What the search reads before searching: waits for devices watch it too.
  const ChangeSource &changes() const { return *nodes_; }

 private:
  std::unique_ptr<ChangeSource> nodes_;
  SearchGate gate_;
  libusb_context *context_ = nullptr;
  libusb_device_handle *handle_ = nullptr;
  SearchRefusal refusal_ = SearchRefusal::None;
};

}  // namespace tarnwick
