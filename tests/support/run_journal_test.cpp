/*
 * Checks what a RunJournal keeps of a run: the traffic since the last open, and the status and
 * detail lines up to a bound. Each test feeds a fresh journal and looks at the JournalCopy it
 * hands out. The last one goes through the program-wide detail sink, which it must reset before it
 * ends.
 */
#include <tarnwick/support/run_journal.h>

#include <gtest/gtest.h>

namespace tarnwick::support {
namespace {

// Bytes are all alike because the tests look at the count alone.
TrafficRecord Write(size_t bytes) {
  return {"write", 0, std::vector<uint8_t>(bytes, 0x01), {}, 0, 0};
}

TEST(RunJournal, AnOpenStartsTheTrafficAfreshWithItsTimesFromTheOpen) {
  RunJournal journal;
  journal.AddTraffic({"open", 1.0, {}, "first", 1, 2});
  journal.AddTraffic(Write(8));
  journal.AddTraffic({"open", 5.0, {}, "second", 1, 2});
  TrafficRecord write = Write(4);
  // Kept as 7.5 - 5.0 = 2.5 ms after the second open, which itself moves to 0.
  write.timeMs = 7.5;
  journal.AddTraffic(write);
  const JournalCopy copy = journal.Copy();
  ASSERT_EQ(copy.traffic.size(), 2u);
  EXPECT_EQ(copy.traffic[0], (TrafficRecord{"open", 0, {}, "second", 1, 2}));
  EXPECT_EQ(copy.traffic[1].data.size(), 4u);
  EXPECT_EQ(copy.traffic[1].timeMs, 2.5);
  EXPECT_FALSE(copy.trafficCut);
}

TEST(RunJournal, KeepsTheStartOfTrafficPastTheBoundAndSaysItWasCut) {
  RunJournal journal;
  journal.AddTraffic({"open", 0, {}, "p", 1, 2});
  journal.AddTraffic(Write(RunJournal::kMaxTrafficBytes - 10));
  // One byte more than the 10 left, so this record is dropped whole and the cut begins here.
  journal.AddTraffic(Write(11));
  journal.AddTraffic(Write(1));  // would fit, but a recording with a hole cannot be replayed
  const JournalCopy copy = journal.Copy();
  EXPECT_EQ(copy.traffic.size(), 2u);
  EXPECT_TRUE(copy.trafficCut);
}

TEST(RunJournal, KeepsAtMostItsBoundOfLines) {
  RunJournal journal;
  for (size_t i = 0; i < RunJournal::kMaxLines + 5; ++i) {
    journal.AddStatusLine("line");
    journal.AddDetail("detail");
  }
  EXPECT_EQ(journal.Copy().statusLines.size(), RunJournal::kMaxLines);
  EXPECT_EQ(journal.Copy().details.size(), RunJournal::kMaxLines);
}

TEST(JournalDetails, KeepsEachDetailAndPassesItOn) {
  RunJournal journal;
  std::vector<std::string> passed;
  {
    const JournalDetails details(journal,
                                 [&](std::string_view line) { passed.emplace_back(line); });
    WriteDetail("USB HID Write Failure: gone");
  }
  WriteDetail("after");  // next is the sink again, alone
  // The sink put back refers to this test's local list, so it must go before the list does.
  SetDetailSink({});
  EXPECT_EQ(journal.Copy().details, std::vector<std::string>{"USB HID Write Failure: gone"});
  EXPECT_EQ(passed, (std::vector<std::string>{"USB HID Write Failure: gone", "after"}));
}

}  // namespace
}  // namespace tarnwick::support
