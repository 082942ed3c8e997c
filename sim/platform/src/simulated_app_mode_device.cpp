/*
 * Finds the bus's devices in application mode and sends them restart requests, in two ways: by
 * port with List and RestartAt, or through the one device that SearchAndOpen opens and that the
 * descriptor read and SendRestartRequest then use. The open device is remembered with its
 * generation, so after a restart it counts as gone until a new search. The mutex guards that
 * pointer, its generation and the request count.
 */
#include <tarnwick/sim/simulated_app_mode_device.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include <tarnwick/device/device_descriptor.h>
#include <tarnwick/updater/identities.h>

namespace tarnwick::sim {
namespace {

constexpr int32_t kNoDevice = -4;  // libusb's LIBUSB_ERROR_NO_DEVICE, as a real front reports it

}  // namespace

SimulatedAppModeDevice::SimulatedAppModeDevice(SimulatedBus &bus) : bus_(bus) {}

std::vector<AppModeEntry> SimulatedAppModeDevice::List() {
  std::vector<AppModeEntry> entries;
  const std::vector<SimulatedDevice *> devices = bus_.Devices();
  for (size_t i = 0; i < devices.size(); ++i) {
    SimulatedDevice &device = *devices[i];
    if (device.Enumerate() != Mode::Application) continue;
    if (!IsAppModeIdentity(kOstrelVendorId, device.ProductId())) continue;
    AppModeEntry entry{
        kOstrelVendorId, device.ProductId(), "sim:" + std::to_string(i), {}, SimulatedSerial(i)};
    std::array<uint8_t, kDeviceDescriptorSize> bytes{};
    // A failed or short read leaves the version unset; the device is listed all the same.
    if (device.ReadDeviceDescriptor(bytes) == static_cast<int>(bytes.size())) {
      entry.version = ParseDeviceDescriptor(bytes)->bcdDevice;
    }
    entries.push_back(entry);
  }
  return entries;
}

std::optional<std::string> SimulatedAppModeDevice::LocationOf(const std::string &hidPath) const {
  if (!hidPath.starts_with("sim:")) return std::nullopt;
  return hidPath;
}

RestartOutcome SimulatedAppModeDevice::RestartAt(const std::string &location) {
  size_t index = 0;
  int consumed = 0;
  // %n gives the number of characters read, so the second test refuses trailing text: "sim:1x"
  // stops after 5 characters and finds an x there.
  if (std::sscanf(location.c_str(), "sim:%zu%n", &index, &consumed) != 1 ||
      location[static_cast<size_t>(consumed)] != '\0') {
    return RestartOutcome::NoDevice;
  }
  SimulatedDevice *device = bus_.Device(index);
  if (device == nullptr || device->CurrentMode() != Mode::Application) {
    return RestartOutcome::NoDevice;
  }
  {
    // The lock covers only the count. The request goes to the device found by port and leaves
    // open_ alone, even if that is the same device.
    std::lock_guard lock(mutex_);
    ++restartRequests_;
  }
  device->ControlRequest(kRestartRequestBytes);
  return RestartOutcome::Sent;
}

int32_t SimulatedAppModeDevice::SearchAndOpen() {
  // Enumerate is called on every device before one is chosen, so a restarted device further down
  // the bus also gets this search counted towards its return.
  std::vector<SimulatedDevice *> present;
  for (SimulatedDevice *d : bus_.Devices())
    if (d->Enumerate() == Mode::Application) present.push_back(d);
  std::lock_guard lock(mutex_);
  open_ = nullptr;
  // The first supported device in plug (enumeration) order, as on real buses.
  auto supported = [](SimulatedDevice *d) {
    return IsAppModeIdentity(kOstrelVendorId, d->ProductId());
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
  // A short read is still a success; lengthReceived tells the caller how many of the bytes count.
  read.callSucceeded = length >= 0;
  if (read.callSucceeded)
    read.lengthReceived = static_cast<uint32_t>(length);
  else
    read.lastError = kNoDevice;
  return read;
}

void SimulatedAppModeDevice::SendRestartRequest() {
  std::lock_guard lock(mutex_);
  // With no device open, or one that has restarted since, nothing is sent or counted.
  if (!open_ || open_->Generation() != openGeneration_) return;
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
