/*
 * Runs the WinUSB lister against a simulated Windows USB API that takes its devices from a
 * simulated bus. A test plugs devices into the bus and may arm a failing call on the API, in that
 * order or not, but both before List() is called. A device whose version cannot be read must still
 * be listed, with the version left empty.
 */
#include <tarnwick/flash/winusb_app_mode_lister.h>

#include <gtest/gtest.h>

#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/sim/simulated_bus.h>
#include <tarnwick/windows/wide_text.h>

#include "simulated_windows_usb_api.h"

namespace tarnwick::flash {
namespace {

using windows::SimulatedWindowsUsbApi;

class WinUsbListerTest : public ::testing::Test {
 protected:
  void Plug(OstrelModel model, uint16_t version, bool inBootloader = false) {
    sim::DeviceConfig config;
    config.appProductId = model.appProductId;
    config.bootloaderProductId = model.bootloaderProductId;
    config.appVersion = version;
    config.startInBootloader = inBootloader;
    bus_.Add(config);
  }

  // The bus must be declared before the API that is built on it, as members are made in the order
  // of their declaration.
  sim::SimulatedBus bus_;
  SimulatedWindowsUsbApi api_{bus_};
};

TEST_F(WinUsbListerTest, ListsEachApplicationModeDeviceByPathWithItsVersion) {
  Plug(kLorvo, 0x0302);
  Plug(kKestrin, 0x0770, true);  // a bootloader is hidapi's to list
  Plug(kTamble, 0x0105);
  // Another program holds the Tamble: it is listed, without a version.
  api_.Fail(SimulatedWindowsUsbApi::Call::CreateDeviceFile, ERROR_ACCESS_DENIED, 2);

  const std::vector<AppModeEntry> entries = WinUsbAppModeLister(api_).List();

  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].vendorId, kOstrelVendorId);
  EXPECT_EQ(entries[0].productId, kLorvo.appProductId);
  EXPECT_EQ(entries[0].location,
            windows::Narrow(SimulatedWindowsUsbApi::PathOf(kLorvo.appProductId, 0)));
  EXPECT_EQ(entries[0].version, 0x0302);
  // The bootloader is skipped in the list but keeps its place on the bus, so the Tamble is entry 1
  // here and device 2 in its path.
  EXPECT_EQ(entries[1].productId, kTamble.appProductId);
  EXPECT_EQ(entries[1].location,
            windows::Narrow(SimulatedWindowsUsbApi::PathOf(kTamble.appProductId, 2)));
  EXPECT_EQ(entries[1].version, std::nullopt);

  const SimulatedWindowsUsbApi::Counts c = api_.counts();
  // Whatever was opened or made has to be given back, also on the way where opening the Tamble
  // failed.
  EXPECT_EQ(c.listsMade, c.listsDestroyed);
  EXPECT_EQ(c.filesOpened, c.filesClosed);
  EXPECT_EQ(c.interfacesMade, c.interfacesFreed);
  EXPECT_EQ(c.unknownHandles, 0);
}

TEST_F(WinUsbListerTest, AShortDescriptorLeavesTheVersionUnknown) {
  Plug(kLorvo, 0x0302);
  api_.Fail(SimulatedWindowsUsbApi::Call::WinUsbGetDescriptor, ERROR_GEN_FAILURE);
  const std::vector<AppModeEntry> entries = WinUsbAppModeLister(api_).List();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].version, std::nullopt);
}

}  // namespace
}  // namespace tarnwick::flash
