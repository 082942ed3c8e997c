/*
 * Turns finished findings into text for people and a JSON object for scripts, without examining or
 * judging anything itself. PrintFindings writes the system part, then one block per device, while
 * FindingsJson builds the same facts into an object whose shape depends on the windows flag. Both
 * take a device's empty problem text to mean that it is ready, and AllReady applies that rule to
 * the whole list. Text that is empty because there is nothing to tell becomes a word such as
 * "none" in print and mostly null in JSON.
 */
#include <tarnwick/doctor/doctor_output.h>

#include <cstdio>
#include <ostream>

#include <nlohmann/json.hpp>

#include <tarnwick/device/model_names.h>

namespace tarnwick::doctor {
namespace {

// Pads to four lowercase digits without a prefix: 0x1A becomes "001a". Sixteen bits never need
// more than four digits, so the buffer has room to spare.
std::string Hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

// Writes at least four octal digits, the way chmod takes them: the bits 0660 become "0660". The
// buffer holds seven digits, ample for permission bits, which need four.
std::string Octal(uint32_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode);
  return text;
}

std::string AclText(const std::vector<AclEntry> &acl) {
  std::string text;
  for (const AclEntry &e : acl) {
    // The owner, owning group and other entries are left out, which keeps the line to what an
    // access list adds to the plain mode. A list with just those three prints as "none".
    if (e.tag != "user" && e.tag != "group" && e.tag != "mask") continue;
    // A named entry carries its number and the mask has none, so a list may read "user 1000 rw-,
    // mask rw-".
    text += (text.empty() ? "" : ", ") + e.tag + (e.id ? " " + std::to_string(*e.id) : "") + " " +
            e.permissions;
  }
  return text.empty() ? "none" : text;
}

void PrintSystem(std::ostream &out, const Findings &f) {
  // Windows findings carry the driver package in place of the rule and the seat, so the Linux
  // lines are not reached.
  if (f.windows) {
    out << "driver package: " << (f.driverPackage ? "installed" : "not installed") << '\n';
    return;
  }
  out << "udev rule: ";
  if (f.rule.path.empty()) {
    out << "not installed\n";
  } else {
    out << f.rule.path
        << (f.rule.beforeSeatRules ? " (before 73-seat-late.rules: uaccess applies)"
                                   : " (after 73-seat-late.rules: uaccess does not apply)")
        << (f.rule.maskedBy.empty() ? "" : ", hidden by " + f.rule.maskedBy) << '\n';
  }
  out << "seat: ";
  // Without logind the other seat fields say nothing, so this is tested before local.
  if (!f.seat.logind) {
    out << "no login sessions are known (logind is not running)\n";
  } else if (f.seat.local) {
    out << "session " << f.seat.session << " at " << f.seat.seat << ", active\n";
  } else {
    out << "this user has no active session at a local seat\n";
  }
  for (const std::string &note : f.skipped) out << "skipped: " << note << '\n';
}

void PrintDevice(std::ostream &out, const DeviceFinding &d) {
  out << '\n'
      << d.model << " in " << d.mode << " mode (" << Hex4(d.vendorId) << ':' << Hex4(d.productId)
      << ") at port " << d.port << '\n';
  // An instance ID is set for Windows devices only, so this block is absent from Linux output.
  if (!d.instanceId.empty()) {
    out << "  instance " << d.instanceId << "\n  driver " << (d.driver.empty() ? "none" : d.driver)
        << ", problem code "
        << (d.problemCode ? std::to_string(*d.problemCode) : std::string("none")) << '\n';
  }
  // A path without a present node is reported as missing, and an empty path prints no node line at
  // all.
  if (d.node.present) {
    out << "  node " << d.node.path << ": " << d.node.owner << ':' << d.node.group << ", mode "
        << Octal(d.node.mode) << ", access list " << AclText(d.node.acl) << '\n';
  } else if (!d.node.path.empty()) {
    out << "  node " << d.node.path << ": missing\n";
  }
  out << "  this user " << (d.mayOpen ? "may" : "may not") << " open it\n";
  for (const Holder &h : d.holders) {
    out << "  held by " << h.name << " (process " << h.pid << ")\n";
  }
  if (d.problem.empty()) {
    out << "  ready\n";
    return;
  }
  out << "  problem: " << d.problem << "\n  fix: " << d.fix << '\n';
}

// Gives three shapes: null when the device has no node path, path and present alone when the node
// is missing, and the full facts otherwise. A script should test present before it reads uid, mode
// or acl.
nlohmann::json NodeJson(const NodeFacts &node) {
  if (node.path.empty()) return nullptr;
  nlohmann::json json{{"path", node.path}, {"present", node.present}};
  if (!node.present) return json;
  nlohmann::json acl = nlohmann::json::array();
  for (const AclEntry &e : node.acl) {
    nlohmann::json entry{{"tag", e.tag}, {"permissions", e.permissions}};
    // The key is left out, not set to null, for entries that name no user or group.
    if (e.id) entry["id"] = *e.id;
    acl.push_back(entry);
  }
  json.update({{"uid", node.uid},
               {"gid", node.gid},
               {"owner", node.owner},
               {"group", node.group},
               {"mode", Octal(node.mode)},
               {"acl", acl}});
  return json;
}

nlohmann::json OrNull(const std::string &text) {
  // Both arms are spelled out as json because the conditional needs one common type.
  return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
}

}  // namespace

