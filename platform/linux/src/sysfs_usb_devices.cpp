/*
 * Builds a sorted list of the attached USB devices that carry one vendor ID, from their sysfs
 * folders. Attributes are read through the SystemFiles passed in, while folders are walked
 * directly with std::filesystem under that object's root. A device without a readable, matching ID
 * pair is left out; a failure to read a later detail leaves that field zero or empty.
 */
#include "tarnwick/platform/sysfs_usb_devices.h"

#include <algorithm>
#include <charconv>

#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/platform/usb_port.h>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

std::optional<long> NumberAttribute(SystemFiles &files, const fs::path &path, int base) {
  const std::optional<std::string> text = files.Read(path);
  if (!text || text->empty()) return std::nullopt;
  long value = 0;
  // SystemFiles::Read has cut the line end, so the number must fill the text: in base 16 "0019"
  // gives 25, while "0x19" stops at the x and is refused.
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value, base);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

bool IsRealDirectory(const fs::path &path) {
  std::error_code error;
  // symlink_status does not follow a link, so a link to a folder answers false, as does a path
  // that cannot be examined.
  return fs::is_directory(fs::symlink_status(path, error));
}

// hidraw nodes sit two levels below the device: <interface>/<hid device>/hidraw/hidrawN.
// Only real folders are walked: sysfs links point back up the tree.
std::vector<std::string> HidrawNodes(const fs::path &device, const std::string &name) {
  std::vector<std::string> nodes;
  std::error_code error;
  for (const auto &interface : fs::directory_iterator(device, error)) {
    const std::string interfaceName = interface.path().filename().string();
    // The colon keeps to the device's own interfaces: for "1-2" it takes "1-2:1.0" but not
    // "1-2.1", a device behind a hub.
    if (interfaceName.rfind(name + ":", 0) != 0 || !IsRealDirectory(interface.path())) continue;
    for (const auto &hid : fs::directory_iterator(interface.path(), error)) {
      if (!IsRealDirectory(hid.path())) continue;
      for (const auto &node : fs::directory_iterator(hid.path() / "hidraw", error)) {
        nodes.push_back(node.path().filename().string());
      }
    }
  }
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

// What sysfs tells of a device that the kernel could not make usable.
std::string KernelProblem(SystemFiles &files, const fs::path &device) {
  // An unreadable attribute is nullopt, which equals no text, so it is not reported as a problem.
  if (files.Read(device / "authorized") == "0") {
    return "the kernel has not authorized the device (a USB authorization policy such as "
           "usbguard holds it back)";
  }
  if (files.Read(device / "bConfigurationValue") == "") {
    return "the device has no active configuration: the kernel could not set it up";
  }
  if (files.Read(device / "power" / "runtime_status") == "error") {
    return "the kernel reported a power management error for the device";
  }
  return {};
}

}  // namespace

std::vector<SysfsUsbDevice> ListSysfsUsbDevices(SystemFiles &files) {
  const fs::path &root = files.root();
  std::vector<SysfsUsbDevice> devices;
  std::error_code error;
  for (const auto &entry : fs::directory_iterator(root / "sys/bus/usb/devices", error)) {
    const std::string name = entry.path().filename().string();
    // Root hubs ("usb1") and interfaces ("1-2:1.0") are not devices of their own here.
    if (!IsUsbPortName(name)) continue;
    const fs::path &dir = entry.path();
    // A missing or malformed vendor ID is nullopt and compares unequal, so it is skipped here too.
    if (NumberAttribute(files, dir / "idVendor", 16) != kOstrelVendorId) continue;
    const std::optional<long> product = NumberAttribute(files, dir / "idProduct", 16);
    // Checked before the cast to 16 bits, which would turn 0x10000 into 0.
    if (!product || *product < 0 || *product > 0xFFFF) continue;
    SysfsUsbDevice device;
    device.port = name;
    device.vendorId = kOstrelVendorId;
    device.productId = static_cast<uint16_t>(*product);
    device.busNumber = static_cast<int>(NumberAttribute(files, dir / "busnum", 10).value_or(0));
    device.deviceNumber = static_cast<int>(NumberAttribute(files, dir / "devnum", 10).value_or(0));
    device.hidraw = HidrawNodes(dir, name);
    device.kernelProblem = KernelProblem(files, dir);
    devices.push_back(std::move(device));
  }
  // Directory order is unspecified; this is text order, so "1-10" comes before "1-2".
  std::sort(devices.begin(), devices.end(),
            [](const SysfsUsbDevice &a, const SysfsUsbDevice &b) { return a.port < b.port; });
  return devices;
}

}  // namespace tarnwick
