#include <tarnwick/flash/device_arrival.h>

#include <algorithm>

#include <tarnwick/updater/worker_context.h>

namespace tarnwick::flash {
namespace {

// A bootloader's HID node follows its USB node by a moment, and no event of
// the USB nodes tells of it: a wait for either mode looks again this often.
constexpr std::chrono::milliseconds kEitherModeLook{1000};

bool Present(const FlashPlatform &platform, const ArrivalWanted &wanted) {
  if (wanted.bootloader && FindBootloader(platform.hid, platform.appDevice, wanted.selector)) {
    return true;
  }
  if (!wanted.applicationMode) return false;
  return std::ranges::any_of(platform.appDevice.List(), [&](const AppModeEntry &entry) {
    return Matches(wanted.selector, entry);
  });
}

}  // namespace

Arrival WaitForArrival(const FlashPlatform &platform, const ArrivalWanted &wanted,
                       std::chrono::milliseconds limit, const frontend::Interruption *interruption,
                       const std::function<void()> &waiting) {
  // The USB nodes tell of devices in either mode; the HID nodes only of bootloaders.
  const DeviceWait kind =
      wanted.applicationMode ? DeviceWait::ApplicationMode : DeviceWait::Bootloader;
  std::chrono::milliseconds waited{0};
  bool said = false;
  for (;;) {
    if (Present(platform, wanted)) return Arrival::Present;
    if (interruption != nullptr && interruption->signalNumber() != 0) return Arrival::Interrupted;
    if (limit != kForever && waited >= limit) return Arrival::TimedOut;
    if (!said && waiting) waiting();
    said = true;
    std::chrono::milliseconds atMost = limit == kForever ? kForever : limit - waited;
    if (wanted.applicationMode && wanted.bootloader) atMost = std::min(atMost, kEitherModeLook);
    waited += platform.sleeper.WaitForDevices(kind, kPollPeriod, atMost);
  }
}

std::string ArrivalTimeoutText(std::chrono::milliseconds limit) {
  return "no matching device arrived within " +
         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
         " s. Plug one in and run the command again; tarnwick-flash doctor tells why a device "
         "that is plugged in is not seen";
}

}  // namespace tarnwick::flash
