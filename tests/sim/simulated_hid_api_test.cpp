/*
 * Checks that SimulatedHidApi makes bootloaders on a SimulatedBus behave like devices behind the
 * hidapi calls. A test lists devices, opens one by its path, and exchanges reports through the
 * handle, which has to be closed in the end. A device that restarts leaves its open handle
 * failing, whereas one that merely stays silent looks like a timeout.
 */
#include <tarnwick/sim/simulated_hid_api.h>

#include <gtest/gtest.h>

#include <array>
#include <cwchar>
#include <string>

namespace tarnwick::sim {
namespace {

DeviceConfig Bootloader(uint16_t productId) {
  DeviceConfig c;
  c.bootloaderProductId = productId;
  c.startInBootloader = true;
  c.absentEnumerations = 1;
  return c;
}

class SimulatedHidApiTest : public ::testing::Test {
 protected:
  // The paths are copied before the list is freed, because the strings belong to its entries.
  std::vector<std::string> Paths(unsigned short vendorId, unsigned short productId) {
    std::vector<std::string> out;
    hid_device_info *list = hid_.Enumerate(vendorId, productId);
    for (hid_device_info *i = list; i; i = i->next) out.emplace_back(i->path);
    hid_.FreeEnumeration(list);
    return out;
  }

  SimulatedBus bus_;
  SimulatedHidApi hid_{bus_};
};

// The number in a path is the position on the bus, and the application mode device takes number 1
// although it is not listed. Zero for vendor and product matches any, as in hidapi.
TEST_F(SimulatedHidApiTest, Enumerate_ListsBootloadersByVendorAndProduct) {
  bus_.Add(Bootloader(0x001A));
  bus_.Add(DeviceConfig{});  // application mode: no HID bootloader
  bus_.Add(Bootloader(0x001C));
  bus_.Add(Bootloader(0x001A));
  EXPECT_EQ(Paths(kOstrelVendorId, 0x001A), (std::vector<std::string>{"sim:0", "sim:3"}));
  EXPECT_EQ(Paths(kOstrelVendorId, 0x001C), (std::vector<std::string>{"sim:2"}));
  EXPECT_EQ(Paths(kOstrelVendorId, 0x0026), std::vector<std::string>{});
  EXPECT_EQ(Paths(0x1234, 0x001A), std::vector<std::string>{});
  EXPECT_EQ(Paths(0, 0).size(), 3u);
}

TEST_F(SimulatedHidApiTest, OpenPath_RefusesUnknownPaths) {
  bus_.Add(Bootloader(0x001A));
  // Only position 0 is taken; a missing number or trailing characters must not be read as 0.
  for (const char *path : {"sim:1", "sim:", "sim:0x", "/dev/hidraw0", ""})
    EXPECT_EQ(hid_.OpenPath(path), nullptr) << path;
  hid_device *device = hid_.OpenPath("sim:0");
  ASSERT_NE(device, nullptr);
  hid_.Close(device);
}

TEST_F(SimulatedHidApiTest, WriteAndRead_CarryOnePacketPerReport) {
  SimulatedDevice &sim = bus_.Add(Bootloader(0x001A));
  hid_device *device = hid_.OpenPath("sim:0");
  ASSERT_NE(device, nullptr);

  // The leading 0x00 is the report ID. It counts in the returned length, so the 7-byte packet
  // gives 8.
  const unsigned char enter[8] = {0x00, 0x01, 0x38, 0x00, 0x00, 0xC7, 0xFF, 0x17};
  EXPECT_EQ(hid_.Write(device, enter, sizeof enter), 8);
  std::array<unsigned char, 64> in{};
  // Filled with another value so that the zeros checked below must come from the read itself.
  in.fill(0xEE);
  EXPECT_EQ(hid_.ReadTimeout(device, in.data(), in.size(), 5000), 64);
  EXPECT_EQ(in[0], 0x01);
  EXPECT_EQ(in[14], 0x17);
  EXPECT_EQ(in[15], 0x00);  // the report is padded with zeros
  EXPECT_EQ(in[63], 0x00);
  EXPECT_EQ(hid_.ReadTimeout(device, in.data(), in.size(), 5000), 0);  // nothing more: timeout

  const unsigned char withReportId[8] = {0x01, 0x01, 0x38, 0x00, 0x00, 0xC7, 0xFF, 0x17};
  EXPECT_EQ(hid_.Write(device, withReportId, sizeof withReportId), -1);
  EXPECT_GT(std::wcslen(hid_.Error(device)), 0u);
  // 66 bytes are one more than the report ID and a 64-byte report.
  std::array<unsigned char, 66> tooLong{};
  EXPECT_EQ(hid_.Write(device, tooLong.data(), tooLong.size()), -1);

  sim.GoSilentAtNthPacket(1);
  EXPECT_EQ(hid_.Write(device, enter, sizeof enter), 8);
  EXPECT_EQ(hid_.ReadTimeout(device, in.data(), in.size(), 5000), 0);
  hid_.Close(device);
}

TEST_F(SimulatedHidApiTest, Handle_DiesWhenTheDeviceRestarts) {
  bus_.Add(Bootloader(0x001A));
  hid_device *device = hid_.OpenPath("sim:0");
  ASSERT_NE(device, nullptr);
  // Exit Bootloader with one data byte: 0x01 + 0x3B + 0x01 = 0x3D, and 0x10000 - 0x3D = 0xFFC3,
  // sent low byte first.
  const unsigned char exitBootloader[9] = {0x00, 0x01, 0x3B, 0x01, 0x00, 0x00, 0xC3, 0xFF, 0x17};
  EXPECT_EQ(hid_.Write(device, exitBootloader, sizeof exitBootloader), 9);
  std::array<unsigned char, 64> in{};
  // The read gives -1, not the 0 of a timeout, so a caller can tell a lost device from a slow one.
  EXPECT_EQ(hid_.ReadTimeout(device, in.data(), in.size(), 5000), -1);
  EXPECT_EQ(hid_.Write(device, exitBootloader, sizeof exitBootloader), -1);
  EXPECT_GT(std::wcslen(hid_.Error(device)), 0u);
  hid_.Close(device);
}

TEST(SimulatedHidApiEmptyBus, EverythingFailsQuietly) {
  SimulatedBus bus;
  const SimulatedHidApi hid(bus);
  EXPECT_EQ(hid.Enumerate(kOstrelVendorId, 0x001A), nullptr);
  EXPECT_EQ(hid.OpenPath("sim:0"), nullptr);
  hid.FreeEnumeration(nullptr);
}

}  // namespace
}  // namespace tarnwick::sim
