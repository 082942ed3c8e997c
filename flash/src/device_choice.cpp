#include <tarnwick/flash/device_choice.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <sstream>
#include <span>
#include <stdexcept>
#include <string_view>

#include <tarnwick/device/device_descriptor.h>
#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/updater/worker_context.h>

namespace tarnwick::flash {
namespace {

// 1 to 4 hexadecimal digits and nothing else: no sign, space or 0x, all of
// which std::stoul would take.
std::optional<uint16_t> ParseHex16(std::string_view text) {
  uint16_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.empty() || text.size() > 4 || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

bool SameModel(uint16_t wanted, uint16_t productId) {
  if (wanted == productId) return true;
  for (const OstrelModel &model : kOstrelModels) {
    const bool wantedIsModel = wanted == model.appProductId || wanted == model.bootloaderProductId;
    const bool isModel = productId == model.appProductId || productId == model.bootloaderProductId;
    if (wantedIsModel && isModel) return true;
  }
  return false;
}

bool IdsMatch(const DeviceSelector &selector, uint16_t vendorId, uint16_t productId) {
  if (selector.vendorId && *selector.vendorId != vendorId) return false;
  return !selector.productId || SameModel(*selector.productId, productId);
}

// Windows location paths ignore case, as the system does; Linux port names have no letters.
bool SamePort(std::string_view given, std::string_view port) {
  return std::ranges::equal(given, port, [](char a, char b) {
    const auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return lower(a) == lower(b);
  });
}

}  // namespace

void ParseUsbIds(const std::string &text, DeviceSelector &selector) {
  const size_t colon = text.find(':');
  const std::string_view whole = text;
  const std::optional<uint16_t> vendorId = ParseHex16(whole.substr(0, colon));
  const std::optional<uint16_t> productId =
      colon == std::string::npos ? std::nullopt : ParseHex16(whole.substr(colon + 1));
  if (!vendorId || !productId) {
    throw std::invalid_argument(
        "not a USB VID:PID (1 to 4 hexadecimal digits each, as in 7c2e:001a): \"" + text + "\"");
  }
  selector.vendorId = vendorId;
  selector.productId = productId;
}

bool Matches(const DeviceSelector &selector, const BootloaderEntry &device) {
  if (!selector.path.empty() && selector.path != device.path) return false;
  if (!selector.port.empty() && !SamePort(selector.port, device.port)) return false;
  if (std::ranges::find(selector.others, device.path) != selector.others.end()) return false;
  if (!selector.serial.empty() && device.serial != selector.serial) return false;
  return IdsMatch(selector, device.vendorId, device.productId);
}

bool Matches(const DeviceSelector &selector, const AppModeEntry &device) {
  if (!selector.port.empty() && !SamePort(selector.port, device.location)) return false;
  if (!selector.serial.empty() && device.serial != selector.serial) return false;
  return IdsMatch(selector, device.vendorId, device.productId);
}

std::string SelectionProblem(const std::vector<BootloaderEntry> &bootloaders,
                             const std::vector<AppModeEntry> &apps,
                             const DeviceSelector &selector) {
  if (!selector.path.empty() && !selector.port.empty()) {
    const auto atPath = std::ranges::find(bootloaders, selector.path, &BootloaderEntry::path);
    if (atPath == bootloaders.end()) {
      return "--port " + selector.port + " and --path " + selector.path +
             " name different devices: no device in bootloader mode is at that path. Give one "
             "of the two; tarnwick-flash list shows the devices";
    }
    if (!SamePort(selector.port, atPath->port)) {
      return "--port " + selector.port + " and --path " + selector.path +
             " name different devices: the device at that path is at port " + atPath->port +
             ". Give one of the two";
    }
  }
  std::ostringstream matching;
  size_t count = 0;
  for (const BootloaderEntry &device : bootloaders) {
    if (!Matches(selector, device)) continue;
    ++count;
    matching << "\n  " << device.port << "  " << ModelName(device.productId)
             << "  in bootloader mode";
  }
  // A path names a device in bootloader mode only.
  for (const AppModeEntry &app : selector.path.empty() ? apps : std::vector<AppModeEntry>{}) {
    if (!Matches(selector, app)) continue;
    ++count;
    matching << "\n  " << app.location << "  " << ModelName(app.productId)
             << "  in application mode";
  }
  if (count < 2) return {};
  return std::to_string(count) +
         " devices match, and nothing was touched. Choose one with --port PORT, or take them all "
         "with --all:" +
         matching.str();
}

std::optional<BootloaderEntry> FindBootloader(const HidApi &hid, const AppModeDevice &apps,
                                              const DeviceSelector &selector) {
  for (const BootloaderEntry &device : ListBootloaderDevices(hid, apps)) {
    if (Matches(selector, device)) return device;
  }
  return std::nullopt;
}

RestartOutcome RestartApplication(AppModeDevice &device, const DeviceSelector &selector) {
  if (device.SearchAndOpen() != 0) {
    const SearchRefusal refusal = device.LastSearchRefusal();
    device.Release();
    switch (refusal) {
      case SearchRefusal::NoPermission:
        return RestartOutcome::NoPermission;
      case SearchRefusal::InUse:
        return RestartOutcome::InUse;
      case SearchRefusal::None:
        break;
    }
    return RestartOutcome::NoDevice;
  }
  const DescriptorRead read = device.ReadDeviceDescriptor();
  const size_t received = std::min<size_t>(read.lengthReceived, read.bytes.size());
  const std::optional<DeviceDescriptor> descriptor =
      read.callSucceeded ? ParseDeviceDescriptor(std::span(read.bytes).first(received))
                         : std::nullopt;
  // Without its IDs the device can only be restarted when any device will do.
  const bool wanted = descriptor ? IdsMatch(selector, descriptor->vendorId, descriptor->productId)
                                 : !selector.vendorId && !selector.productId;
  if (wanted) device.SendRestartRequest();
  device.Release();
  return wanted ? RestartOutcome::Sent : RestartOutcome::NoDevice;
}

std::optional<BootloaderEntry> WaitForBootloader(const HidApi &hid, const AppModeDevice &apps,
                                                 const DeviceSelector &selector, Sleeper &sleeper,
                                                 const frontend::Interruption *interruption) {
  // Waits first: the device was just told to restart, and leaves before it comes back.
  for (std::chrono::milliseconds waited{0}; waited < kBootloaderWaitLimit;) {
    if (interruption != nullptr && interruption->signalNumber() != 0) return std::nullopt;
    waited +=
        sleeper.WaitForDevices(DeviceWait::Bootloader, kPollPeriod, kBootloaderWaitLimit - waited);
    if (auto device = FindBootloader(hid, apps, selector)) return device;
  }
  return std::nullopt;
}

}  // namespace tarnwick::flash
