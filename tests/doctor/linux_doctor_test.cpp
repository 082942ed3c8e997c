/*
 * Builds small fake Linux trees and checks what the doctor concludes from them about USB devices a
 * user wants to open. Each test arranges a FakeSystem, passes its root and fixed credentials to
 * ExamineSystem, and checks the Findings directly, as printed text or as JSON. Healthy is the
 * shared starting point: some tests spoil one file of it afterwards, while others build a tree
 * that lacks one piece. Later writes replace earlier ones, so the spoiling has to follow the call
 * to Healthy.
 */
#include <sys/stat.h>

#include <functional>
#include <ostream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <tarnwick/doctor/doctor_output.h>
#include <tarnwick/doctor/system_doctor.h>

#include "fake_system.h"

namespace tarnwick::doctor {
namespace {

using testing::FakeSystem;
namespace fs = std::filesystem;

// Never the owner of the fake tree's files, whoever runs the tests.
constexpr uint32_t kUser = 4242;
// Access is expected to be judged for these IDs, not for the process: whoever runs the tests owns
// the fake nodes and could open them, yet many cases expect mayOpen to be false.
const Credentials kCredentials{kUser, {4343}};
// Mode 0600. As kUser is not the owner, only an access list entry can let this user in.
constexpr fs::perms kRootOnly = fs::perms::owner_read | fs::perms::owner_write;

// A Lorvo in its bootloader at port 1-2, reachable through the rule, the seat and the access list.
void Healthy(FakeSystem &system) {
  system.AddUsbDevice("1-2", "001a", 5, "hidraw3");
  system.AddRule("usr/lib/udev/rules.d/70-tarnwick.rules");
  system.AddSession("2", kUser, "seat0", false);
  // A failed ASSERT leaves only this function, so callers have to check HasFatalFailure before
  // they go on. It fails where the temporary folder's file system keeps no access lists.
  ASSERT_TRUE(system.AddNode("dev/hidraw3", kRootOnly, {kUser}));
}

struct Case {
  const char *name;
  std::function<void(FakeSystem &)> arrange;
  // Independent of problem: a node held by another process or a device without a configuration
  // still has permissions that let the user in, so this is true there although a problem is
  // reported.
  bool mayOpen;
  const char *problem;  // a part of it; empty: ready
  const char *fix;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it, a failure would print the raw bytes of the struct.
void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

class DoctorCase : public ::testing::TestWithParam<Case> {};

// Problem and fix are compared as substrings, so the wording around them may change without
// breaking a case.
TEST_P(DoctorCase, NamesTheProblemAndItsFix) {
  FakeSystem system;
  GetParam().arrange(system);
  // A fatal failure inside arrange returns only from arrange. Without this check the test would
  // examine a half-built tree and add misleading failures.
  if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
  const Findings findings = ExamineSystem(system.root(), kCredentials);
  // Fatal, because front() on an empty vector is undefined behaviour.
  ASSERT_EQ(findings.devices.size(), 1u);
  const DeviceFinding &device = findings.devices.front();
  EXPECT_EQ(device.model, "Lorvo");
  EXPECT_EQ(device.port, "1-2");
  EXPECT_EQ(device.mayOpen, GetParam().mayOpen);
  if (std::string(GetParam().problem).empty()) {
    EXPECT_EQ(device.problem, "");
    EXPECT_TRUE(AllReady(findings));
  } else {
    EXPECT_NE(device.problem.find(GetParam().problem), std::string::npos) << device.problem;
    EXPECT_NE(device.fix.find(GetParam().fix), std::string::npos) << device.fix;
    EXPECT_FALSE(AllReady(findings));
  }
  std::ostringstream text;
  PrintFindings(text, findings);
  // Uses the whole fix from the finding, not the fragment from the case, so the printed line has
  // to match the finding to its end.
  const std::string expected =
      std::string(GetParam().problem).empty() ? "  ready\n" : "  fix: " + device.fix + "\n";
  EXPECT_NE(text.str().find(expected), std::string::npos) << text.str();
}

// The case name becomes the end of the test name, so it has to be unique and hold only characters
// GoogleTest accepts there. In the cases without access, the node is made without an access list,
// which is what makes mayOpen false.
INSTANTIATE_TEST_SUITE_P(
    Doctor, DoctorCase,
    ::testing::Values(Case{"AllFine", Healthy, true, "", ""},
                      Case{"NoRule",
                           [](FakeSystem &s) {
                             // Seat and node are there, so the missing rule is the only cause left
                             // to name.
                             s.AddUsbDevice("1-2", "001a", 5, "hidraw3");
                             s.AddSession("2", kUser, "seat0", false);
                             s.AddNode("dev/hidraw3", kRootOnly);
                           },
                           false, "no udev rule gives this user the device",
                           "install 70-tarnwick.rules"},
                      Case{"RuleNumberedAfterSeatRules",
                           [](FakeSystem &s) {
                             s.AddUsbDevice("1-2", "001a", 5, "hidraw3");
                             // udev reads rules files in the order of their names, whatever folder
                             // they are in. 80 comes after 73, so the uaccess tag is set once the
                             // seat rules have already run.
                             s.AddRule("etc/udev/rules.d/80-tarnwick.rules");
                             s.AddSession("2", kUser, "seat0", false);
                             s.AddNode("dev/hidraw3", kRootOnly);
                           },
                           false,
                           "/etc/udev/rules.d/80-tarnwick.rules sorts after 73-seat-late.rules",
                           "rename it to 70-tarnwick.rules"},
                      Case{"RuleHiddenByAnEmptyFile",
                           [](FakeSystem &s) {
                             s.AddUsbDevice("1-2", "001a", 5, "hidraw3");
                             s.AddRule("usr/lib/udev/rules.d/70-tarnwick.rules");
                             // A file in /etc/udev/rules.d replaces one of the same name in
                             // /usr/lib, so this empty file switches the rule off. The fix is to
                             // remove it, not to install the rule again.
                             s.Write("etc/udev/rules.d/70-tarnwick.rules", "");
                             s.AddSession("2", kUser, "seat0", false);
                             s.AddNode("dev/hidraw3", kRootOnly);
                           },
                           false, "hidden by /etc/udev/rules.d/70-tarnwick.rules",
                           "remove /etc/udev/rules.d/70-tarnwick.rules"},
                      Case{"NoLocalSeat",
                           [](FakeSystem &s) {
                             s.AddUsbDevice("1-2", "001a", 5, "hidraw3");
                             s.AddRule("usr/lib/udev/rules.d/70-tarnwick.rules");
                             // Neither session is enough: this one has the right user but is
                             // remote and has no seat, and the next has seat0 but belongs to user
                             // 4243.
                             s.AddSession("7", kUser, "", true);  // an ssh login
                             s.AddSession("2", kUser + 1, "seat0", false);
                             s.AddNode("dev/hidraw3", kRootOnly);
                           },
                           false, "no active session at a local seat", "GROUP=\"plugdev\""},
                      Case{"NoLoginManager",
                           [](FakeSystem &s) {
                             // No session is added, so run/systemd/sessions does not exist at all.
                             // That has to be told apart from a login manager whose sessions don't
                             // fit, as in NoLocalSeat.
                             s.AddUsbDevice("1-2", "001a", 5, "hidraw3");
                             s.AddRule("usr/lib/udev/rules.d/70-tarnwick.rules");
                             s.AddNode("dev/hidraw3", kRootOnly);
                           },
                           false, "no login manager", "GROUP=\"plugdev\""},
                      Case{"HeldByAnotherProcess",
                           [](FakeSystem &s) {
                             Healthy(s);
                             s.AddProcess(4321, "hid-tool", "/dev/hidraw3");
                             // Holds a different node, so it must not be named as the holder.
                             s.AddProcess(4322, "bash", "/dev/pts/0");
                           },
                           true, "in use by hid-tool (process 4321)", "close that program"},
                      Case{"PresentButNotOpenable",
                           [](FakeSystem &s) {
                             s.AddUsbDevice("1-2", "001a", 5, "hidraw3");
                             s.AddRule("usr/lib/udev/rules.d/70-tarnwick.rules");
                             s.AddSession("2", kUser, "seat0", false);
                             // Rule and seat are right but the access list was never applied, as
                             // when a device was plugged in before the rule was installed. Hence
                             // the advice to trigger udev again.
                             s.AddNode("dev/hidraw3", kRootOnly);
                           },
                           false, "gives this user no access, although the udev rule is in place",
                           "udevadm trigger"},
                      Case{"NoHidrawNode",
                           [](FakeSystem &s) {
                             // Without the last argument no hidraw folder is made below the
                             // device, so there is no node to look for.
                             s.AddUsbDevice("1-2", "001a", 5);
                             s.AddRule("usr/lib/udev/rules.d/70-tarnwick.rules");
                           },
                           false, "no hidraw node", "hidraw support"},
                      Case{"NotAuthorizedByTheKernel",
                           [](FakeSystem &s) {
                             Healthy(s);
                             // Overwrites the "1" that Healthy wrote. Node and access list stay as
                             // they were, so mayOpen remains true.
                             s.Write("sys/bus/usb/devices/1-2/authorized", "0\n");
                           },
                           true, "has not authorized the device",
                           "echo 1 | sudo tee /sys/bus/usb/devices/1-2/authorized"},
                      Case{"NotConfiguredByTheKernel",
                           [](FakeSystem &s) {
                             Healthy(s);
                             s.Write("sys/bus/usb/devices/1-2/bConfigurationValue", "\n");
                           },
                           true, "no active configuration", "another port"}),
    [](const ::testing::TestParamInfo<Case> &param) { return param.param.name; });

// The port begins with 3 but the busnum file holds 1, and the expected node is 001/012. The path
// therefore has to come from busnum and devnum, each padded to three digits, not from the port's
// name.
TEST(Doctor, FindsTheApplicationModeNodeUnderDevBusUsb) {
  FakeSystem system;
  system.AddUsbDevice("3-1.4", "0019", 12);
  // This entry and the next carry the same vendor and product as the real device, so only their
  // folder names can rule them out.
  system.AddUsbDevice("3-1.4:1.0", "0019", 12);  // an interface, not a device
  system.AddUsbDevice("usb3", "0019", 1);        // a root hub's name
  system.AddRule("usr/lib/udev/rules.d/70-tarnwick.rules");
  system.AddSession("2", kUser, "seat0", false);
  ASSERT_TRUE(system.AddNode("dev/bus/usb/001/012", kRootOnly, {kUser}));
  const Findings findings = ExamineSystem(system.root(), kCredentials);
  ASSERT_EQ(findings.devices.size(), 1u);
  EXPECT_EQ(findings.devices[0].mode, "application");
  EXPECT_EQ(findings.devices[0].port, "3-1.4");
  EXPECT_EQ(findings.devices[0].node.path, "/dev/bus/usb/001/012");
  EXPECT_TRUE(findings.devices[0].mayOpen);
}

TEST(Doctor, SkipsOtherVendorsAndUnknownProducts) {
  FakeSystem system;
  // Right vendor with an unknown product; the device at 1-3 is the reverse, a known product of
  // another vendor. Both IDs have to match.
  system.AddUsbDevice("1-1", "00ff", 3);
  system.Write("sys/bus/usb/devices/1-3/idVendor", "1d6b\n");
  system.Write("sys/bus/usb/devices/1-3/idProduct", "001a\n");
  const Findings findings = ExamineSystem(system.root(), kCredentials);
  EXPECT_TRUE(findings.devices.empty());
  // An empty list doesn't count as ready, although no device in it has a problem.
  EXPECT_FALSE(AllReady(findings));
  std::ostringstream text;
  PrintFindings(text, findings);
  EXPECT_NE(text.str().find("No Kestrin, Lorvo or Tamble is known to the system."),
            std::string::npos);
}

// Two things are wrong here, but a device has one problem text, and the missing rule takes it. The
// holder needs a line of its own to be seen.
TEST(Doctor, TextNamesTheHoldersEvenWhenAnotherProblemComesFirst) {
  FakeSystem system;
  system.AddUsbDevice("1-2", "001a", 5, "hidraw3");
  system.AddNode("dev/hidraw3", kRootOnly);
  system.AddProcess(4321, "hid-tool", "/dev/hidraw3");
  const Findings findings = ExamineSystem(system.root(), kCredentials);
  std::ostringstream text;
  PrintFindings(text, findings);
  EXPECT_NE(text.str().find("  held by hid-tool (process 4321)\n"), std::string::npos)
      << text.str();
  EXPECT_NE(text.str().find("problem: no udev rule"), std::string::npos) << text.str();
}

TEST(Doctor, JsonNamesTheRuleSeatAndNode) {
  FakeSystem system;
  Healthy(system);
  if (HasFatalFailure()) return;
  const nlohmann::json json = FindingsJson(ExamineSystem(system.root(), kCredentials));
  EXPECT_EQ(json["udev_rule"]["path"], "/usr/lib/udev/rules.d/70-tarnwick.rules");
  EXPECT_EQ(json["udev_rule"]["before_seat_rules"], true);
  EXPECT_EQ(json["seat"]["seat"], "seat0");
  const nlohmann::json &device = json["devices"][0];
  EXPECT_EQ(device["node"]["path"], "/dev/hidraw3");
  EXPECT_EQ(device["node"]["mode"], "0660");  // the access list's mask shows as the group bits
  // A finding without a problem holds an empty string, which the JSON gives as null.
  EXPECT_EQ(device["problem"], nullptr);
  EXPECT_EQ(json["ready"], true);
}

// Each file the doctor reads, made a named pipe (which would wait for a writer
// for ever) or a link to /dev/zero (which never ends): it is named as not read,
// and the doctor still ends with its findings.
TEST(Doctor, HostileRoots_EndWithValidJsonNamingWhatWasNotRead) {
  const char *const files[] = {
      "etc/passwd",
      "etc/group",
      "usr/lib/udev/rules.d/70-tarnwick.rules",
      "run/systemd/sessions/2",
      "sys/bus/usb/devices/1-2/idVendor",
      "sys/bus/usb/devices/1-2/authorized",
      "proc/77/comm",
  };
  const std::pair<const char *, const char *> kinds[] = {{"fifo", "is a named pipe: not read"},
                                                         {"zero", "is a device: not read"}};
  for (const char *file : files) {
    for (const auto &[kind, note] : kinds) {
      SCOPED_TRACE(std::string(file) + " as " + kind);
      FakeSystem system;
      Healthy(system);
      if (HasFatalFailure()) return;
      // Together with Healthy, these make sure that each listed file and its folder exist before
      // one of them is replaced.
      system.Write("etc/passwd", "root:x:0:0::/root:/bin/sh\n");
      system.Write("etc/group", "root:x:0:\n");
      system.AddProcess(77, "hid-tool", "/dev/hidraw3");
      const fs::path path = system.root() / file;
      // mkfifo and create_symlink both fail on a name that is already taken.
      fs::remove(path);
      if (std::string(kind) == "fifo") {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      } else {
        fs::create_symlink("/dev/zero", path);
      }
      const Findings findings = ExamineSystem(system.root(), kCredentials);
      // dump throws on text that is not UTF-8 and parse on malformed JSON, so the round trip is
      // itself the check for validity.
      const nlohmann::json json = nlohmann::json::parse(FindingsJson(findings).dump());
      // Compares the whole array: the replaced file has to be the only one skipped, named by its
      // path on the system and not below the temporary root.
      EXPECT_EQ(json["skipped"], nlohmann::json::array({"/" + std::string(file) + " " + note}));
      std::ostringstream text;
      PrintFindings(text, findings);
      EXPECT_NE(text.str().find("skipped: /" + std::string(file)), std::string::npos) << text.str();
    }
  }
}

TEST(Doctor, OversizedFile_IsReadOnlyAsFarAsTheLimitAndSaysSo) {
  FakeSystem system;
  Healthy(system);
  if (HasFatalFailure()) return;
  // The padding alone is 71680 bytes, above the limit of 65536. The root entry comes first, so it
  // lies in the part that is still read.
  system.Write("etc/passwd", "root:x:0:0::/root:/bin/sh\n" + std::string(70 * 1024, '#'));
  const Findings findings = ExamineSystem(system.root(), kCredentials);
  ASSERT_EQ(findings.devices.size(), 1u);
  EXPECT_EQ(findings.devices[0].node.owner, "root");
  EXPECT_EQ(findings.skipped,
            std::vector<std::string>{"/etc/passwd is larger than 64 KiB: only its start was read"});
}

}  // namespace
}  // namespace tarnwick::doctor
