/*
 * Checks how a state snapshot becomes what the user sees: DecideStatus turns it into a PaintView
 * with a line of text, a kind and the row counts. The rules are tried in order and the first match
 * wins, so many cases set several fields at once to pin which rule comes first. A failure outranks
 * an up-to-date version, and that in turn outranks a started update. Separate tests cover when the
 * progress bar shows and how a version number is written out.
 */
#include <tarnwick/updater/status_line.h>
#include <tarnwick/updater/texts.h>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

#ifdef _WIN32
// Windows asks for the driver before the device, other platforms only for the device. The cases
// with no device found compare against this constant, so they hold on both.
constexpr const char *kInstall =
    "Please install the update driver, then plug in Kestrin, Lorvo or Tamble.";
#else
constexpr const char *kInstall = "Plug in Kestrin, Lorvo or Tamble.";
#endif

RunFailure NoApplication() {
  return FailureAt(FailureKind::NoApplication, FailureStep::WaitForApplication);
}

// The path given here has to reappear in the status line of the MissingFile case, followed by the
// advice for file failures.
RunFailure MissingFile() {
  cybtldr::Failure failure;
  failure.result = FileError;
  failure.where = cybtldr::Where::File;
  failure.problem = CyBtldr_ImageUnreadable;
  return FailureOfFile(failure, "/x/Lorvo.cyacd");
}

struct StatusCase {
  const char *name;
  // Most cases fill this by position: deviceState, deviceVersion, updateStarted, failure,
  // searchRefusal. Reordering those members of StateSnapshot would change what the cases mean; the
  // cases that set later fields name them instead.
  StateSnapshot state;
  const char *line;
  ViewKind kind;  // Question: the paint opens the update question
};

void PrintTo(const StatusCase &c, std::ostream *out) { *out << c.name; }

class DecideStatusTest : public testing::TestWithParam<StatusCase> {};

// Line and kind are checked separately because neither settles the other: the Searching kind goes
// with the install line, the permission line or the in-use line.
TEST_P(DecideStatusTest, AppliesTheFirstMatchingRule) {
  const StatusCase &c = GetParam();
  const PaintView view = DecideStatus(c.state);
  EXPECT_EQ(view.line, c.line);
  EXPECT_EQ(view.kind, c.kind);
}

