// Whole program, verify and erase runs of generated images against the
// simulated device, whose flash must match the image afterwards.

#include <tarnwick/sim/sim_transport.h>
#include "plain_binding.h"
#include <tarnwick/tools/cyacd_writer.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <optional>

#include "temp_file.h"

namespace tarnwick::sim {
namespace {

namespace fs = std::filesystem;

// One image layout with its checksum type. SetUp derives the image file and the device's flash
// from the same case, so that the two fit each other.
struct RunCase {
  const char *name;
  std::vector<tools::FlashArray> arrays;
  uint16_t rowSize;
  ChecksumType checksum;
  const char *fileName;  // "_1." in it makes the runner program application 0
};

// Lets googletest print a failing case by its name.
std::ostream &operator<<(std::ostream &os, const RunCase &c) { return os << c.name; }

std::string CaseName(const ::testing::TestParamInfo<RunCase> &param) { return param.param.name; }

const std::vector<tools::FlashArray> kOneArray{{0, 0x0000, 6}};
// Each entry is an array ID, a first row and a row count. The last array ends on row 0xFFFF, the
// highest a 16-bit row number can hold.
const std::vector<tools::FlashArray> kFourArrays{
    {0, 0x0000, 3}, {1, 0x0010, 2}, {2, 0x0100, 2}, {3, 0xFFFE, 2}};

class RunnerOverSimTest : public ::testing::TestWithParam<RunCase> {
 protected:
  void SetUp() override {
    const RunCase &c = GetParam();
    image_.arrays = c.arrays;
    image_.rowSize = c.rowSize;
    image_.checksum = c.checksum == ChecksumType::Crc16 ? tools::HeaderChecksum::Crc16
                                                        : tools::HeaderChecksum::Sum;
    image_.appVersion = 0x0303;
    image_.seed = c.rowSize;

    DeviceConfig config;
    config.checksumType = c.checksum;
    config.startInBootloader = true;
    config.absentEnumerations = 0;
    config.arrays.clear();
    for (const tools::FlashArray &a : c.arrays) {
      // The device's arrays reach a row beyond the image where they can.
      auto last = static_cast<uint16_t>(std::min<uint32_t>(a.firstRow + a.rowCount, 0xFFFF));
      // This type takes the last row, not a count. Six rows from 0 give rows 0 to 6, one to spare;
      // 0xFFFE + 2 is 0x10000, which is capped at 0xFFFF because the 16-bit cast would turn it
      // into 0.
      config.arrays.push_back(FlashArray{a.id, a.firstRow, last, c.rowSize});
    }
    device_ = std::make_unique<SimulatedDevice>(config);
    // No test of this fixture reads the traffic.
    device_->SetRecording(false);
    sim_ = std::make_unique<SimTransport>(*device_);
    binding_.emplace(*sim_);
    transport_ = *binding_->record();

    // Static, so that one folder serves all the tests in turn. Several cases share a file name, so
    // each test writes its own file and TearDown removes it.
    static const tarnwick::testing::TempFolder folder("tarnwick-sim-runs");
    path_ = (folder.path() / c.fileName).string();
    tools::WriteCyacd(image_, path_);
  }

  void TearDown() override {
    binding_.reset();
    fs::remove(path_);
  }

  // Program and a successful Verify leave the device in its application, so a further run has to
  // begin with this. As absentEnumerations is 0, the first Enumerate already finds the bootloader.
  void RestartIntoBootloader() {
    ASSERT_TRUE(device_->ControlRequest(kRestartRequestBytes));
    ASSERT_EQ(device_->Enumerate(), Mode::Bootloader);
  }

  // Compares the rows of the image only, not the device's spare ones. With image false the same
  // rows must be erased throughout.
  void ExpectFlashHolds(bool image) {
    for (const tools::ImageRow &row : tools::CyacdRows(image_)) {
      std::vector<uint8_t> expected =
          image ? row.data : std::vector<uint8_t>(row.data.size(), kErasedByte);
      EXPECT_EQ(device_->Row(row.arrayId, row.rowNum), expected)
          << "array " << +row.arrayId << " row " << row.rowNum;
    }
  }

