// The demo device through every simulated seam: application mode, restart,
// the HID bootloader programmed by the runner, and back with the new version.

#include <tarnwick/device/device_descriptor.h>
#include <tarnwick/sim/simulated_setup.h>
#include <tarnwick/cybtldr.h>
#include <tarnwick/tools/cyacd_writer.h>
#include <tarnwick/transport/hid_transport.h>
#include "plain_binding.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_file.h"

namespace tarnwick::sim {
namespace {

namespace fs = std::filesystem;

// The caller must have checked that the read succeeded, since the parse result is used without a
// test.
uint16_t Version(const DescriptorRead &read) {
  return ParseDeviceDescriptor(read.bytes)->bcdDevice;
}

// Repeats an attempt until it succeeds, at most the given number of times. A restarted device is
// missing for some enumerations, so a single search could come too early.
template <typename Attempt>
bool Within(int attempts, Attempt attempt) {
  for (int i = 0; i < attempts; ++i)
    if (attempt()) return true;
  return false;
}

// Writes an image of 8 rows from the first demo row. The folder is static so that it outlives the
// call and the returned path stays usable; a second call would reuse the same file name.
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

// Follows a whole update over one shared device, so the order matters: the bootloader can be
// listed only after the restart request, and the new version read only after programming has sent
// the device back to its application.
TEST(SimulatedSetupTest, Update_RestartsProgramsAndComesBackWithTheNewVersion) {
  SimulatedSetup setup;

  ASSERT_TRUE(Within(5, [&] { return setup.appDevice.SearchAndOpen() == 0; }));
  DescriptorRead before = setup.appDevice.ReadDeviceDescriptor();
  ASSERT_TRUE(before.callSucceeded);
  EXPECT_EQ(Version(before), demo::kOldVersion);
  setup.appDevice.SendRestartRequest();
  setup.appDevice.Release();

  hid_device_info *list = nullptr;
  ASSERT_TRUE(Within(5, [&] {
    list = setup.hid.Enumerate(kOstrelVendorId, demo::kModel.bootloaderProductId);
    return list != nullptr;
  }));
  hid_device *hidDevice = setup.hid.OpenPath(list->path);
  // The path belongs to the list, so the device is opened before the list is freed.
  setup.hid.FreeEnumeration(list);
  ASSERT_NE(hidDevice, nullptr);

  std::string path = DemoImage(demo::kNewVersion);
  {
    // The inner block ends the binding and then the transport before the handle they use is
    // closed.
    HidTransport transport(setup.hid, hidDevice);
    const TransportBinding binding(transport);
    EXPECT_EQ(CyBtldr_Program(path.c_str(), binding.record(), nullptr), Success);
  }
  setup.hid.Close(hidDevice);
  fs::remove(path);

  ASSERT_TRUE(Within(5, [&] { return setup.appDevice.SearchAndOpen() == 0; }));
  DescriptorRead after = setup.appDevice.ReadDeviceDescriptor();
  ASSERT_TRUE(after.callSucceeded);
  EXPECT_EQ(Version(after), demo::kNewVersion);
}

TEST(SimulatedSetupTest, StartInBootloader_ShowsNoApplicationUntilProgrammed) {
  SimulatedSetup setup(SimulatedSetupOptions{.startInBootloader = true});
  // Repeated searches do not bring the device out of the bootloader; it is still listed there
  // afterwards.
  EXPECT_FALSE(Within(5, [&] { return setup.appDevice.SearchAndOpen() == 0; }));
  hid_device_info *list = setup.hid.Enumerate(kOstrelVendorId, demo::kModel.bootloaderProductId);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->path, "sim:0");
  setup.hid.FreeEnumeration(list);
}

}  // namespace
}  // namespace tarnwick::sim
