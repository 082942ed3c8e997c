/*
 * Plays the front for a device in application mode over the simulated bus. SearchAndOpen remembers
 * a device and its generation, and the descriptor read and the restart request go through only
 * while that generation holds, so a device opened before a restart counts as gone after it. The
 * open device and the request count are guarded by mutex_.
 */
#include <tarnwick/sim/simulated_app_mode_device.h>

#include <algorithm>

#include <tarnwick/updater/identities.h>

namespace tarnwick::sim {
namespace {

constexpr int32_t kNoDevice = -4;  // libusb's LIBUSB_ERROR_NO_DEVICE, as a real front reports it

}  // namespace

SimulatedAppModeDevice::SimulatedAppModeDevice(SimulatedBus &bus) : bus_(bus) {}

int32_t SimulatedAppModeDevice::SearchAndOpen() {
  std::vector<SimulatedDevice *> present;
  // Each device is asked, with no stop at the first match, because a search is what brings an
  // absent device closer to its return.
  for (SimulatedDevice *d : bus_.Devices())
    if (d->Enumerate() == Mode::Application) present.push_back(d);
  std::lock_guard lock(mutex_);
  // A new search drops the device opened before, even when it finds nothing.
  open_ = nullptr;
  // The first supported device in plug (enumeration) order, as on real buses.
  auto supported = [](SimulatedDevice *d) {
    return std::find(kAppModeProductIds.begin(), kAppModeProductIds.end(), d->ProductId()) !=
           kAppModeProductIds.end();
  };
  auto it = std::find_if(present.begin(), present.end(), supported);
  if (it != present.end()) {
    open_ = *it;
    openGeneration_ = open_->Generation();
    return 0;
  }
  return kNothingFound;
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
  // Only requests that reach a live device are counted.
  ++restartRequests_;
  open_->ControlRequest(kRestartRequestBytes);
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
