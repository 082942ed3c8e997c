/*
 * Writes support reports from one small made-up run and reads them back. A report is lines of
 * JSON: an index first, then the status lines, details and recorded traffic. The tests check that
 * the index counts these rightly, that ParseTrafficLog takes just the recording out of a whole
 * report, and that the home folder is shortened to a tilde.
 */
#include <tarnwick/support/support_report.h>

#include <cstdio>
#include <sstream>

#include <gtest/gtest.h>

namespace tarnwick::support {
namespace {

// Two status lines, one detail and three traffic records; the counts in the tests below follow
// from these.
ReportContents Contents() {
  ReportContents c{"tarnwick-console", "0.2.0", "Linux 6.1 x86_64", nullptr, {}, {}, {}};
  c.journal.statusLines = {"Updating device...", "Firmware update failed: ..."};
  c.journal.details = {"Firmware update failed: array 0 row 4: device status 0x0A"};
  c.journal.traffic = {{"open", 0, {}, "/dev/hidraw3", 0x7C2E, 0x001A},
                       {"write", 0.5, {0x01, 0x38}, {}, 0, 0},
                       {"read", 0.9, {0x01, 0x00}, {}, 0, 0}};
  return c;
}

TEST(SupportReport, IndexSaysWhatFollowsAndHowToReplayIt) {
  std::ostringstream out;
  WriteReport(out, Contents());
  const std::string text = out.str();
  const nlohmann::json index = nlohmann::json::parse(text.substr(0, text.find('\n')));
  EXPECT_EQ(index["event"], "report");
  EXPECT_EQ(index["schema"], 1);
  EXPECT_EQ(index["replay"], "tarnwick-flash --replay THIS-FILE program Lorvo.cyacd");
  ASSERT_EQ(index["contains"].size(), 4u);
  EXPECT_EQ(index["contains"][0]["lines"], 0);  // no doctor here
  EXPECT_EQ(index["contains"][1]["lines"], 2);
  EXPECT_EQ(index["contains"][3]["lines"], 3);
  // One index line, 2 status lines, 1 detail and 3 records make 7 line breaks, so each line, the
  // last included, ends in one.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 2 + 1 + 3);
}

TEST(SupportReport, ReadsBackAsItsRecordingOnly) {
  std::ostringstream out;
  WriteReport(out, Contents());
  std::vector<TrafficRecord> records = ParseTrafficLog(out.str(), "report");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].path, "/dev/hidraw3");
  EXPECT_EQ(records[2].data, (std::vector<uint8_t>{0x01, 0x00}));
}

TEST(SupportReport, ARecordingWithOtherLinesIsStillRefused) {
  // Only a report's index lets lines with "event" through.
  EXPECT_THROW(ParseTrafficLog("{\"event\":\"status\",\"line\":\"x\"}\n", "rec"),
               std::runtime_error);
}

TEST(SupportReport, ShowsTheHomeFolderAsTildeButKeepsTheProgramsFolder) {
  ReportContents c = Contents();
  c.home = "/home/ann";
  // Lies inside the home folder on purpose: its paths must stay whole although they begin with the
  // home path.
  c.programFolder = "/home/ann/tarnwick/";
  c.journal.statusLines = {"cannot read /home/ann/dev.json"};
  c.journal.details = {"/home/ann/tarnwick/Lorvo.cyacd line 3: bad; see /home/ann"};
  std::ostringstream out;
  WriteReport(out, c);
  EXPECT_NE(out.str().find("cannot read ~/dev.json"), std::string::npos) << out.str();
  // One line holds both cases. The quote after the tilde is the end of the JSON string, so a bare
  // home path with no slash after it is shortened too.
  EXPECT_NE(out.str().find("/home/ann/tarnwick/Lorvo.cyacd line 3: bad; see ~\""),
            std::string::npos)
      << out.str();
}

TEST(SupportReport, SaveReplacesTheFileWhole) {
  const std::string path = ::testing::TempDir() + "/report-save-test.jsonl";
  EXPECT_EQ(SaveReport(path, Contents()), "");
  EXPECT_EQ(ReadTrafficLog(path).size(), 3u);
  // A folder that does not exist gives a message back, not an exception.
  EXPECT_NE(SaveReport(::testing::TempDir() + "/no/such/folder/r.jsonl", Contents()), "");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tarnwick::support
