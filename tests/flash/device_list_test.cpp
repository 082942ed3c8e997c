#include <tarnwick/flash/device_list.h>

#include <sstream>

#include <tarnwick/sim/simulated_app_mode_device.h>
#include <tarnwick/sim/simulated_hid_api.h>
#include <tarnwick/sim/simulated_setup.h>

#include <gtest/gtest.h>

#include "flash_fixture.h"

namespace tarnwick::flash {
namespace {

TEST(DeviceListTest, ListsEachSupportedDeviceInItsMode) {
  sim::SimulatedBus bus;
  sim::DeviceConfig tamble = sim::DemoDeviceConfig();
  tamble.appProductId = kTamble.appProductId;
  tamble.bootloaderProductId = kTamble.bootloaderProductId;
  tamble.appVersion = 0x00C9;
  bus.Add(tamble);
  sim::DeviceConfig lorvo = sim::DemoDeviceConfig({true, sim::demo::kOldVersion});
  bus.Add(lorvo);
  sim::DeviceConfig stranger = sim::DemoDeviceConfig({true, sim::demo::kOldVersion});
  stranger.bootloaderProductId = 0x0999;
  bus.Add(stranger);
  sim::SimulatedAppModeDevice lister(bus);
  const sim::SimulatedHidApi hid(bus);

  const std::vector<AppModeEntry> apps = lister.List();
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(apps[0].productId, kTamble.appProductId);
  EXPECT_EQ(apps[0].location, "sim:0");
  EXPECT_EQ(apps[0].version, 0x00C9);
  const std::vector<BootloaderEntry> bootloaders = ListBootloaderDevices(hid, lister);
  ASSERT_EQ(bootloaders.size(), 1u);
  EXPECT_EQ(bootloaders[0].path, "sim:1");
  EXPECT_EQ(bootloaders[0].productId, kLorvo.bootloaderProductId);
  EXPECT_EQ(bootloaders[0].port, "sim:1");

  std::ostringstream text;
  PrintDeviceList(text, apps, bootloaders);
  EXPECT_EQ(text.str(),
            "application  7c2e:001b  Tamble  at sim:0  firmware 2.0.1  serial SIM0000\n"
            "bootloader   7c2e:001a  Lorvo  at sim:1  serial SIM0001\n");

  std::ostringstream json;
  PrintDeviceListJson(json, apps, bootloaders);
  const std::vector<nlohmann::json> lines = JsonLines(json.str());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["mode"], "application");
  EXPECT_EQ(lines[0]["version"], 0x00C9);
  EXPECT_EQ(lines[1]["mode"], "bootloader");
  EXPECT_EQ(lines[1]["path"], "sim:1");
  EXPECT_EQ(lines[1]["model"], "Lorvo");
  EXPECT_EQ(lines[1]["serial"], "SIM0001");
}

}  // namespace
}  // namespace tarnwick::flash
