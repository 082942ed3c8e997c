/*
 * Recognises USB port names such as "1-2.3" and finds the port behind a HID path. A path starting
 * with a port name and a colon is answered from its text alone; a /dev/ path is resolved through
 * sysfs links, and the real folder path is then searched for a port name.
 */
#include <tarnwick/platform/usb_port.h>

#include <cctype>
#include <filesystem>

namespace tarnwick {
namespace {

bool Digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

}  // namespace

bool IsUsbPortName(std::string_view name) {
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos || !Digits(name.substr(0, dash))) return false;
  std::string_view ports = name.substr(dash + 1);
  // "1-2.3" checks "2", then "3", and passes. "1-2." leaves an empty last part, which Digits
  // refuses.
  for (;;) {
    const size_t dot = ports.find('.');
    if (!Digits(ports.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    ports = ports.substr(dot + 1);
  }
}

std::optional<std::string> UsbPortInSysfsPath(std::string_view path) {
  std::optional<std::string> port;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view component = path.substr(0, slash);
    // Later matches replace earlier ones, so "usb1/1-2/1-2.3/1-2.3:1.0" gives "1-2.3", the device,
    // not the hub "1-2" above it.
    if (IsUsbPortName(component)) port = std::string(component);
    if (slash == std::string_view::npos) break;
    path = path.substr(slash + 1);
  }
  return port;
}

std::optional<std::string> UsbPortOfHidPath(const std::string &hidPath,
                                            const std::string &sysfsRoot) {
  const std::string_view path = hidPath;
  if (const size_t colon = path.find(':');
      colon != std::string_view::npos && IsUsbPortName(path.substr(0, colon))) {
    return std::string(path.substr(0, colon));
  }
  constexpr std::string_view kNodes = "/dev/";
  if (!path.starts_with(kNodes)) return std::nullopt;
  const std::filesystem::path node =
      std::filesystem::path(sysfsRoot) / "class/hidraw" / path.substr(kNodes.size()) / "device";
  std::error_code failed;
  const std::filesystem::path device = std::filesystem::canonical(node, failed);
  if (failed) return std::nullopt;
  return UsbPortInSysfsPath(device.generic_string());
}

}  // namespace tarnwick
