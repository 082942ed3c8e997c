#pragma once
// What the doctor found: the system's part (the udev rule, the user's seat) and,
// for every supported device the system knows of, whether this user may use it,
// and if not, why and the fix.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::doctor {

// One entry of a POSIX access list: "user", "group", "mask", ...
struct AclEntry {
  std::string tag;
  std::optional<uint32_t> id;  // user and group entries only
  std::string permissions;     // "rw-"
};

struct NodeFacts {
  std::string path;  // as the system names it: /dev/hidraw0
  bool present = false;
  uint32_t uid = 0;
  uint32_t gid = 0;
  std::string owner;  // names, or the numbers when the system has none for them
  std::string group;
  uint32_t mode = 0;  // permission bits
  std::vector<AclEntry> acl;
};

struct Holder {
  int pid = 0;
  std::string name;
};

struct DeviceFinding {
  std::string model;
  std::string mode;  // "application" or "bootloader"
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string port;  // the USB port path: "1-2.3"
  NodeFacts node;
  bool mayOpen = false;
  std::vector<Holder> holders;
  std::string kernelProblem;  // what the kernel reported for it; empty: nothing
  std::string instanceId;     // Windows: the device instance, USB\VID_7C2E&PID_001A\...
  std::string driver;         // Windows: the bound driver's service ("WinUSB"), empty: none
  std::optional<uint32_t> problemCode;  // Windows: the device's problem code, if it has one
  std::string problem;                  // empty: ready to use
  std::string fix;
};

struct RuleFinding {
  std::string path;  // empty: not installed
  bool beforeSeatRules = false;
  std::string maskedBy;  // a file of the same name that hides it
};

struct SeatFinding {
  bool logind = false;  // sessions are known at all
  bool local = false;   // an active session of this user at a seat
  std::string session;
  std::string seat;
};

struct Findings {
  bool windows = false;        // the system part is the driver package, not the rule and the seat
  bool driverPackage = false;  // Windows: the installer's WinUSB driver package is in the store
  RuleFinding rule;
  SeatFinding seat;
  std::vector<DeviceFinding> devices;
  // Linux: system files that are not regular files, or too large, and were not read.
  std::vector<std::string> skipped;
};

// Every device found is there and usable.
bool AllReady(const Findings &findings);

}  // namespace tarnwick::doctor
