// The shared state's transitions: each leaves its fields together, so a
// snapshot holds all of a transition or none of it.

#include <cstdint>
#include <functional>
#include <ostream>

#include <tarnwick/updater/shared_state.h>

#include <gtest/gtest.h>

namespace tarnwick {

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it stays in the
// namespace of StateSnapshot, outside the unnamed one below. The failure prints as its kind alone,
// so two failures that differ only in another field look the same in the output.
void PrintTo(const StateSnapshot &s, std::ostream *out) {
  *out << "{deviceState " << s.deviceState << ", version " << s.deviceVersion << ", productId "
       << s.deviceProductId << ", updateStarted " << s.updateStarted << ", failure kind "
       << static_cast<int>(s.failure.kind) << ", monitorStatus " << s.monitorStatus
       << ", restartSent " << s.restartSent << ", restartsAwaited " << s.restartsAwaited
       << ", stopRequested " << s.stopRequested << ", rows " << s.rowsDone << "/" << s.rowsTotal
       << "}";
}

namespace {

struct TransitionCase {
  const char *name;
  std::function<void(SharedState &)> transitions;
  // The whole snapshot is compared, and fields a row leaves out keep their defaults, so a row also
  // checks that its transitions changed nothing else.
  StateSnapshot expected;
};

TEST(SharedStateTest, TransitionsLeaveTheirFieldsTogether) {
  const TransitionCase cases[] = {
      {"FoundComesWithItsVersionAndProductId",
       [](SharedState &s) { s.DeviceFound(0x0302, 0xF13A); },
       {.deviceState = 0, .deviceVersion = 0x0302, .deviceProductId = 0xF13A}},
      {"FailureBeginsTheUpdate",
       [](SharedState &s) { s.Failed(FailureAt(FailureKind::Device, FailureStep::Run)); },
       {.updateStarted = true, .failure = FailureAt(FailureKind::Device, FailureStep::Run)}},
      {"StopSurvivesLaterSearchResults",
       [](SharedState &s) {
         // The stop comes first, so its flag has to outlive three results, while monitorStatus
         // still follows the last of them, -5.
         s.RequestStop();
         s.SearchResult(-1);
         s.SearchResult(0);
         s.SearchResult(-5);
       },
       {.monitorStatus = -5, .stopRequested = true}},
      {"RestartHasTheNextPassSearchAgain",
       [](SharedState &s) {
         s.SearchResult(0);
         s.RestartSent();
       },
       {.monitorStatus = -1, .restartSent = true}},
      // A bootloader opened before the restart (another device's) answers none.
      {"EachOpenedBootloaderAnswersOneRestart",
       [](SharedState &s) {
         // This opening finds no restart awaited and leaves the count at 0. The two awaited
         // restarts raise it to 2 and the last opening takes it to 1; had this one counted too,
         // the end would be 0.
         s.BootloaderOpened();
         s.RestartAwaited();
         s.RestartSent();
         s.RestartAwaited();
         s.RestartSent();
         s.BootloaderOpened();
       },
       {.updateStarted = true, .monitorStatus = -1, .restartSent = true, .restartsAwaited = 1}},
      {"EachJobCountsItsRowsFromNone",
       [](SharedState &s) {
         s.JobStarted(16);
         for (int i = 0; i < 3; ++i) s.RowWritten();
         // A new job sets the done count back to 0 as well as the total; if it kept the old rows,
         // the end would be 4 of 8.
         s.JobStarted(8);
         s.RowWritten();
       },
       {.rowsDone = 1, .rowsTotal = 8}},
  };
  for (const TransitionCase &c : cases) {
    SharedState state;
    c.transitions(state);
    EXPECT_EQ(state.Snapshot(), c.expected) << c.name;
  }
}

TEST(SharedStateTest, MonitorSearchesUntilADeviceIsOpenOrTheStopIsRequested) {
  SharedState state;
  EXPECT_TRUE(state.Snapshot().Searching());
  state.SearchResult(0);
  EXPECT_FALSE(state.Snapshot().Searching());
  state.RestartSent();
  EXPECT_TRUE(state.Snapshot().Searching());
  // The stop outweighs the result that follows: -1 alone would mean another search.
  state.RequestStop();
  state.SearchResult(-1);
  EXPECT_FALSE(state.Snapshot().Searching());
}

TEST(SharedStateTest, RefusedTellsWhetherTheReasonChanged) {
  using enum SearchRefusal;
  const struct {
    SearchRefusal reason;
    bool changed;
  } steps[] = {{None, false}, {NoPermission, true}, {NoPermission, false},
               {InUse, true}, {None, true},         {None, false}};
  SharedState state;
  // One state runs through all the steps, because each answer depends on the reason the step
  // before stored. The first None equals what a fresh state holds, so it reports no change.
  for (const auto &step : steps) {
    EXPECT_EQ(state.Refused(step.reason), step.changed) << static_cast<int>(step.reason);
    EXPECT_EQ(state.Snapshot().searchRefusal, step.reason);
  }
}

}  // namespace
}  // namespace tarnwick