  tools::CyacdOptions image_;
  // Declared from the bottom up, so that destruction takes the binding before the transport and
  // the transport before the device.
  std::unique_ptr<SimulatedDevice> device_;
  std::unique_ptr<SimTransport> sim_;
  std::optional<TransportBinding> binding_;
  BootloaderTransport transport_{};
  std::string path_;
};

TEST_P(RunnerOverSimTest, ProgramVerifyErase_LeaveTheFlashAsTheImageSays) {
  ASSERT_EQ(CyBtldr_Program(path_.c_str(), &transport_, nullptr), Success);
  ExpectFlashHolds(true);
  EXPECT_EQ(device_->Enumerate(), Mode::Application);
  EXPECT_EQ(device_->ApplicationVersion(), 0x0303);

  RestartIntoBootloader();
  EXPECT_EQ(CyBtldr_Verify(path_.c_str(), &transport_, nullptr), Success);

  RestartIntoBootloader();
  const tools::ImageRow last = tools::CyacdRows(image_).back();
  std::vector<uint8_t> spoiled = last.data;
  // One flipped bit alters a sum as well as a CRC, so the step works for both checksum types.
  spoiled[0] ^= 0x01;
  device_->SetRow(last.arrayId, last.rowNum, spoiled);
  EXPECT_EQ(CyBtldr_Verify(path_.c_str(), &transport_, nullptr), ChecksumMismatch);

  // The spoiled row breaks the application checksum: no application starts.
  EXPECT_EQ(device_->Enumerate(), Mode::Bootloader);
  // No restart is needed here, as the device never left the bootloader.
  EXPECT_EQ(CyBtldr_Erase(path_.c_str(), &transport_, nullptr), Success);
  ExpectFlashHolds(false);
  EXPECT_EQ(device_->Enumerate(), Mode::Bootloader);  // nothing left to run
}

// Each row size runs once on one array and once on four, with the other checksum type the second
// time: six runs cover every pair of size and type.
INSTANTIATE_TEST_SUITE_P(
    Images, RunnerOverSimTest,
    ::testing::Values(
        RunCase{"OneArray64Sum", kOneArray, 64, ChecksumType::Sum, "image.cyacd"},
        RunCase{"OneArray128Crc", kOneArray, 128, ChecksumType::Crc16, "image.cyacd"},
        RunCase{"OneArray256Sum", kOneArray, 256, ChecksumType::Sum, "image.cyacd"},
        RunCase{"FourArrays64Crc", kFourArrays, 64, ChecksumType::Crc16, "image.cyacd"},
        RunCase{"FourArrays128Sum", kFourArrays, 128, ChecksumType::Sum, "image.cyacd"},
        RunCase{"FourArrays256Crc", kFourArrays, 256, ChecksumType::Crc16, "image.cyacd"}),
    CaseName);

using ApplicationNumberRunTest = RunnerOverSimTest;

// A file named for application 0 makes it the active one, which then may be
// verified but not erased.
TEST_P(ApplicationNumberRunTest, Program_MakesTheApplicationActiveAndEraseRefusesIt) {
  ASSERT_EQ(CyBtldr_Program(path_.c_str(), &transport_, nullptr), Success);
  ExpectFlashHolds(true);
  EXPECT_EQ(device_->Enumerate(), Mode::Application);

  RestartIntoBootloader();
  EXPECT_EQ(CyBtldr_Verify(path_.c_str(), &transport_, nullptr), Success);
  EXPECT_EQ(device_->Enumerate(), Mode::Application);
  RestartIntoBootloader();
  // The refusal must come before any row is erased: the whole image is still there afterwards.
  EXPECT_EQ(CyBtldr_Erase(path_.c_str(), &transport_, nullptr), ApplicationActive);
  ExpectFlashHolds(true);
}

// The alias gives these tests a suite name of their own, so they run with this case only and not
// with the six above.
INSTANTIATE_TEST_SUITE_P(Images, ApplicationNumberRunTest,
                         ::testing::Values(RunCase{"Application0", kOneArray, 128,
                                                   ChecksumType::Sum, "image_1.cyacd"}),
                         CaseName);

}  // namespace
}  // namespace tarnwick::sim
