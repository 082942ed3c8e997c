/*
 * Runs the WinUSB side of the flasher against simulated Windows device tables that sit on the same
 * simulated bus as the simulated hidapi. A device restarted through one side therefore turns up as
 * a bootloader on the other, and its location ties the two together. The first group of tests
 * lists and restarts devices directly; the second drives whole programming runs for one port, for
 * several devices and for a station that keeps watching. A device's index on the bus, set by the
 * order of plugging, also picks its location, its injected failures and its "sim:" path.
 */
#include <tarnwick/windows/winusb_app_mode_device.h>

#include <csignal>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/flash/all_devices.h>
#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/flash/image_info.h>
#include <tarnwick/flash/station.h>
#include <tarnwick/sim/simulated_bus.h>
#include <tarnwick/windows/wide_text.h>

#include "flash_fixture.h"
#include "simulated_windows_usb_api.h"

namespace tarnwick::flash {
namespace {

using windows::SimulatedWindowsUsbApi;

std::string Location(size_t device) {
  return windows::Narrow(SimulatedWindowsUsbApi::LocationOf(device));
}

class WinUsbListerTest : public ::testing::Test {
 protected:
  // The order of calls matters: the first device plugged gets index 0, and later lines refer to
  // devices by that index.
  void Plug(OstrelModel model, uint16_t version, bool inBootloader = false) {
    sim::DeviceConfig config;
    config.appProductId = model.appProductId;
    config.bootloaderProductId = model.bootloaderProductId;
    config.appVersion = version;
    config.startInBootloader = inBootloader;
    bus_.Add(config);
  }

  // Declared before api_, which is built on it.
  sim::SimulatedBus bus_;
  SimulatedWindowsUsbApi api_{bus_};
};

TEST_F(WinUsbListerTest, ListsEachApplicationModeDeviceByLocationWithItsVersion) {
  Plug(kLorvo, 0x0302);
  // Takes index 1, so the two Tambles below are 2 and 3, the indices given to Fail.
  Plug(kKestrin, 0x0770, true);  // a bootloader is hidapi's to list
  Plug(kTamble, 0x0105);
  Plug(kTamble, 0x0105);
  // Another program holds the first Tamble: it is listed, without a version.
  api_.Fail(SimulatedWindowsUsbApi::Call::CreateDeviceFile, ERROR_ACCESS_DENIED, 2);
  // A device without a location is leaving: it is not listed.
  api_.Fail(SimulatedWindowsUsbApi::Call::LocationPaths, CR_NO_SUCH_VALUE, 3);

  const std::vector<AppModeEntry> entries = windows::WinUsbAppModeDevice(api_).List();

  // Of the four devices, index 1 is a bootloader and index 3 has no location, which leaves 0 and 2
  // in that order.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].vendorId, kOstrelVendorId);
  EXPECT_EQ(entries[0].productId, kLorvo.appProductId);
  // Written out in full to pin the real form of a location; the entry below is compared with the
  // simulation's own text.
  EXPECT_EQ(entries[0].location, "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(1)");
  EXPECT_EQ(entries[0].version, 0x0302);
  EXPECT_EQ(entries[1].productId, kTamble.appProductId);
  EXPECT_EQ(entries[1].location, Location(2));
  EXPECT_EQ(entries[1].version, std::nullopt);

  // One open was refused and one location was missing on the way, so the counts also cover the
  // paths that leave early.
  const SimulatedWindowsUsbApi::Counts c = api_.counts();
  EXPECT_EQ(c.listsMade, c.listsDestroyed);
  EXPECT_EQ(c.filesOpened, c.filesClosed);
  EXPECT_EQ(c.interfacesMade, c.interfacesFreed);
  EXPECT_EQ(c.unknownHandles, 0);
}

TEST_F(WinUsbListerTest, AShortDescriptorLeavesTheVersionUnknown) {
  Plug(kLorvo, 0x0302);
  // The device opens but its descriptor cannot be read. It must stay in the list with an unknown
  // version, not vanish.
  api_.Fail(SimulatedWindowsUsbApi::Call::WinUsbGetDescriptor, ERROR_GEN_FAILURE);
  const std::vector<AppModeEntry> entries = windows::WinUsbAppModeDevice(api_).List();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].version, std::nullopt);
}

