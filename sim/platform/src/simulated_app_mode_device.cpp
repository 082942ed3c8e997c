#include <tarnwick/sim/simulated_app_mode_device.h>

#include <algorithm>
#include <array>

namespace tarnwick::sim {
namespace {

constexpr std::array<uint16_t, 3> kAppProductIds = {0x0019, 0x001B, 0x0025};
constexpr int32_t kNoDevice = -4;  // libusb's LIBUSB_ERROR_NO_DEVICE, as a real front reports it
constexpr std::array<uint8_t, 8> kRestartRequest = {0x40, 0x33, 0, 0, 0, 0, 0, 0};

}  // namespace

SimulatedAppModeDevice::SimulatedAppModeDevice(SimulatedBus &bus) : bus_(bus) {}

int32_t SimulatedAppModeDevice::SearchAndOpen() {
  std::vector<SimulatedDevice *> present;
  for (SimulatedDevice *d : bus_.Devices())
    if (d->Enumerate() == Mode::Application) present.push_back(d);
  std::lock_guard lock(mutex_);
  open_ = nullptr;
  for (uint16_t pid : kAppProductIds) {
    auto it = std::find_if(present.begin(), present.end(),
                           [pid](SimulatedDevice *d) { return d->ProductId() == pid; });
    if (it != present.end()) {
      open_ = *it;
      openGeneration_ = open_->Generation();
      return 0;
    }
  }
  return -1;
}

DescriptorRead SimulatedAppModeDevice::ReadDeviceDescriptor() {
  std::lock_guard lock(mutex_);
  DescriptorRead read;
  if (!open_ || open_->Generation() != openGeneration_) {
    read.lastError = kNoDevice;
    return read;
  }
  int length = open_->ReadDeviceDescriptor(read.bytes);
  read.callSucceeded = length >= 0;
  if (read.callSucceeded)
    read.lengthReceived = static_cast<uint32_t>(length);
  else
    read.lastError = kNoDevice;
  return read;
}

void SimulatedAppModeDevice::SendRestartRequest() {
  std::lock_guard lock(mutex_);
  if (!open_ || open_->Generation() != openGeneration_) return;
  ++restartRequests_;
  open_->ControlRequest(kRestartRequest);
}

void SimulatedAppModeDevice::Release() {
  std::lock_guard lock(mutex_);
  open_ = nullptr;
}

uint32_t SimulatedAppModeDevice::restartRequestsSent() const {
  std::lock_guard lock(mutex_);
  return restartRequests_;
}

}  // namespace tarnwick::sim
