#pragma once
// The Linux doctor's checks, each over the root folder it is given.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <tarnwick/doctor/findings.h>
#include <tarnwick/doctor/system_doctor.h>
#include <tarnwick/platform/sysfs_usb_devices.h>
#include <tarnwick/platform/system_files.h>

namespace tarnwick::doctor {

namespace fs = std::filesystem;

NodeFacts ReadNode(SystemFiles &files, const std::string &path);
// POSIX.1e: may the user read and write the node?
bool MayReadWrite(const NodeFacts &node, const Credentials &user);

// Each reads through files, under its root.
RuleFinding FindUdevRule(SystemFiles &files);
SeatFinding FindSeat(SystemFiles &files, uint32_t uid);
std::vector<Holder> FindHolders(SystemFiles &files, const std::string &nodePath);

// The problem and its fix, from the facts gathered.
void Judge(DeviceFinding &device, const Findings &system);

}  // namespace tarnwick::doctor
