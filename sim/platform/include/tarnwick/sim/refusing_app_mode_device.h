#pragma once
// A device this user may not open, as a platform reports one without the udev
// rule: a search that finds a supported device fails with an access error and
// marks the search as refused. For --simulate-refused and its tests.

#include <atomic>
#include <cstdint>

#include <tarnwick/updater/app_mode_device.h>

namespace tarnwick::sim {

class RefusingAppModeDevice final : public AppModeDevice {
 public:
  // libusb's LIBUSB_ERROR_ACCESS, as the real front reports it.
  static constexpr int32_t kAccessDenied = -3;

  explicit RefusingAppModeDevice(AppModeDevice &found) : found_(found) {}

  // Listed as found_ lists them, as a system lists the devices it will not open.
  std::vector<AppModeEntry> List() override { return found_.List(); }
  std::optional<std::string> LocationOf(const std::string &hidPath) const override {
    return found_.LocationOf(hidPath);
  }
  bool CanRestartAt() const override { return found_.CanRestartAt(); }
  // NoPermission for a device found at that port.
  RestartOutcome RestartAt(const std::string &location) override;

  int32_t SearchAndOpen() override;
  SearchRefusal LastSearchRefusal() const override {
    return refused_ ? SearchRefusal::NoPermission : SearchRefusal::None;
  }
  // Nothing is ever open.
  DescriptorRead ReadDeviceDescriptor() override;
  void SendRestartRequest() override {}
  void Release() override {}

 private:
  AppModeDevice &found_;
  std::atomic<bool> refused_ = false;
};

}  // namespace tarnwick::sim
