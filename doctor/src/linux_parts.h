#pragma once
// The Linux doctor's checks, each over the root folder it is given.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <tarnwick/doctor/findings.h>
#include <tarnwick/doctor/system_doctor.h>

namespace tarnwick::doctor {

namespace fs = std::filesystem;

// A supported device as sysfs shows it.
struct SysfsDevice {
  std::string port;  // the sysfs name, which is the port path: "1-2.3"
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  int busNumber = 0;
  int deviceNumber = 0;
  std::vector<std::string> hidraw;  // "hidraw0", ... of its interfaces
  std::string kernelProblem;
};

// Whole text of a small system file, without its final line break; none when unreadable.
std::optional<std::string> ReadSmallFile(const fs::path &path);

std::vector<SysfsDevice> ListSysfsDevices(const fs::path &root);
// "1-2.3" for a device's sysfs name; none for a root hub ("usb1") or an interface ("1-2:1.0").
std::optional<std::string> PortPath(const std::string &sysfsName);

NodeFacts ReadNode(const fs::path &root, const std::string &path);
// POSIX.1e: may the user read and write the node?
bool MayReadWrite(const NodeFacts &node, const Credentials &user);

RuleFinding FindUdevRule(const fs::path &root);
SeatFinding FindSeat(const fs::path &root, uint32_t uid);
std::vector<Holder> FindHolders(const fs::path &root, const std::string &nodePath);

// The problem and its fix, from the facts gathered.
void Judge(DeviceFinding &device, const Findings &system);

}  // namespace tarnwick::doctor