// An empty list counts as not ready, so a run that finds no device ends with exit code 3, the same
// as a device with a problem.
bool AllReady(const Findings &findings) {
  if (findings.devices.empty()) return false;
  for (const DeviceFinding &d : findings.devices) {
    if (!d.problem.empty()) return false;
  }
  return true;
}

void PrintFindings(std::ostream &out, const Findings &findings) {
  PrintSystem(out, findings);
  for (const DeviceFinding &d : findings.devices) PrintDevice(out, d);
  if (findings.devices.empty()) {
    out << "\nNo " TARNWICK_MODEL_NAMES_OR
           " is known to the system.\n"
           "  fix: plug one in; if it is plugged in, try another cable or port ("
        << (findings.windows ? "Device Manager shows what Windows found"
                             : "'sudo dmesg' says why the kernel did not take it")
        << ")\n";
  }
}

nlohmann::json FindingsJson(const Findings &findings) {
  // Made an array explicitly, because a default json value is null and a run without devices would
  // then print null instead of [].
  nlohmann::json devices = nlohmann::json::array();
  for (const DeviceFinding &d : findings.devices) {
    nlohmann::json holders = nlohmann::json::array();
    for (const Holder &h : d.holders) holders.push_back({{"pid", h.pid}, {"name", h.name}});
    devices.push_back({{"model", d.model},
                       {"mode", d.mode},
                       {"vendor_id", d.vendorId},
                       {"product_id", d.productId},
                       {"port", d.port},
                       {"node", NodeJson(d.node)},
                       {"may_open", d.mayOpen},
                       {"holders", holders},
                       {"kernel_problem", OrNull(d.kernelProblem)},
                       {"problem", OrNull(d.problem)},
                       {"fix", OrNull(d.fix)}});
    if (findings.windows) {
      // This extends the object pushed just above, so it has to come after the push_back.
      devices.back().update({{"instance_id", d.instanceId},
                             {"driver", OrNull(d.driver)},
                             {"problem_code", d.problemCode ? nlohmann::json(*d.problemCode)
                                                            : nlohmann::json(nullptr)}});
    }
  }
  // The Windows object has driver_package where the Linux one has udev_rule, seat and skipped. The
  // keys event, devices, ready and exit_code are common to both.
  if (findings.windows) {
    return {{"event", "doctor"},
            {"driver_package", findings.driverPackage},
            {"devices", devices},
            {"ready", AllReady(findings)},
            {"exit_code", AllReady(findings) ? 0 : 3}};
  }
  return {{"event", "doctor"},
          {"udev_rule",
           {{"path", OrNull(findings.rule.path)},
            {"before_seat_rules", findings.rule.beforeSeatRules},
            {"masked_by", OrNull(findings.rule.maskedBy)}}},
          {"seat",
           {{"logind", findings.seat.logind},
            {"local", findings.seat.local},
            {"session", OrNull(findings.seat.session)},
            {"seat", OrNull(findings.seat.seat)}}},
          {"skipped", findings.skipped},
          {"devices", devices},
          {"ready", AllReady(findings)},
          {"exit_code", AllReady(findings) ? 0 : 3}};
}

}  // namespace tarnwick::doctor
