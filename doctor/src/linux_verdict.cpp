/*
 * Chooses the one problem and fix shown for a device from facts already gathered, reading nothing
 * from the system. Judge tests from the most basic cause to the last, and the first that applies
 * wins, so the user gets the step that has to come first. Where the node exists but access is
 * refused, WhyNotOpen looks for the reason in the rule and the seat.
 */
#include "linux_parts.h"

namespace tarnwick::doctor {
namespace {

constexpr const char *kReplug = "then unplug the device and plug it in again";

// Returns the problem and its fix, in that order. Each test relies on the ones before it having
// passed: whether the rule sorts early enough, for instance, matters only once a rule is installed
// and not hidden.
std::pair<std::string, std::string> WhyNotOpen(const Findings &system) {
  const RuleFinding &rule = system.rule;
  if (rule.path.empty()) {
    return {"no udev rule gives this user the device",
            "install 70-tarnwick.rules (from the package, or with cmake --install), run "
            "'sudo udevadm control --reload', " +
                std::string(kReplug)};
  }
  if (!rule.maskedBy.empty()) {
    return {"the udev rule " + rule.path + " is hidden by " + rule.maskedBy,
            "remove " + rule.maskedBy + ", run 'sudo udevadm control --reload', " + kReplug};
  }
  // Udev runs rules in the order of their file names, and 73-seat-late.rules is what acts on the
  // uaccess tag. A name starting with 70 sets the tag in time; one starting with 80 sets it too
  // late.
  if (!rule.beforeSeatRules) {
    return {"the udev rule " + rule.path +
                " sorts after 73-seat-late.rules, so its uaccess tag comes too late to apply",
            "rename it to 70-tarnwick.rules, run 'sudo udevadm control --reload', " +
                std::string(kReplug)};
  }
  if (!system.seat.logind) {
    return {
        "no login manager (systemd-logind) keeps sessions here, so the uaccess tag gives "
        "nobody the device",
        "add a rule that gives a group of yours the device (GROUP=\"plugdev\", "
        "MODE=\"0660\"), " +
            std::string(kReplug)};
  }
  if (!system.seat.local) {
    return {
        "this user has no active session at a local seat, and uaccess gives the device only "
        "to that session's user",
        "run it from the desktop session at this machine, or add a rule that gives a group of "
        "yours the device (GROUP=\"plugdev\", MODE=\"0660\")"};
  }
  // Reached when rule and seat both look right. A rule takes effect on device events, so a node
  // created before the rule was installed needs a new event.
  return {"the device node gives this user no access, although the udev rule is in place",
          "run 'sudo udevadm trigger', or unplug the device and plug it in again"};
}

std::string HolderText(const std::vector<Holder> &holders) {
  std::string text;
  for (const Holder &h : holders) {
    text += (text.empty() ? "" : ", ") + h.name + " (process " + std::to_string(h.pid) + ")";
  }
  return text;
}

}  // namespace

// Leaves problem and fix untouched when no test applies, and the empty problem is what marks the
// device as ready.
void Judge(DeviceFinding &device, const Findings &system) {
  if (!device.kernelProblem.empty()) {
    device.problem = device.kernelProblem;
    // The fix hangs on a word in the kernel problem's text, so rewording that text where it is
    // made can change the advice. For port 1-2.3 the command writes to
    // /sys/bus/usb/devices/1-2.3/authorized.
    device.fix = device.kernelProblem.find("authorized") != std::string::npos
                     ? "allow it: 'echo 1 | sudo tee /sys/bus/usb/devices/" + device.port +
                           "/authorized' (or 'usbguard allow-device')"
                     : "unplug it and plug it into another port or with another cable";
    return;
  }
  // Has to precede the access test, because a missing node also leaves mayOpen false and would be
  // blamed on the udev rule.
  if (!device.node.present) {
    device.problem = device.node.path.empty()
                         ? "the kernel gave the device no hidraw node"
                         : "its device node " + device.node.path + " does not exist";
    device.fix = device.mode == "bootloader"
                     ? "check that the kernel has hidraw support (modprobe hid; usbhid), " +
                           std::string(kReplug)
                     : "check that udev is running ('systemctl status systemd-udevd'), " +
                           std::string(kReplug);
    return;
  }
  if (!device.mayOpen) {
    std::tie(device.problem, device.fix) = WhyNotOpen(system);
    return;
  }
  // Holders count as a problem only once the user may open the node, since closing the other
  // program would not help before that.
  if (!device.holders.empty()) {
    device.problem = "in use by " + HolderText(device.holders);
    device.fix = "close that program, then try again";
  }
}

}  // namespace tarnwick::doctor