// Versions are written in hex but shown from their decimal digits: 0x0303 is 771 and reads 7.7.1,
// 0x00C9 is 201 and reads 2.0.1. 0x0302 is 770, an old version that brings up the question. The
// case name becomes part of the test name, so GoogleTest needs it unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, DecideStatusTest,
    testing::Values(
        StatusCase{"NoPassYet", {-1, 0, false, {}}, kInstall, ViewKind::Searching},
        // A version read but the pass not yet marked complete is not shown.
        StatusCase{
            "CurrentVersionBeforeFound", {-1, 0x0303, false, {}}, kInstall, ViewKind::Searching},
        StatusCase{"Current771",
                   {0, 0x0303, false, {}},
                   "Device with version 7.7.1 is up to date!",
                   ViewKind::UpToDate},
        StatusCase{"Current201",
                   {0, 0x00C9, false, {}},
                   "Device with version 2.0.1 is up to date!",
                   ViewKind::UpToDate},
        StatusCase{"Current274",
                   {0, 0x0112, false, {}},
                   "Device with version 2.7.4 is up to date!",
                   ViewKind::UpToDate},
        StatusCase{"OldVersionOffersUpdate", {0, 0x0302, false, {}}, "", ViewKind::Question},
        StatusCase{"UpdateStartedBeforeFound",
                   {-1, 0, true, {}},
                   "Updating device...",
                   ViewKind::Updating},
        StatusCase{"UpdateStartedOldVersion",
                   {0, 0x0302, true, {}},
                   "Updating device...",
                   ViewKind::Updating},
        // The up-to-date rule is tested before updateStarted.
        StatusCase{"UpdatedToCurrent",
                   {0, 0x00C9, true, {}},
                   "Device with version 2.0.1 is up to date!",
                   ViewKind::UpToDate},
        StatusCase{"UpdateFailed",
                   {0, 0x0302, true, NoApplication()},
                   texts::kNoApplication,
                   ViewKind::Failed},
        // A failure after every row was written: the device is back current, the run failed.
        StatusCase{"FailedButBackCurrent",
                   {0, 0x0303, true, NoApplication()},
                   texts::kNoApplication,
                   ViewKind::Failed},
        // Cancel: the windows say how to be asked again; while the question is up, nothing.
        StatusCase{"Declined",
                   {.deviceState = 0, .deviceVersion = 0x0302, .updateDeclined = true},
                   texts::kPostponed,
                   ViewKind::Postponed},
        StatusCase{
            "DeclinedAndAskedAgain",
            {.deviceState = 0, .deviceVersion = 0x0302, .updateDeclined = true, .promptOpen = true},
            "",
            ViewKind::Question},
        // A device this user may not open gets the fix in place of the driver line ...
        StatusCase{"RefusedDevice",
                   {-1, 0, false, {}, SearchRefusal::NoPermission},
                   texts::kNoPermission,
                   ViewKind::Searching},
        StatusCase{"DeviceInUse",
                   {-1, 0, false, {}, SearchRefusal::InUse},
                   texts::kDeviceInUse,
                   ViewKind::Searching},
        // ... until a pass has opened it.
        StatusCase{"RefusedThenOpened",
                   {0, 0x0303, false, {}, SearchRefusal::NoPermission},
                   "Device with version 7.7.1 is up to date!",
                   ViewKind::UpToDate},
        StatusCase{"MissingFile",
                   {-1, 0, true, MissingFile()},
                   "Firmware update failed: Could not open file: /x/Lorvo.cyacd. Reinstall the "
                   "updater to restore its firmware files.",
                   ViewKind::Failed}),
    [](const testing::TestParamInfo<StatusCase> &p) { return p.param.name; });

// Every front end draws its bar from this, and only from this.
TEST(DecideStatus, ProgressBarShowsTheRowsOnlyWhileAnUpdateHasRowsToCount) {
  // Against the Flashing row, the others change the total, the failure or the started flag, one at
  // a time, so each condition is shown to hide the bar by itself.
  const struct {
    const char *name;
    bool updateStarted;
    bool failed;
    int32_t rowsTotal;
    bool shows;
  } cases[] = {
      {"Flashing", true, false, 16, true},
      {"BeforeTheJobCountsRows", true, false, 0, false},
      {"Failed", true, true, 16, false},
      {"NoUpdate", false, false, 16, false},
  };
  for (const auto &c : cases) {
    StateSnapshot state;
    state.updateStarted = c.updateStarted;
    if (c.failed) state.failure = NoApplication();
    state.rowsDone = 5;
    state.rowsTotal = c.rowsTotal;
    const PaintView view = DecideStatus(state);
    EXPECT_EQ(view.ShowsProgress(), c.shows) << c.name;
    // The counts pass through even when the bar is hidden, so a front end has to ask
    // ShowsProgress() and not infer it from the numbers. With a total of 0 the view still carries
    // 5 rows done.
    EXPECT_EQ(view.progress.rowsDone, 5) << c.name;
    EXPECT_EQ(view.progress.rowsTotal, c.rowsTotal) << c.name;
  }
}

// The last two decimal digits become the second and third parts, and whatever stands before them
// is the first. 123 gives 1.2.3, 0 still prints all three parts, and 65535 gives 655.3.5, so the
// first part may have more than one digit.
TEST(UpToDateLine, SplitsTheVersionIntoThreeDecimalDigits) {
  EXPECT_EQ(UpToDateLine(0), "Device with version 0.0.0 is up to date!");
  EXPECT_EQ(UpToDateLine(123), "Device with version 1.2.3 is up to date!");
  EXPECT_EQ(UpToDateLine(65535), "Device with version 655.3.5 is up to date!");
}

}  // namespace
}  // namespace tarnwick
