#include <tarnwick/flash/application_wait.h>

#include <algorithm>

#include <tarnwick/updater/worker_context.h>

namespace tarnwick::flash {
namespace {

bool SameModel(uint16_t bootloaderProductId, uint16_t appProductId) {
  const std::string_view model = ModelName(bootloaderProductId);
  // ModelName gives "?" for every unknown ID, so two unrelated unknown products would otherwise
  // pass as one model.
  return model != "?" && model == ModelName(appProductId);
}

}  // namespace

ProgrammedDevice::ProgrammedDevice(AppModeDevice &apps, const BootloaderEntry &device)
    : apps_(apps), productId_(device.productId), location_(apps.LocationOf(device.path)) {
  for (const AppModeEntry &entry : apps_.List()) {
    if (SameModel(productId_, entry.productId)) before_.push_back(entry.location);
  }
}

std::optional<AppModeEntry> ProgrammedDevice::Find() const {
  for (const AppModeEntry &entry : apps_.List()) {
    if (!SameModel(productId_, entry.productId)) continue;
    if (location_ && *location_ != entry.location) continue;
    if (std::find(before_.begin(), before_.end(), entry.location) != before_.end()) continue;
    return entry;
  }
  return std::nullopt;
}

ApplicationWait WaitForApplication(const ProgrammedDevice &device, Sleeper &sleeper,
                                   const frontend::Interruption *interruption) {
  std::chrono::milliseconds waited{0};
  for (;;) {
    if (std::optional<AppModeEntry> back = device.Find()) return {back, false};
    if (interruption != nullptr && interruption->signalNumber() != 0) return {{}, true};
    if (waited >= kApplicationWaitLimit) return {};
    waited += sleeper.WaitForDevices(DeviceWait::ApplicationMode, kPollPeriod,
                                     kApplicationWaitLimit - waited);
  }
}

}  // namespace tarnwick::flash