TEST_F(WinUsbListerTest, RestartAt_RestartsThatDeviceWhoseBootloaderIsFoundAtTheSamePlace) {
  Plug(kLorvo, 0x0302);
  Plug(kLorvo, 0x0302);
  windows::WinUsbAppModeDevice lister(api_);
  const std::vector<AppModeEntry> before = lister.List();
  ASSERT_EQ(before.size(), 2u);
  // If both had the same location, the restart below could not single out one of them.
  ASSERT_NE(before[0].location, before[1].location) << "identical devices, distinct places";

  // A well-formed location that neither device has: it must give NoDevice and must not fall back
  // to another Lorvo.
  EXPECT_EQ(lister.RestartAt("PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(9)"),
            RestartOutcome::NoDevice);
  ASSERT_EQ(lister.RestartAt(before[1].location), RestartOutcome::Sent);
  // Sent reports just that the request went out. The device is polled until it enumerates as a
  // bootloader, because the HID listing below depends on that.
  while (bus_.Device(1)->Enumerate() != sim::Mode::Bootloader) {
  }
  EXPECT_EQ(bus_.Device(0)->CurrentMode(), sim::Mode::Application);

  const sim::SimulatedHidApi hid(bus_);
  // The HID listing supplies the path and the lister the location, so the entry shows that "sim:1"
  // sits where the restarted device was.
  const std::vector<BootloaderEntry> bootloaders = ListBootloaderDevices(hid, lister);
  ASSERT_EQ(bootloaders.size(), 1u);
  EXPECT_EQ(bootloaders[0].path, "sim:1");
  EXPECT_EQ(bootloaders[0].port, before[1].location);
  EXPECT_EQ(lister.LocationOf("sim:0"), std::nullopt) << "device 0 has no HID interface";

  // Set this late because the restart above had to open its device. Device 0 is still in
  // application mode, so the refusal comes from the failed open.
  api_.Fail(SimulatedWindowsUsbApi::Call::CreateDeviceFile, ERROR_ACCESS_DENIED, 0);
  EXPECT_EQ(lister.RestartAt(before[0].location), RestartOutcome::InUse);
  const SimulatedWindowsUsbApi::Counts c = api_.counts();
  EXPECT_EQ(c.filesOpened, c.filesClosed);
  EXPECT_EQ(c.interfacesMade, c.interfacesFreed);
}

// tarnwick-flash's runs over the SetupAPI, WinUSB and configuration manager
// tables, with identical devices on one simulated bus.
class WinUsbFlashTest : public FlashTest {
 protected:
  // The base fixture has already put a device on the bus at index 0, so the first Plug in a test
  // makes index 1.
  WinUsbFlashTest() : FlashTest(false) {
    // One object serves both as the device to restart and as the lister, so both work on the same
    // tables.
    appDevice_ = &winUsbDevice_;
    appLister_ = &winUsbDevice_;
    image_ = WriteImage(DemoImage());
  }

  // Devices start with the old version, which lets RunsTheImage tell a programmed device from an
  // untouched one.
  sim::SimulatedDevice &Plug(bool inBootloader) {
    return setup_.bus.Add(sim::DemoDeviceConfig({inBootloader, sim::demo::kOldVersion}));
  }

  // Rows alone are not enough: the device must also have left its bootloader and report the new
  // version. A device that was written but not restarted gives false.
  static bool RunsTheImage(const sim::SimulatedDevice &device) {
    for (const tools::ImageRow &row : tools::CyacdRows(DemoImage())) {
      if (device.Row(row.arrayId, row.rowNum) != row.data) return false;
    }
    return device.CurrentMode() == sim::Mode::Application &&
           device.ApplicationVersion() == sim::demo::kNewVersion;
  }

  FlashPlatform Platform() { return {winUsbDevice_, setup_.hid, sleeper_}; }

  // api_ must come before winUsbDevice_, which is constructed from it.
  SimulatedWindowsUsbApi api_{setup_.bus};
  windows::WinUsbAppModeDevice winUsbDevice_{api_};
  std::string image_;
};

TEST_F(WinUsbFlashTest, RestartAtAPort_ProgramsThatDeviceAloneWhileAnotherWaitsInItsBootloader) {
  Plug(false);
  Plug(false);
  sim::SimulatedDevice &waiting = Plug(true);
  FlashRequest request = Request(Action::Program, image_, true);
  // Index 1 lies between an identical device at 0 and another at 2, so picking the first or last
  // match would program the wrong one.
  request.selector.port = Location(1);

  EXPECT_EQ(Run(request), kExitSuccess) << Message();
  EXPECT_TRUE(RunsTheImage(*setup_.bus.Device(1)));
  for (const size_t other : {0u, 2u}) {
    EXPECT_EQ(setup_.bus.Device(other)->CurrentMode(), sim::Mode::Application) << other;
    EXPECT_EQ(setup_.bus.Device(other)->ApplicationVersion(), sim::demo::kOldVersion) << other;
  }
  // Index 3 was in its bootloader from the start. A run that took whichever bootloader it found
  // first could have programmed it instead of waiting for the one at the chosen port.
  EXPECT_EQ(waiting.CurrentMode(), sim::Mode::Bootloader);
  EXPECT_FALSE(RunsTheImage(waiting));
  for (const nlohmann::json &event : events_) {
    if (event["event"] == "start") {
      EXPECT_EQ(event["device"], "sim:1");
    }
  }
}

