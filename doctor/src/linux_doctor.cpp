/*
 * Gathers the facts for each supported device on a Linux system, or on a copy of one under root,
 * and has them judged. ExamineSystem reads the udev rule and the seat first, then walks the sysfs
 * devices, filling in node, access and holders for each before Judge writes the problem and the
 * fix.
 */
#include <unistd.h>

#include <cstdio>

#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/doctor/system_doctor.h>

#include "linux_parts.h"

namespace tarnwick::doctor {
namespace {

// Sets mode only on a match, so it is left as it was when null is returned.
const OstrelModel *ModelOf(uint16_t productId, std::string &mode) {
  for (const OstrelModel &model : kOstrelModels) {
    if (productId == model.appProductId) {
      mode = "application";
      return &model;
    }
    if (productId == model.bootloaderProductId) {
      mode = "bootloader";
      return &model;
    }
  }
  return nullptr;
}

// libusb opens the device in application mode; hidapi opens the bootloader's hidraw node.
std::string NodePath(const SysfsUsbDevice &device, const std::string &mode) {
  if (mode == "bootloader") return device.hidraw.empty() ? "" : "/dev/" + device.hidraw.front();
  char path[32];
  // Bus 1, device 5 gives /dev/bus/usb/001/005, the zero-padded names usbfs uses.
  std::snprintf(path, sizeof path, "/dev/bus/usb/%03d/%03d", device.busNumber, device.deviceNumber);
  return path;
}

}  // namespace

Credentials CurrentCredentials() {
  Credentials user{static_cast<uint32_t>(getuid()), {static_cast<uint32_t>(getgid())}};
  // A size of 0 asks only for the number of groups. If the second call fails, the primary group
  // alone is kept.
  const int count = getgroups(0, nullptr);
  std::vector<gid_t> groups(count > 0 ? static_cast<size_t>(count) : 0);
  if (count > 0 && getgroups(count, groups.data()) == count) {
    for (gid_t g : groups) user.gids.push_back(g);
  }
  return user;
}

Findings ExamineSystem(const std::filesystem::path &root, const Credentials &user) {
  Findings findings;
  SystemFiles files(root);
  // The rule and the seat must be in findings before the loop, since Judge explains a refused
  // device from them.
  findings.rule = FindUdevRule(files);
  findings.seat = FindSeat(files, user.uid);
  for (const SysfsUsbDevice &seen : ListSysfsUsbDevices(files)) {
    DeviceFinding device;
    const OstrelModel *model = ModelOf(seen.productId, device.mode);
    if (model == nullptr) continue;
    device.model = std::string(model->name);
    device.vendorId = seen.vendorId;
    device.productId = seen.productId;
    device.port = seen.port;
    device.kernelProblem = seen.kernelProblem;
    const std::string node = NodePath(seen, device.mode);
    // With no node path the node stays not present and mayOpen false, which Judge reports as a
    // missing hidraw node.
    if (!node.empty()) {
      device.node = ReadNode(files, node);
      device.mayOpen = MayReadWrite(device.node, user);
      device.holders = FindHolders(files, node);
    }
    Judge(device, findings);
    findings.devices.push_back(std::move(device));
  }
  // Taken last, so that it covers the files read for the devices too.
  findings.skipped = files.skipped();
  return findings;
}

}  // namespace tarnwick::doctor
