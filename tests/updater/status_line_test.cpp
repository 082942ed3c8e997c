#include <tarnwick/updater/status_line.h>
#include <tarnwick/updater/texts.h>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

constexpr const char *kInstall =
    "Please install the update driver, then plug in Kestrin, Lorvo or Tamble.";

struct StatusCase {
  const char *name;
  StateSnapshot state;
  const char *line;
  bool offerUpdate;
};

void PrintTo(const StatusCase &c, std::ostream *out) { *out << c.name; }

class DecideStatusTest : public testing::TestWithParam<StatusCase> {};

TEST_P(DecideStatusTest, AppliesTheFirstMatchingRule) {
  const StatusCase &c = GetParam();
  const StatusDecision decision = DecideStatus(c.state);
  EXPECT_EQ(decision.line, c.line);
  EXPECT_EQ(decision.offerUpdate, c.offerUpdate);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, DecideStatusTest,
    testing::Values(
        StatusCase{"NoPassYet", {-1, 0, false, ""}, kInstall, false},
        // A version read but the pass not yet marked complete is not shown.
        StatusCase{"CurrentVersionBeforeFound", {-1, 0x0303, false, ""}, kInstall, false},
        StatusCase{"Current771",
                   {0, 0x0303, false, ""},
                   "Device with version 7.7.1 is up to date!",
                   false},
        StatusCase{"Current201",
                   {0, 0x00C9, false, ""},
                   "Device with version 2.0.1 is up to date!",
                   false},
        StatusCase{"Current274",
                   {0, 0x0112, false, ""},
                   "Device with version 2.7.4 is up to date!",
                   false},
        StatusCase{"OldVersionOffersUpdate", {0, 0x0302, false, ""}, "", true},
        StatusCase{"UpdateStartedBeforeFound", {-1, 0, true, ""}, "Updating device...", false},
        StatusCase{"UpdateStartedOldVersion", {0, 0x0302, true, ""}, "Updating device...", false},
        // The up-to-date rule is tested before updateStarted.
        StatusCase{"UpdatedToCurrent",
                   {0, 0x00C9, true, ""},
                   "Device with version 2.0.1 is up to date!",
                   false},
        StatusCase{"UpdateFailed",
                   {0, 0x0302, true, "Firmware update failed"},
                   "Firmware update failed",
                   false},
        // A failure after every row was written: the device is back current, the run failed.
        StatusCase{"FailedButBackCurrent",
                   {0, 0x0303, true, "Firmware update failed"},
                   "Firmware update failed",
                   false},
        // A device this user may not open gets the fix in place of the driver line ...
        StatusCase{"RefusedDevice",
                   {-1, 0, false, "", SearchRefusal::NoPermission},
                   texts::kNoPermission,
                   false},
        StatusCase{
            "DeviceInUse", {-1, 0, false, "", SearchRefusal::InUse}, texts::kDeviceInUse, false},
        // ... until a pass has opened it.
        StatusCase{"RefusedThenOpened",
                   {0, 0x0303, false, "", SearchRefusal::NoPermission},
                   "Device with version 7.7.1 is up to date!",
                   false},
        StatusCase{"MissingFile",
                   {-1, 0, true, "Could not open file: /x/Lorvo.cyacd"},
                   "Could not open file: /x/Lorvo.cyacd",
                   false}),
    [](const testing::TestParamInfo<StatusCase> &p) { return p.param.name; });

TEST(UpToDateLine, SplitsTheVersionIntoThreeDecimalDigits) {
  EXPECT_EQ(UpToDateLine(0), "Device with version 0.0.0 is up to date!");
  EXPECT_EQ(UpToDateLine(123), "Device with version 1.2.3 is up to date!");
  EXPECT_EQ(UpToDateLine(65535), "Device with version 655.3.5 is up to date!");
}

}  // namespace
}  // namespace tarnwick
