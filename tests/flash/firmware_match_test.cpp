// A file for another model, or older than the device's firmware, is refused
// before the device is touched: no restart request, not one row written.

#include <tarnwick/flash/firmware_match.h>

#include <tarnwick/flash/exit_codes.h>

#include "flash_fixture.h"

namespace tarnwick::flash {
namespace {

// One row of the table at the end of this test. inBootloader is read by the fixture's constructor,
// the other members by the test body. An empty overrides member means neither --force nor
// --allow-older was given.
struct MatchCase {
  const char *name;
  bool inBootloader;
  std::optional<uint16_t> version;  // none: a file without a device descriptor
  uint16_t productId;
  MatchOverrides overrides;
  const char *refusal;  // a part of the refusal; null: written
};

// Both names come from the model constants, so the expected texts below follow a renamed model.
std::string Other() { return std::string(kTamble.name); }
std::string Same() { return std::string(sim::demo::kModel.name); }

// GetParam() may be called in the constructor because GoogleTest sets the parameter before it
// creates the fixture. The simulated device therefore starts in the mode of the row.
class FirmwareMatchTest : public FlashTest, public ::testing::WithParamInterface<MatchCase> {
 protected:
  FirmwareMatchTest() : FlashTest(GetParam().inBootloader) {}
};

TEST_P(FirmwareMatchTest, Program_RefusesAnotherModelOrAnOlderVersionUntouched) {
  const MatchCase &c = GetParam();
  tools::CyacdOptions image = DemoImage();
  // DemoImage has set a version already. Assigning an empty optional removes it, which gives the
  // file without a descriptor.
  image.appVersion = c.version;
  image.appProductId = c.productId;
  const std::string file = WriteImage(image, "fw.cyacd");
  // The rows are copied before the run, in the order in which CyacdRows yields them. The refusal
  // check walks the same order, so an index is enough to pair old and new contents.
  std::vector<std::vector<uint8_t>> before;
  for (const tools::ImageRow &row : tools::CyacdRows(image)) {
    before.push_back(setup_.device.Row(row.arrayId, row.rowNum));
  }
  // Restart is allowed in every case, so a refused run that sends no request held back because of
  // the file and not for want of --restart.
  FlashRequest request = Request(Action::Program, file, true);
  request.force = c.overrides.force;
  request.allowOlder = c.overrides.allowOlder;
  const int code = Run(request);
  if (c.refusal == nullptr) {
    // A written case only has to avoid kExitBadFile; that the file was accepted and programmed is
    // proved by comparing the rows.
    EXPECT_NE(code, kExitBadFile) << Message();
    EXPECT_TRUE(FlashHolds(image));
    // The event is tested before the text, since operator[] on a const JSON object needs the key
    // to exist and not every event has to carry a text.
    const bool warned = std::any_of(events_.begin(), events_.end(), [](const nlohmann::json &e) {
      return e["event"] == "note" &&
             e["text"].get<std::string>().find("does not say which model") != std::string::npos;
    });
    // The equality works both ways: a file without a descriptor must give the warning, and one
    // with a descriptor must not.
    EXPECT_EQ(warned, !c.version.has_value());
    return;
  }
  EXPECT_EQ(code, kExitBadFile);
  EXPECT_NE(Message().find(c.refusal), std::string::npos) << Message();
  EXPECT_EQ(lister_.restartRequestsSent(), 0u);
  size_t i = 0;
  for (const tools::ImageRow &row : tools::CyacdRows(image)) {
    EXPECT_EQ(setup_.device.Row(row.arrayId, row.rowNum), before[i++]) << row.rowNum;
  }
  // The device must still be in its starting mode. An unwanted restart from the application would
  // show as Absent or Bootloader.
  EXPECT_EQ(setup_.device.Enumerate(),
            c.inBootloader ? sim::Mode::Bootloader : sim::Mode::Application);
}

// The device runs 7.7.0 (0x0302).
const MatchCase kCases[] = {
    {"SameModelNewer", false, 0x0303, kLorvo.appProductId, {}, nullptr},
    {"SameModelSame", false, 0x0302, kLorvo.appProductId, {}, nullptr},
    {"SameModelOlder",
     false,
     0x0301,
     kLorvo.appProductId,
     {},
     "fw.cyacd holds firmware 7.6.9, older than the 7.7.0 on the device at sim:0"},
    {"SameModelOlderAllowed", false, 0x0301, kLorvo.appProductId, {false, true}, nullptr},
    {"SameModelOlderForcedOnly",
     false,
     0x0301,
     kLorvo.appProductId,
     {true, false},
     "--allow-older writes it anyway"},
    {"OtherModel", false, 0x0303, kTamble.appProductId, {}, "--force writes it anyway"},
    {"OtherModelForced", false, 0x0303, kTamble.appProductId, {true, false}, nullptr},
    {"OtherModelOlderForced",
     false,
     0x0301,
     kTamble.appProductId,
     {true, false},
     "older than the 7.7.0 on the device at sim:0"},
    {"OtherModelOlderBoth", false, 0x0301, kTamble.appProductId, {true, true}, nullptr},
    {"NoDescriptor", false, std::nullopt, kLorvo.appProductId, {}, nullptr},
    {"NoDescriptorForced", false, std::nullopt, kLorvo.appProductId, {true, true}, nullptr},
    // A bootloader does not tell its version: only the model counts.
    {"BootloaderOlder", true, 0x0301, kLorvo.appProductId, {}, nullptr},
    {"BootloaderOtherModel", true, 0x0303, kTamble.appProductId, {}, "--force writes it anyway"},
    {"BootloaderOtherModelForced", true, 0x0303, kTamble.appProductId, {true, false}, nullptr},
};

// The row's name becomes part of the test's name, so it must be unique within the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FirmwareMatchTest, ::testing::ValuesIn(kCases),
                         [](const auto &param) { return std::string(param.param.name); });

// Calls MatchFirmware directly, without a device, to pin the full wording that the table above
// checks only in part.
TEST(FirmwareMatchTextTest, NamesBothModelsAndTheWayAround) {
  const MatchTarget lorvo{kLorvo.appProductId, 0x0307, "1-2"};
  // Both versions are 0x0307, so the model alone can cause this refusal.
  EXPECT_EQ(MatchFirmware(DeviceDescriptor{kOstrelVendorId, kTamble.appProductId, 0x0307},
                          "other.cyacd", lorvo, {})
                .refusal,
            "other.cyacd holds firmware for " + Other() + "; the device at 1-2 is a " + Same() +
                ". Nothing was written; --force writes it anyway");
  // Here the model agrees and 0x0303 is below 0x0307, shown as 7.7.1 and 7.7.5. The name "-" is
  // put into words as standard input.
  EXPECT_EQ(
      MatchFirmware(DeviceDescriptor{kOstrelVendorId, kLorvo.appProductId, 0x0303}, "-", lorvo, {})
          .refusal,
      "The file on standard input holds firmware 7.7.1, older than the 7.7.5 on the device "
      "at 1-2. Nothing was written; --allow-older writes it anyway");
  // Without a descriptor there is nothing to compare: the refusal stays empty and the doubt goes
  // into the warning.
  const MatchVerdict unknown = MatchFirmware(std::nullopt, "x.cyacd", lorvo, {});
  EXPECT_EQ(unknown.refusal, "");
  EXPECT_NE(unknown.warning.find("x.cyacd does not say which model it is for"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick::flash
