// The demo device through every simulated seam: application mode, restart,
// the HID bootloader programmed by the runner, and back with the new version.

#include <tarnwick/sim/simulated_setup.h>
#include <tarnwick/cybtldr.h>
#include <tarnwick/tools/cyacd_writer.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>

#include "temp_file.h"

namespace tarnwick::sim {
namespace {

namespace fs = std::filesystem;

// The transport callbacks take no context: the open HID device lives here.
const HidApi *hidApi = nullptr;
hid_device *hidDevice = nullptr;

int32_t NoOp() { return 0; }

int32_t HidWrite(const uint8_t *buffer, int32_t count) {
  std::array<unsigned char, kReportSize + 1> report{};
  std::memcpy(report.data() + 1, buffer, static_cast<size_t>(count));
  return hidApi->write(hidDevice, report.data(), static_cast<size_t>(count) + 1) < 0 ? -1 : 0;
}

int32_t HidRead(uint8_t *buffer, int32_t count) {
  std::array<unsigned char, kReportSize> report{};
  if (hidApi->read_timeout(hidDevice, report.data(), static_cast<size_t>(count), 5000) <= 0)
    return -1;
  std::memcpy(buffer, report.data(), static_cast<size_t>(count));
  return 0;
}

uint16_t Version(const DescriptorRead &read) {
  return static_cast<uint16_t>(read.bytes[12] | read.bytes[13] << 8);
}

template <typename Attempt>
bool Within(int attempts, Attempt attempt) {
  for (int i = 0; i < attempts; ++i)
    if (attempt()) return true;
  return false;
}

std::string DemoImage(uint16_t version) {
  tools::CyacdOptions image;
  image.siliconId = demo::kSiliconId;
  image.siliconRev = demo::kSiliconRevision;
  image.checksum =
      demo::kChecksumType == 1 ? tools::HeaderChecksum::Crc16 : tools::HeaderChecksum::Sum;
  image.arrays = {{demo::kArrayId, demo::kFirstRow, 8}};
  image.rowSize = demo::kRowSize;
  image.appVersion = version;
  static const tarnwick::testing::TempFolder folder("tarnwick-sim-setup");
  std::string path = (folder.path() / "Lorvo.cyacd").string();
  tools::WriteCyacd(image, path);
  return path;
}

TEST(SimulatedSetupTest, Update_RestartsProgramsAndComesBackWithTheNewVersion) {
  SimulatedSetup setup;
  EXPECT_EQ(CurrentSimulatedBus(), &setup.bus);

  ASSERT_TRUE(Within(5, [&] { return setup.appDevice.SearchAndOpen() == 0; }));
  DescriptorRead before = setup.appDevice.ReadDeviceDescriptor();
  ASSERT_TRUE(before.callSucceeded);
  EXPECT_EQ(Version(before), demo::kOldVersion);
  setup.appDevice.SendRestartRequest();
  setup.appDevice.Release();

  hid_device_info *list = nullptr;
  ASSERT_TRUE(Within(5, [&] {
    list = setup.hid.enumerate(kOstrelVendorId, demo::kModel.bootloaderProductId);
    return list != nullptr;
  }));
  hidApi = &setup.hid;
  hidDevice = setup.hid.open_path(list->path);
  setup.hid.free_enumeration(list);
  ASSERT_NE(hidDevice, nullptr);

  std::string path = DemoImage(demo::kNewVersion);
  BootloaderTransport transport{NoOp, NoOp, HidRead, HidWrite, 64};
  EXPECT_EQ(CyBtldr_Program(path.c_str(), &transport, nullptr), Success);
  setup.hid.close(hidDevice);
  fs::remove(path);

  ASSERT_TRUE(Within(5, [&] { return setup.appDevice.SearchAndOpen() == 0; }));
  DescriptorRead after = setup.appDevice.ReadDeviceDescriptor();
  ASSERT_TRUE(after.callSucceeded);
  EXPECT_EQ(Version(after), demo::kNewVersion);
}

TEST(SimulatedSetupTest, StartInBootloader_ShowsNoApplicationUntilProgrammed) {
  SimulatedSetup setup(SimulatedSetupOptions{.startInBootloader = true});
  EXPECT_FALSE(Within(5, [&] { return setup.appDevice.SearchAndOpen() == 0; }));
  hid_device_info *list = setup.hid.enumerate(kOstrelVendorId, demo::kModel.bootloaderProductId);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->path, "sim:0");
  setup.hid.free_enumeration(list);
}

TEST(SimulatedSetupTest, Destruction_ClearsTheCurrentBus) {
  { SimulatedSetup setup; }
  EXPECT_EQ(CurrentSimulatedBus(), nullptr);
}

}  // namespace
}  // namespace tarnwick::sim
