#include <tarnwick/updater/trace.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick {
namespace {

TEST(TraceRecord, IsOneLineWhateverTheDetailHolds) {
  EXPECT_EQ(TraceRecord("status", "Updating device..."), "status: Updating device...\n");
  EXPECT_EQ(TraceRecord("status", ""), "status: \n");
  EXPECT_EQ(TraceRecord("text", "Device update available\nClick OK to start updating"),
            "text: Device update available\\nClick OK to start updating\n");
}

class StatusLineTraceTest : public testing::Test {
 protected:
  std::vector<std::string> records;
  StatusLineTrace status{Trace([this](std::string_view r) { records.emplace_back(r); })};
};

TEST_F(StatusLineTraceTest, WritesTheFirstPaintEvenEmptyThenOnlyChanges) {
  for (const char *line : {"", "", "Updating device...", "Updating device...", ""}) {
    status.Painted(line);
  }
  EXPECT_EQ(records, (std::vector<std::string>{"status: \n", "status: Updating device...\n",
                                               "status: \n"}));
}

}  // namespace
}  // namespace tarnwick
