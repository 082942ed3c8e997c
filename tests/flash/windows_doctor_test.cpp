// The doctor over the simulated SetupAPI and configuration manager tables, as
// tarnwick-flash doctor and --json doctor print it.
#include <sstream>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/doctor/windows_doctor.h>
#include <tarnwick/flash/doctor_command.h>
#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/sim/simulated_bus.h>
#include <tarnwick/windows/ostrel_devices.h>

#include "simulated_windows_usb_api.h"

namespace tarnwick::flash {
namespace {

using windows::SimulatedWindowsUsbApi;

// One state of the simulated device with the output expected for it in both formats. A null driver
// stands for JSON null; an empty fix makes the test expect the ready line, success and a null
// "fix".
struct DoctorCase {
  const char *name;
  void (*arrange)(SimulatedWindowsUsbApi &api);
  const char *line;  // in the text, for the Lorvo at sim index 0
  const char *fix;   // "": ready
  const char *driver;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the
// bytes of the struct.
void PrintTo(const DoctorCase &c, std::ostream *out) { *out << c.name; }

const DoctorCase kCases[] = {
    {"AllFine", [](SimulatedWindowsUsbApi &) {}, "  driver WinUSB, problem code none", "",
     "WinUSB"},
    {"NoDriverBound", [](SimulatedWindowsUsbApi &api) { api.SetService(0, L""); },
     "  problem: no driver is bound to the device",
     "unplug the device and plug it in again, so that Windows binds WinUSB", nullptr},
    {"ProblemCode",
     [](SimulatedWindowsUsbApi &api) {
       // The service is cleared as in NoDriverBound, yet the expected line is the one for code 28.
       // A problem code must therefore win over the plain finding that no driver is bound.
       api.SetService(0, L"");
       api.SetProblem(0, 28);
     },
     "  problem: the drivers for the device are not installed (code 28)",
     "install the update driver (run the Tarnwick installer again), then plug the device in "
     "again",
     nullptr},
    {"InUse",
     [](SimulatedWindowsUsbApi &api) {
       // The failure hits the opening of device 0, not its driver entry, so WinUSB is still
       // reported as the driver.
       api.Fail(SimulatedWindowsUsbApi::Call::CreateDeviceFile, ERROR_SHARING_VIOLATION, 0);
     },
     "  problem: another program is using the device", "close that program, then try again",
     "WinUSB"},
};

class WindowsDoctorTest : public ::testing::TestWithParam<DoctorCase> {
 protected:
  // Puts a single Lorvo on the bus, at index 0. The default argument lets GoogleTest construct the
  // fixture without arguments for TEST_P, while the derived fixture passes true.
  explicit WindowsDoctorTest(bool inBootloader = false) {
    sim::DeviceConfig config;
    config.appProductId = kLorvo.appProductId;
    config.bootloaderProductId = kLorvo.bootloaderProductId;
    config.startInBootloader = inBootloader;
    bus_.Add(config);
  }

  // What doctor prints, with or without --json, over the simulated tables.
  int Doctor(bool json, std::string &printed) {
    // Each call lists the devices afresh from api_ and replaces the text in printed, so one test
    // can run both formats over the same state.
    Command command;
    command.json = json;
    std::ostringstream out;
    const int code = PrintDoctor(
        command, doctor::JudgeWindowsDevices(windows::ListOstrelUsbDevices(api_), true), out);
    printed = out.str();
    return code;
  }

  // Must stay above api_, which is constructed from it; members are initialized in the order of
  // declaration.
  sim::SimulatedBus bus_;
  SimulatedWindowsUsbApi api_{bus_};
};

TEST_P(WindowsDoctorTest, NamesTheCauseAndTheFix) {
  const DoctorCase &c = GetParam();
  c.arrange(api_);
  const bool ready = *c.fix == '\0';

  std::string text;
  EXPECT_EQ(Doctor(false, text), ready ? kExitSuccess : kExitNoDevice);
  EXPECT_NE(text.find("Lorvo in application mode (7c2e:0019) at port "
                      "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(1)\n"),
            std::string::npos)
      << text;
  // The added line end makes the match reach the end of the line, so extra words after the
  // expected text fail.
  EXPECT_NE(text.find(std::string(c.line) + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find(ready ? std::string("  ready\n") : "  fix: " + std::string(c.fix) + "\n"),
            std::string::npos)
      << text;

  std::string line;
  // The second run uses the state arranged before the first, so a failure set by the row has to
  // last for both.
  EXPECT_EQ(Doctor(true, line), ready ? kExitSuccess : kExitNoDevice);
  // parse throws if the output holds more than one JSON document, which fails the test.
  const nlohmann::json json = nlohmann::json::parse(line);
  ASSERT_EQ(json["devices"].size(), 1u) << line;
  const nlohmann::json &device = json["devices"][0];
  EXPECT_EQ(device["instance_id"], "USB\\VID_7C2E&PID_0019\\SIM0");
  EXPECT_EQ(device["port"], "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(1)");
  // The null pointer is tested first because a JSON string cannot be built from a null const char
  // *.
  EXPECT_EQ(device["driver"], c.driver ? nlohmann::json(c.driver) : nlohmann::json(nullptr));
  EXPECT_EQ(device["fix"], ready ? nlohmann::json(nullptr) : nlohmann::json(c.fix));
  EXPECT_EQ(json["ready"], ready);
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, WindowsDoctorTest, ::testing::ValuesIn(kCases),
                         [](const auto &each) { return std::string(each.param.name); });

// Starts the same device in its bootloader. Its test is a TEST_F, which has no parameter, so
// GetParam must not be called there.
class WindowsDoctorBootloaderTest : public WindowsDoctorTest {
 protected:
  WindowsDoctorBootloaderTest() : WindowsDoctorTest(true) {}
};

TEST_F(WindowsDoctorBootloaderTest, FindsItOnHidUsbAndReleasesEveryList) {
  std::string line;
  EXPECT_EQ(Doctor(true, line), kExitSuccess) << line;
  const nlohmann::json json = nlohmann::json::parse(line);
  ASSERT_EQ(json["devices"].size(), 1u) << line;
  EXPECT_EQ(json["devices"][0]["mode"], "bootloader");
  EXPECT_EQ(json["devices"][0]["driver"], "HidUsb");
  const SimulatedWindowsUsbApi::Counts counts = api_.counts();
  // Equal counts mean that the device lists and files taken while listing were given back.
  EXPECT_EQ(counts.listsMade, counts.listsDestroyed);
  EXPECT_EQ(counts.filesOpened, counts.filesClosed);
}

}  // namespace
}  // namespace tarnwick::flash