TEST_F(WinUsbFlashTest, RestartAll_ProgramsEachDevicesOwnBootloader) {
  Plug(false);
  Plug(true);
  ASSERT_TRUE(winUsbDevice_.CanRestartAt()) << "--restart --all is refused without it";
  FlashRequest request = Request(Action::Program, image_, true);
  cybtldr::Failure failure;
  // Read here because the test calls SelectDevices and RunFlash itself, with the image held in the
  // request.
  request.image = ReadImageFile(image_, &failure);
  const FlashPlatform platform = Platform();
  const std::vector<BootloaderEntry> devices = SelectDevices(platform, request);
  // Two devices had to be restarted and one was already waiting; the selection must return all
  // three as bootloaders.
  ASSERT_EQ(devices.size(), 3u);
  std::ostringstream out;
  std::mutex lock;
  const std::vector<DeviceRun> runs = RunSideBySide(devices, [&](size_t, const BootloaderEntry &d) {
    // The reporters share one stream and one lock, and each is given its device's port.
    JsonReporter reporter(out, lock, d.port);
    return RunFlash(platform, RequestFor(request, d), reporter, nullptr);
  });
  EXPECT_EQ(WorstOf(runs), kExitSuccess) << out.str();
  // A set drops duplicates, so three ports remain only if no two runs were given the same place.
  std::set<std::string> ports;
  for (const DeviceRun &run : runs) ports.insert(run.device.port);
  EXPECT_EQ(ports, (std::set<std::string>{Location(0), Location(1), Location(2)}));
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(RunsTheImage(*setup_.bus.Device(i))) << i;
}

TEST_F(WinUsbFlashTest, Watch_ADeviceBackAtItsPlaceAfterItsUpdateIsNotProgrammedAgain) {
  FlashRequest request = Request(Action::Program, image_);
  cybtldr::Failure failure;
  request.image = ReadImageFile(image_, &failure);
  StationSleeper sleeper;
  sim::SimulatedDevice *second = nullptr;
  int doneAt = 0;
  frontend::Interruption interruption;
  // The station's own waits drive the scenario: the second device arrives at wait 2, and doneAt
  // keeps the first wait at which both run the new image. If that is wait 10, the interruption
  // comes at wait 60, leaving 50 waits in which a wrong second update could start.
  sleeper.onStationWait = [&](int wait) {
    if (wait == 2) second = &Plug(false);
    if (doneAt == 0 && second != nullptr && RunsTheImage(setup_.device) && RunsTheImage(*second)) {
      doneAt = wait;
    }
    // Many searches with both back in application mode, then Ctrl+C.
    if (doneAt != 0 && wait == doneAt + 50) interruption.Raise(SIGINT);
  };
  StationOptions options;
  // Both devices arrive in application mode, so the station has to act on such arrivals and not
  // just on bootloaders.
  options.appModeArrivals = winUsbDevice_.CanRestartAt();
  std::ostringstream out;
  std::mutex lock;
  const ReporterFactory reporterFor = [&](const std::string &port) {
    return std::make_unique<JsonReporter>(out, lock, port);
  };
  const FlashPlatform platform{winUsbDevice_, setup_.hid, sleeper};
  std::vector<DeviceRun> runs;
  options.ended = [&runs](const DeviceRun &run) { runs.push_back(run); };
  // Returns once the callback has raised the interruption; the checks below rely on the runs
  // having ended by then.
  RunStation(platform, request, reporterFor, options, &interruption);
  ASSERT_EQ(runs.size(), 2u) << out.str();
  std::map<std::string, int> starts;
  for (const nlohmann::json &event : JsonLines(out.str())) {
    // Counted by port, so a device programmed twice shows as 2 at its location even though its
    // mode changed in between.
    if (event["event"] == "start") ++starts[event["port"]];
  }
  EXPECT_EQ(starts, (std::map<std::string, int>{{Location(0), 1}, {Location(1), 1}}));
}

}  // namespace
}  // namespace tarnwick::flash
