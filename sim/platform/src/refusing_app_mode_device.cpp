/*
 * Plays a device that is found but cannot be opened: a successful search is released at once and
 * reported as kAccessDenied, while other results pass unchanged.
 */
#include <tarnwick/sim/refusing_app_mode_device.h>

namespace tarnwick::sim {

int32_t RefusingAppModeDevice::SearchAndOpen() {
  const int32_t status = found_.SearchAndOpen();
  found_.Release();
  refused_ = status == 0;
  return refused_ ? kAccessDenied : status;
}

DescriptorRead RefusingAppModeDevice::ReadDeviceDescriptor() {
  DescriptorRead read;
  read.lastError = kAccessDenied;
  return read;
}

}  // namespace tarnwick::sim
