#pragma once
// The application-mode device over libusb-1.0.

#include <cstdint>

#include <tarnwick/updater/app_mode_device.h>

struct libusb_context;
struct libusb_device_handle;

namespace tarnwick {

class LibusbAppModeDevice final : public AppModeDevice {
 public:
  LibusbAppModeDevice() = default;
  ~LibusbAppModeDevice() override;
  LibusbAppModeDevice(const LibusbAppModeDevice &) = delete;
  LibusbAppModeDevice &operator=(const LibusbAppModeDevice &) = delete;

  // 0 when opened; -1 when nothing matches; the negative libusb error when
  // the device cannot be opened (e.g. LIBUSB_ERROR_ACCESS without the udev rule).
  int32_t SearchAndOpen() override;
  SearchRefusal LastSearchRefusal() const override { return refusal_; }
  DescriptorRead ReadDeviceDescriptor() override;
  void SendRestartRequest() override;
  void Release() override;

 private:
  libusb_context *context_ = nullptr;
  libusb_device_handle *handle_ = nullptr;
  SearchRefusal refusal_ = SearchRefusal::None;
};

}  // namespace tarnwick
