/*
 * Checks the text records that describe what the user sees. TraceRecord formats one, and the
 * status and progress traces decide whether a new value is worth a record. The sinks here collect
 * the records in a vector.
 */
#include <tarnwick/updater/trace.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick {
namespace {

// A line break in the detail becomes a backslash and an "n", so a reader can split the trace at
// line breaks.
TEST(TraceRecord, IsOneLineWhateverTheDetailHolds) {
  EXPECT_EQ(TraceRecord("status", "Updating device..."), "status: Updating device...\n");
  EXPECT_EQ(TraceRecord("status", ""), "status: \n");
  EXPECT_EQ(TraceRecord("text", "Device update available\nClick OK to start updating"),
            "text: Device update available\\nClick OK to start updating\n");
}

class StatusLineTraceTest : public testing::Test {
 protected:
  // Declared before the trace that writes into it, so it is built first and destroyed last.
  std::vector<std::string> records;
  StatusLineTrace status{Trace([this](std::string_view r) { records.emplace_back(r); })};
};

TEST_F(StatusLineTraceTest, WritesTheFirstPaintEvenEmptyThenOnlyChanges) {
  for (const char *line : {"", "", "Updating device...", "Updating device...", ""}) {
    status.Painted(line);
  }
  EXPECT_EQ(records,
            (std::vector<std::string>{"status: \n", "status: Updating device...\n", "status: \n"}));
}

// Done and total are compared as a pair: the repeated 0/2 and 1/2 are dropped, while 0/3 is
// written although the count went back.
TEST(ProgressTrace, WritesEachNewValueOnce) {
  std::vector<std::string> records;
  ProgressTrace progress{Trace([&records](std::string_view r) { records.emplace_back(r); })};
  for (int32_t done : {0, 0, 1, 1, 2}) progress.Shown(done, 2);
  progress.Shown(0, 3);  // the next job's file
  EXPECT_EQ(records, (std::vector<std::string>{"progress: 0/2\n", "progress: 1/2\n",
                                               "progress: 2/2\n", "progress: 0/3\n"}));
}

}  // namespace
}  // namespace tarnwick
