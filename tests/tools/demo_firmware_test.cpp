// The demo firmware written next to this test by tarnwick_demo_firmware()
// must fit the simulated demo device, signed by the key where a program here looks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "image_reader.h"
#include "tarnwick/cybtldr.hpp"
#include "tarnwick/signing/trusted_keys.h"
#include "tarnwick/signing/verify.h"
#include "tarnwick/sim/demo_identity.h"

namespace {

using tarnwick::testing::ReadImage;
namespace demo = tarnwick::sim::demo;

// A firmware file and the product id that the descriptor in its first row must carry.
struct DemoModel {
  const char *file;
  uint16_t appProductId;
};
void PrintTo(const DemoModel &c, std::ostream *out) { *out << c.file; }

class DemoFirmware : public ::testing::TestWithParam<DemoModel> {};

TEST_P(DemoFirmware, MatchesTheSimulatedDemoDevice) {
  const std::string path = (std::filesystem::path(DEMO_FIRMWARE_DIR) / GetParam().file).string();
  tarnwick::cybtldr::Failure failure;
  // The file is read by both readers: Image loads and checks it as a whole, and ReadImage below
  // gives the single rows.
  const auto loaded = tarnwick::cybtldr::Image::Load(path, &failure);
  ASSERT_TRUE(loaded) << failure.text;
  tarnwick::cybtldr::ImageSummary summary;
  ASSERT_FALSE(loaded->Check(&summary).failed());
  const auto image = ReadImage(path);
  ASSERT_EQ(image.headerResult, Success);
  EXPECT_EQ(image.siliconId, demo::kSiliconId);
  EXPECT_EQ(image.siliconRev, demo::kSiliconRevision);
  EXPECT_EQ(image.checksumType, demo::kChecksumType);
  // First and last row both count, hence the 1. This and the size check in the loop stop the test
  // on failure, so the descriptor is not compared against a missing or short row.
  ASSERT_EQ(image.rows.size(), demo::kLastRow - demo::kFirstRow + 1u);
  EXPECT_EQ(summary.rowCount, image.rows.size());
  for (size_t i = 0; i < image.rows.size(); ++i) {
    ASSERT_EQ(image.rows[i].arrayId, demo::kArrayId);
    // Rows must come in order and without gaps: row i of the file is number kFirstRow + i.
    ASSERT_EQ(image.rows[i].rowNum, demo::kFirstRow + i);
    ASSERT_EQ(image.rows[i].data.size(), demo::kRowSize);
  }
  const auto descriptor = tarnwick::AppDeviceDescriptor(GetParam().appProductId, 0x0303);
  EXPECT_TRUE(std::equal(descriptor.begin(), descriptor.end(), image.rows[0].data.begin()));
}

TEST_P(DemoFirmware, IsSignedByTheKeyInTheKeyFolderOfAProgramBesideIt) {
  namespace signing = tarnwick::signing;
  const std::filesystem::path path = std::filesystem::path(DEMO_FIRMWARE_DIR) / GetParam().file;
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as the declaration of a function.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Joining an empty name adds the closing slash, so the path given names a folder.
  const signing::TrustedKeys keys =
      signing::LoadProgramKeys((std::filesystem::path(DEMO_FIRMWARE_DIR) / "").string(), {});
  // Checked first, so that a missing key is told apart from a bad signature.
  ASSERT_FALSE(keys.keys.empty()) << "no demo key in the key folders";
  const std::vector<signing::PublicKey> trusted = keys.PublicKeys();
  // The signature is checked over the raw bytes of the whole file, hence the binary read above.
  const signing::Verification result = signing::VerifyWithSignatureFile(
      std::span(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()),
      signing::SignaturePathFor(path.string()), trusted);
  EXPECT_TRUE(result.good()) << signing::VerificationText(result);
  // The comment must name the file it was made for, such as "file:Lorvo.cyacd"; other text may
  // stand around it.
  EXPECT_NE(result.trustedComment.find(std::string("file:") + GetParam().file), std::string::npos)
      << result.trustedComment;
}

INSTANTIATE_TEST_SUITE_P(Models, DemoFirmware,
                         ::testing::Values(DemoModel{"Lorvo.cyacd", demo::kModel.appProductId},
                                           DemoModel{"Tamble.cyacd", 0x001B},
                                           DemoModel{"Kestrin.cyacd", 0x0025}),
                         [](const auto &p) {
                           // Test names may not contain a dot, so "Lorvo.cyacd" becomes "Lorvo".
                           std::string name = p.param.file;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
