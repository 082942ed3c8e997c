/*
 * Carries the bootloader's packets over hidapi and opens the device they go to. The packet
 * functions take no device argument, so SetCurrentHidDevice must name the library and the device
 * first; while either is null they return -1. Read and write failures are also described on
 * stderr. The BootloaderDevice that OpenBootloaderDevice returns owns both the open handle and the
 * enumeration list.
 */
#include "tarnwick/updater/hid_link.h"

#include <array>
#include <atomic>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

#include "tarnwick/updater/identities.h"
#include "wide_text.h"

namespace tarnwick {
namespace {

// Neither pointer owns anything. Each is atomic alone, not as a pair, so the device must not be
// switched or closed while a packet is under way.
std::atomic<const HidApi *> currentHidApi{nullptr};
std::atomic<hid_device *> currentHidDevice{nullptr};

void ReportFailure(const char *what, const std::string &text) {
  std::cerr << what << text << std::endl;
}

std::string ErrorText(const HidApi &hid, hid_device *device) {
  return WideToUtf8(hid.error(device));
}

}  // namespace

void SetCurrentHidDevice(const HidApi *hid, hid_device *device) {
  currentHidApi = hid;
  currentHidDevice = device;
}

int32_t HidReadPacket(uint8_t *buffer, int32_t count) {
  const HidApi *hid = currentHidApi;
  hid_device *device = currentHidDevice;
  if (hid == nullptr || device == nullptr || count < 0 || count > kMaxHidPacket) return -1;
  // Bytes that a shorter report leaves unfilled read as zero.
  std::array<unsigned char, kMaxHidPacket> report{};
  const int received =
      hid->read_timeout(device, report.data(), static_cast<size_t>(count), kHidReadTimeoutMs);
  if (received < 0) {
    ReportFailure("USB HID Read Failure: ", ErrorText(*hid, device));
  } else if (received == 0 && count > 0) {
    ReportFailure("USB HID Read Failure: ",
                  "timed out after " + std::to_string(kHidReadTimeoutMs / 1000) + " s");
  }
  // Copies the full count whatever arrived: with count 8 and a report of 5 bytes, the last 3 are
  // zero. After a timeout the buffer is all zeros.
  if (count > 0) std::memcpy(buffer, report.data(), static_cast<size_t>(count));
  // Zero bytes received is a timeout only if some were asked for; a count of 0 succeeds.
  return received < 0 || (received == 0 && count > 0) ? -1 : 0;
}

int32_t HidWritePacket(const uint8_t *buffer, int32_t count) {
  const HidApi *hid = currentHidApi;
  hid_device *device = currentHidDevice;
  if (hid == nullptr || device == nullptr || count < 0 || count > kMaxHidPacket) return -1;
  // The bootloader uses no report IDs, so every output report carries ID 0.
  std::array<unsigned char, kMaxHidPacket + 1> report{};
  if (count > 0) std::memcpy(report.data() + 1, buffer, static_cast<size_t>(count));
  // The extra byte is the report ID in front: a packet of 8 bytes is written as 9.
  const int written = hid->write(device, report.data(), static_cast<size_t>(count) + 1);
  if (written < 0) {
    ReportFailure("USB HID Write Failure: ", ErrorText(*hid, device));
    return -1;
  }
  return 0;
}

int32_t TransportNoOp() { return 0; }

BootloaderDevice::~BootloaderDevice() {
  // OpenBootloaderDevice sets hid before the handles, so a null hid means there is nothing to
  // release.
  if (hid == nullptr) return;
  if (hidDevice != nullptr) hid->close(hidDevice);
  if (deviceList != nullptr) hid->free_enumeration(deviceList);
}

std::unique_ptr<BootloaderDevice> OpenBootloaderDevice(const HidApi &hid, uint16_t productId) {
  hid_device_info *list = hid.enumerate(kOstrelVendorId, productId);
  // Null means no device was listed; one that is listed but does not open throws instead.
  if (list == nullptr) return nullptr;
  auto device = std::make_unique<BootloaderDevice>();
  device->hid = &hid;
  device->deviceList = list;
  // Only the first device listed; others with the same product ID wait for a later pass.
  const char *path = list->path != nullptr ? list->path : "";
  device->hidDevice = hid.open_path(path);
  if (device->hidDevice == nullptr) {
    // Built before the reset, because path may point into the list that the reset frees.
    std::string message = std::string("Error opening HID device ") + path + "\n";
    device.reset();  // frees the list
    throw std::runtime_error(message);
  }
  return device;
}

}  // namespace tarnwick
