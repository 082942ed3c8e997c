#include <cstdlib>
#include <ostream>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <tarnwick/doctor/doctor_output.h>
#include <tarnwick/doctor/windows_doctor.h>
#include <tarnwick/flash/doctor_command.h>

namespace tarnwick::doctor {
namespace {

WindowsDevice App(std::string service) {
  return {0x7C2E,
          0x0019,
          "USB\\VID_7C2E&PID_0019\\5&1",
          "Port_#0002.Hub_#0001",
          std::move(service),
          std::nullopt,
          false};
}
WindowsDevice Bootloader() {
  return {0x7C2E,       0x001A, "USB\\VID_7C2E&PID_001A\\5&2", "Port_#0002.Hub_#0001", "HidUsb",
          std::nullopt, false};
}

struct Case {
  const char *name;
  WindowsDevice device;
  bool driverPackage;
  bool mayOpen;
  const char *problem;  // a part of it; empty: ready
  const char *fix;
};
void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

// With TARNWICK_JSON_LINES set, the line --json doctor prints is kept there for the schema test.
void KeepJson(const Findings &findings) {
  const char *file = std::getenv("TARNWICK_JSON_LINES");
  if (file == nullptr) return;
  flash::Command command;
  command.json = true;
  std::ofstream out(file, std::ios::app);
  flash::PrintDoctor(command, findings, out);
}

class WindowsDoctorCase : public ::testing::TestWithParam<Case> {};

TEST_P(WindowsDoctorCase, NamesTheProblemAndItsFix) {
  const Findings findings = JudgeWindowsDevices({GetParam().device}, GetParam().driverPackage);
  KeepJson(findings);
  ASSERT_EQ(findings.devices.size(), 1u);
  const DeviceFinding &d = findings.devices.front();
  EXPECT_EQ(d.model, "Lorvo");
  EXPECT_EQ(d.port, "Port_#0002.Hub_#0001");
  EXPECT_EQ(d.mayOpen, GetParam().mayOpen);
  std::ostringstream text;
  PrintFindings(text, findings);
  if (std::string(GetParam().problem).empty()) {
    EXPECT_EQ(d.problem, "");
    EXPECT_TRUE(AllReady(findings));
    EXPECT_NE(text.str().find("  ready\n"), std::string::npos) << text.str();
    return;
  }
  EXPECT_NE(d.problem.find(GetParam().problem), std::string::npos) << d.problem;
  EXPECT_NE(d.fix.find(GetParam().fix), std::string::npos) << d.fix;
  EXPECT_FALSE(AllReady(findings));
  EXPECT_NE(text.str().find("  problem: " + d.problem + "\n  fix: " + d.fix + "\n"),
            std::string::npos)
      << text.str();
}

WindowsDevice WithProblem(WindowsDevice d, uint32_t code) {
  d.problemCode = code;
  return d;
}
WindowsDevice Held(WindowsDevice d) {
  d.inUse = true;
  return d;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WindowsDoctorCase,
    ::testing::Values(Case{"WinUsbBound", App("WinUSB"), true, true, "", ""},
                      Case{"BootloaderOnHidUsb", Bootloader(), false, true, "", ""},
                      Case{"NoDriverBoundAndNoPackage", App(""), false, false, "no driver is bound",
                           "install the update driver"},
                      Case{"NoDriverBoundButPackagePresent", App(""), true, false,
                           "no driver is bound", "plug it in again"},
                      Case{"DriversNotInstalled", WithProblem(App(""), 28), false, false, "code 28",
                           "install the update driver"},
                      Case{"ProblemCode", WithProblem(App("WinUSB"), 43), true, false,
                           "Windows stopped the device because it reported problems (code 43)",
                           "uninstall it in Device Manager"},
                      Case{"Disabled", WithProblem(App("WinUSB"), 22), true, false,
                           "disabled (code 22)", "enable it in Device Manager"},
                      Case{"AnotherDriver", App("libusbK"), true, false,
                           "bound to the driver libusbK, not WinUSB", "Tarnwick WinUSB driver"},
                      Case{"InUse", Held(App("WinUSB")), true, true,
                           "another program is using the device", "close that program"}),
    [](const ::testing::TestParamInfo<Case> &param) { return param.param.name; });

TEST(WindowsDoctor, SkipsOtherProductsAndSaysWhenNoneIsPresent) {
  WindowsDevice other = App("WinUSB");
  other.productId = 0x00FF;
  const Findings findings = JudgeWindowsDevices({other}, true);
  KeepJson(findings);
  EXPECT_TRUE(findings.devices.empty());
  EXPECT_FALSE(AllReady(findings));
}

TEST(WindowsDoctor, JsonHasTheDriverAndProblemCodeAndNoLinuxParts) {
  const nlohmann::json json =
      FindingsJson(JudgeWindowsDevices({WithProblem(App("WinUSB"), 43)}, false));
  EXPECT_EQ(json["driver_package"], false);
  EXPECT_FALSE(json.contains("udev_rule"));
  EXPECT_EQ(json["devices"][0]["driver"], "WinUSB");
  EXPECT_EQ(json["devices"][0]["problem_code"], 43);
  EXPECT_EQ(json["devices"][0]["instance_id"], "USB\\VID_7C2E&PID_0019\\5&1");
  EXPECT_EQ(json["exit_code"], 3);
}

}  // namespace
}  // namespace tarnwick::doctor
