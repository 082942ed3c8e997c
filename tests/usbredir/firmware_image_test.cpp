// The device made for an image takes that image from the bootloader host, and
// the flash check tells a flashed device from one that is not.

#include "tarnwick/usbredir/firmware_image.h"

#include <tarnwick/sim/sim_transport.h>
#include <tarnwick/tools/cyacd_writer.h>
#include "plain_binding.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_file.h"

namespace tarnwick::usbredir {
namespace {

namespace fs = std::filesystem;

// The folder is static, so every image of this test program lands in the same one and it stays
// until the program ends. Two tests that pass the same name would write to the same file.
std::string WriteImage(const tools::CyacdOptions &options, const char *name) {
  static const tarnwick::testing::TempFolder folder("tarnwick-usbredir");
  const std::string path = (folder.path() / name).string();
  tools::WriteCyacd(options, path);
  return path;
}

struct ImageCase {
  const char *name;
  // Each entry is array id, first row number and row count: {1, 0x20, 3} covers rows 0x20 to 0x22
  // of array 1.
  std::vector<tools::FlashArray> arrays;
  tools::HeaderChecksum checksum;
};
void PrintTo(const ImageCase &c, std::ostream *out) { *out << c.name; }

class FirmwareImageTest : public ::testing::TestWithParam<ImageCase> {};

TEST_P(FirmwareImageTest, DeviceMadeForImage_IsProgrammedByRunnerAndMatches) {
  tools::CyacdOptions options;
  options.arrays = GetParam().arrays;
  options.checksum = GetParam().checksum;
  options.rowSize = 128;
  options.appVersion = 0x0303;
  options.siliconId = 0x12345678;
  options.siliconRev = 0x21;
  const std::string path = WriteImage(options, (std::string(GetParam().name) + ".cyacd").c_str());

  const FirmwareImage image = ReadFirmwareImage(path);
  EXPECT_EQ(image.rows.size(), tools::CyacdRows(options).size());
  sim::DeviceConfig config = DeviceConfigFor(image);
  // The runner below speaks to a bootloader and no restart request is sent first, so the device
  // has to start there.
  config.startInBootloader = true;
  sim::SimulatedDevice device(config);
  // The device must differ from the image before the run; otherwise the match at the end would
  // prove nothing about the programming.
  ASSERT_TRUE(FirstDifference(device, image).has_value());

  {
    // The binding refers to the transport, so it is declared second and goes first. The block ends
    // both before the flash is compared.
    sim::SimTransport transport(device);
    const TransportBinding binding(transport);
    EXPECT_EQ(CyBtldr_Program(path.c_str(), binding.record(), nullptr), Success);
  }

  EXPECT_EQ(FirstDifference(device, image), std::nullopt);
  EXPECT_EQ(device.ApplicationVersion(), 0x0303);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, FirmwareImageTest,
    ::testing::Values(ImageCase{"OneArraySum", {{0, 0, 64}}, tools::HeaderChecksum::Sum},
                      ImageCase{
                          "TwoArraysCrc", {{0, 0, 4}, {1, 0x20, 3}}, tools::HeaderChecksum::Crc16}),
    [](const ::testing::TestParamInfo<ImageCase> &param) { return std::string(param.param.name); });

TEST(FirmwareImageTest, FirstDifference_NamesTheFirstRowThatDiffers) {
  tools::CyacdOptions options;
  options.arrays = {{0, 0, 3}, {1, 5, 2}};
  options.rowSize = 32;
  const std::string path = WriteImage(options, "rows.cyacd");
  const FirmwareImage image = ReadFirmwareImage(path);
  sim::SimulatedDevice device(DeviceConfigFor(image));
  // Rows are set directly, without a bootloader, so this test depends only on the comparison.
  for (const ImageRow &row : image.rows) device.SetRow(row.arrayId, row.rowNum, row.data);
  EXPECT_EQ(FirstDifference(device, image), std::nullopt);

  std::vector<uint8_t> changed = image.rows[3].data;
  // Flipping every bit of one byte guarantees a difference whatever the row held. Array 0 has
  // three rows, so index 3 is the first row of array 1, whose numbering starts at 5.
  changed.back() ^= 0xFF;
  device.SetRow(1, 5, changed);
  EXPECT_EQ(FirstDifference(device, image), "array 1 row 5");
}

TEST(FirmwareImageTest, ReadFirmwareImage_RejectsMissingAndBrokenFiles) {
  EXPECT_THROW(ReadFirmwareImage("/nonexistent/Lorvo.cyacd"), std::runtime_error);
  tools::CyacdOptions options;
  // The other options keep their defaults, so the fault is the one thing this test sets to have
  // the file rejected.
  options.faults.missingColonRow = 1;
  EXPECT_THROW(ReadFirmwareImage(WriteImage(options, "broken.cyacd")), std::runtime_error);
}

}  // namespace
}  // namespace tarnwick::usbredir
