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

// The doctor's one reader of the files under the root it examines: regular files
// only (links to them too), at most 64 KiB each, opened so that nothing waits.
// What it will not read is kept, for the findings to say.
class SystemFiles {
 public:
  static constexpr size_t kMaxFileSize = 64 * 1024;

  explicit SystemFiles(fs::path root) : root_(std::move(root)) {}

  const fs::path &root() const { return root_; }
  // Whole text of a small system file, without its final line break; none when
  // missing, unreadable or not read.
  std::optional<std::string> Read(const fs::path &path);
  // "/etc/passwd is a named pipe: not read", each once, in the order met.
  const std::vector<std::string> &skipped() const { return skipped_; }

 private:
  std::string Shown(const fs::path &path) const;
  void Skip(const fs::path &path, const std::string &why);

  fs::path root_;
  std::vector<std::string> skipped_;
};

std::vector<SysfsDevice> ListSysfsDevices(SystemFiles &files);
// "1-2.3" for a device's sysfs name; none for a root hub ("usb1") or an interface ("1-2:1.0").
std::optional<std::string> PortPath(const std::string &sysfsName);

NodeFacts ReadNode(SystemFiles &files, const std::string &path);
// POSIX.1e: may the user read and write the node?
bool MayReadWrite(const NodeFacts &node, const Credentials &user);

RuleFinding FindUdevRule(SystemFiles &files);
SeatFinding FindSeat(SystemFiles &files, uint32_t uid);
std::vector<Holder> FindHolders(SystemFiles &files, const std::string &nodePath);

// The problem and its fix, from the facts gathered.
void Judge(DeviceFinding &device, const Findings &system);

}  // namespace tarnwick::doctor
