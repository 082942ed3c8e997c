#pragma once
// A USB device's port as the Linux kernel names it ("1-2.3": bus 1, port 2 of
// the root hub, port 3 of the hub there), found in the paths that lead to it.

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// "1-2.3" and the like: the bus, a dash, then port numbers joined by dots.
bool IsUsbPortName(std::string_view name);

// The last component of a sysfs device path that names a USB port, as in
// /sys/devices/pci0000:00/.../usb1/1-2/1-2.3/1-2.3:1.0/0003:7C2E:001A.0001/hidraw/hidraw0.
std::optional<std::string> UsbPortInSysfsPath(std::string_view path);

// Where the HID device at hidapi's path sits: a hidraw node's from sysfs
// (under sysfsRoot), a libusb path's ("1-2.3:1.0") from the path itself.
std::optional<std::string> UsbPortOfHidPath(const std::string &hidPath,
                                            const std::string &sysfsRoot = "/sys");

}  // namespace tarnwick
