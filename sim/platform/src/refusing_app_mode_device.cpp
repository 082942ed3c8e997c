/*
 * Searches through another AppModeDevice but turns a success into a refusal: a device that is
 * found gives kAccessDenied or NoPermission, while an absent one is still reported as absent.
 */
#include <tarnwick/sim/refusing_app_mode_device.h>

namespace tarnwick::sim {

int32_t RefusingAppModeDevice::SearchAndOpen() {
  const int32_t status = found_.SearchAndOpen();
  // Releases at once what the search opened, since the caller is told that nothing was.
  found_.Release();
  refused_ = status == 0;
  return refused_ ? kAccessDenied : status;
}

RestartOutcome RefusingAppModeDevice::RestartAt(const std::string &location) {
  for (const AppModeEntry &entry : found_.List()) {
    if (entry.location == location) return RestartOutcome::NoPermission;
  }
  return RestartOutcome::NoDevice;
}

DescriptorRead RefusingAppModeDevice::ReadDeviceDescriptor() {
  DescriptorRead read;
  read.lastError = kAccessDenied;
  return read;
}

}  // namespace tarnwick::sim
