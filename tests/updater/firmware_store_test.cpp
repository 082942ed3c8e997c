// The version an image carries, as the update question names it.

#include <tarnwick/updater/firmware_store.h>
#include <tarnwick/updater/user_interface.h>

#include <filesystem>
#include <fstream>

#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/signing/signer.h>
#include <tarnwick/tools/cyacd_writer.h>

#include "temp_file.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

cybtldr::Image ImageOf(const tools::CyacdOptions &options) {
  const std::string text = tools::CyacdText(options);
  return cybtldr::Image(std::vector<uint8_t>(text.begin(), text.end()), "image.cyacd");
}

TEST(FirmwareStoreTest, ApplicationVersionOf_ReadsTheDescriptorOfArrayZerosLowestRowOnly) {
  tools::CyacdOptions image;
  image.arrays = {tools::FlashArray{1, 0, 2}, tools::FlashArray{0, 4, 4}};
  image.appVersion = 0x0303;
  // The descriptor is only in the first row line; array 1 comes first here, so none is found.
  EXPECT_EQ(ApplicationVersionOf(ImageOf(image)), std::nullopt);
  image.arrays = {tools::FlashArray{0, 4, 4}, tools::FlashArray{1, 0, 2}};
  EXPECT_EQ(ApplicationVersionOf(ImageOf(image)), 0x0303);
  image.appVersion.reset();
  EXPECT_EQ(ApplicationVersionOf(ImageOf(image)), std::nullopt);  // other bytes in its place
  EXPECT_EQ(ApplicationVersionOf(cybtldr::Image()), std::nullopt);
}

#ifndef _WIN32
// Installed under a prefix, the files may lie in share/tarnwick/firmware; the
// program's own folder still comes first.
TEST(FirmwareStoreTest, Get_TakesTheProgramsFolderFirstThenTheInstallsDataFolder) {
  testing::TempFolder prefix;
  std::filesystem::create_directories(prefix.path() / "bin");
  std::filesystem::create_directories(prefix.path() / "share/tarnwick/firmware");
  const std::string bin = (prefix.path() / "bin").string() + "/";
  tools::CyacdOptions image;
  image.arrays = {tools::FlashArray{0, 0, 4}};
  image.appVersion = 0x0303;
  tools::WriteCyacd(image, prefix.path() / "share/tarnwick/firmware/Lorvo.cyacd");
  EXPECT_EQ(FirmwareStore(bin).Get(kLorvo.bootloaderProductId, nullptr)->summary.rowCount, 4u);

  image.arrays = {tools::FlashArray{0, 0, 6}};
  tools::WriteCyacd(image, prefix.path() / "bin/Lorvo.cyacd");
  EXPECT_EQ(FirmwareStore(bin).Get(kLorvo.bootloaderProductId, nullptr)->summary.rowCount, 6u);

  // With neither, the error names every folder searched, in order, and where the
  // vendor's file goes: not the program's folder.
  RunFailure failure;
  EXPECT_EQ(FirmwareStore(bin).Get(kTamble.bootloaderProductId, &failure), nullptr)
      << "no error for a missing file";
  EXPECT_EQ(failure.kind, FailureKind::FirmwareFile);
  const std::string data = (prefix.path() / "share/tarnwick/firmware").string() + "/";
  EXPECT_EQ(DescribeFailure(failure, {}).text,
            "Firmware update failed: Could not open file: Tamble.cyacd, which is in none of " +
                bin + ", /etc/tarnwick/firmware/, " + data +
                ". Put the vendor's Tamble.cyacd into " + data + " or /etc/tarnwick/firmware/.");
}
#endif

// Once a key is trusted, the updaters take only a file that one of them signed.
TEST(FirmwareStoreTest, Get_WithATrustedKeyTakesOnlyAGoodSignature) {
  const signing::KeyPair trusted = signing::GenerateKeyPair();
  const signing::KeyPair other = signing::GenerateKeyPair();
  enum class Sig { None, Good, OtherKey, Changed };
  const struct {
    Sig signature;
    bool anyKey;
    const char *problem;  // null: taken
  } cases[] = {
      {Sig::None, false, nullptr},
      {Sig::None, true, "the file is not signed"},
      {Sig::Good, true, nullptr},
      {Sig::OtherKey, true, "which this program does not trust"},
      {Sig::Changed, true, "changed after signing"},
      {Sig::OtherKey, false, nullptr},  // no key trusted: the signature is not looked at
  };
  for (const auto &c : cases) {
    testing::TempFolder folder;
    const std::string bin = folder.path().string() + "/";
    tools::CyacdOptions image;
    image.arrays = {tools::FlashArray{0, 0, 4}};
    image.appVersion = 0x0303;
    const std::string path = bin + std::string(kLorvo.firmwareFile);
    tools::WriteCyacd(image, path);
    std::string text = tools::CyacdText(image);
    const signing::SecretKey &signer =
        c.signature == Sig::OtherKey ? other.secretKey : trusted.secretKey;
    if (c.signature == Sig::Changed) {
      text += ":0";  // signed bytes that are not the file's
    }
    if (c.signature != Sig::None) {
      const std::vector<uint8_t> bytes(text.begin(), text.end());
      std::ofstream(path + ".minisig")
          << signing::SignatureFileText(signing::Sign(bytes, signer, "c"), "u");
    }
    FirmwareStore store(bin, {},
                        c.anyKey ? std::vector<signing::PublicKey>{trusted.publicKey}
                                 : std::vector<signing::PublicKey>{});
    RunFailure failure;
    const std::shared_ptr<const CheckedImage> taken =
        store.Get(kLorvo.bootloaderProductId, &failure);
    if (c.problem == nullptr) {
      ASSERT_NE(taken, nullptr) << DescribeFailure(failure, {}).text;
      EXPECT_EQ(taken->version, 0x0303);
      continue;
    }
    EXPECT_EQ(taken, nullptr);
    EXPECT_EQ(failure.kind, FailureKind::FirmwareFile);
    const std::string line = DescribeFailure(failure, {}).text;
    EXPECT_NE(line.find(c.problem), std::string::npos) << line;
    EXPECT_NE(line.find(path), std::string::npos) << line;
  }
}

TEST(FirmwareStoreTest, OfferLineNamesTheModelAndBothVersions) {
  EXPECT_EQ((UpdateOffer{"Lorvo", 0x0302, 0x0303}).Line(), "Lorvo: firmware 7.7.0 \u2192 7.7.1");
  const std::string model(kKestrin.name);
  EXPECT_EQ((UpdateOffer{model, 0x0307, 0x0303}).Line(),
            model + ": firmware 7.7.5 \u2192 7.7.1 (older)");
  EXPECT_EQ((UpdateOffer{model, 0x0303, 0x0303}).Line(), model + ": firmware 7.7.1 \u2192 7.7.1");
  EXPECT_EQ((UpdateOffer{"Tamble", 0x00C8, std::nullopt}).Line(),
            "Tamble: firmware 2.0.0 \u2192 the version of its firmware file");
}

}  // namespace
}  // namespace tarnwick
