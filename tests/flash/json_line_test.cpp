// JSON output never fails on a name that is not UTF-8: its bad bytes are escaped as \xHH.

#include <tarnwick/flash/json_line.h>

#include <sstream>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include <tarnwick/flash/all_devices.h>
#include <tarnwick/flash/command.h>
#include <tarnwick/flash/device_list.h>
#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/flash/reporter.h>
#include <tarnwick/flash/traffic_log.h>

#include "flash_fixture.h"

namespace tarnwick::flash {
namespace {

// One input with its expected escaped form. The name becomes part of the test's name, so it may
// hold only letters, digits and underscores.
struct EscapeCase {
  const char *name;
  std::string bytes;
  std::string text;  // what the JSON string holds
};
// GoogleTest finds this through the argument's namespace and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const EscapeCase &c, std::ostream *out) { *out << c.name; }

class EscapeInvalidUtf8Test : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeInvalidUtf8Test, EscapesOnlyTheBytesThatAreNotUtf8) {
  EXPECT_EQ(EscapeInvalidUtf8(GetParam().bytes), GetParam().text);
  // The same bytes serve as key and as value, so both sides have to be escaped. The parser throws
  // on invalid UTF-8, so a byte left as it was fails here too.
  const std::string line = JsonLine({{GetParam().bytes, GetParam().bytes}});
  EXPECT_EQ(nlohmann::json::parse(line)[GetParam().text], GetParam().text) << line;
}

// Each byte of a bad sequence is escaped by itself, and reading resumes right after it: E2 82
// followed by x keeps the x. Overlong forms, surrogates and values above U+10FFFF count as bad
// although they have the shape of UTF-8. A backslash already in the name is not doubled, so the
// escaped text cannot be turned back into the bytes with certainty.
INSTANTIATE_TEST_SUITE_P(
    Bytes, EscapeInvalidUtf8Test,
    ::testing::Values(EscapeCase{"Empty", "", ""},
                      EscapeCase{"Ascii", "Lorvo_1.cyacd", "Lorvo_1.cyacd"},
                      EscapeCase{"BackslashStays", "a\\x41", "a\\x41"},
                      EscapeCase{"TwoThreeAndFourBytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                                 "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
                      EscapeCase{"HighestCodePoint", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
                      EscapeCase{"Latin1", "caf\xE9.cyacd", "caf\\xe9.cyacd"},
                      EscapeCase{"LoneContinuation", "\x80z", "\\x80z"},
                      EscapeCase{"CutAtTheEnd", "a\xE2\x82", "a\\xe2\\x82"},
                      EscapeCase{"CutBeforeAscii", "\xE2\x82x", "\\xe2\\x82x"},
                      EscapeCase{"OverlongSlash", "\xC0\xAF", "\\xc0\\xaf"},
                      EscapeCase{"OverlongThreeBytes", "\xE0\x80\xAF", "\\xe0\\x80\\xaf"},
                      EscapeCase{"Surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
                      EscapeCase{"BeyondU10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
                      EscapeCase{"NeverUsed", "\xFE\xFF", "\\xfe\\xff"}),
    [](const auto &param) { return param.param.name; });

// Every writer of --json and of the recordings, given a file name and a path
// that are not UTF-8: each line is JSON and shows them escaped.
TEST(JsonLineTest, EveryJsonWriterEscapesANameThatIsNotUtf8) {
  const std::string name = "/tmp/caf\xE9.cyacd";
  const std::string shown = "/tmp/caf\\xe9.cyacd";
  std::ostringstream out;
  JsonReporter reporter(out);
  reporter.Start({"program", name, name, 3, name});
  reporter.Note(name);
  reporter.Finish({"program", 2, std::nullopt, "", name + " line 1: bad", std::nullopt});
  PrintDeviceListJson(out, {{0x7C2E, 0x0019, name, 0x0303}}, {{name, 0x7C2E, 0x001A, name}});
  PrintSummaryJson(out, {{{name, 0x7C2E, 0x001A, name}, 0}});
  // TrafficLine returns its text without a line break, so one is added to keep the next writer's
  // output on its own line.
  out << TrafficLine({"open", 0, {}, name, 0x7C2E, 0x001A}, 0) << '\n';
  Command info;
  info.json = true;
  info.request.file = name;  // missing: the problem names it too
  testing_support::YieldingSleeper sleeper;
  std::ostringstream err;
  EXPECT_EQ(RunCommand(info, sleeper, out, err, nullptr), kExitBadFile);

  const std::vector<nlohmann::json> lines = JsonLines(out.str());
  ASSERT_EQ(lines.size(), 8u) << out.str();
  for (const nlohmann::json &line : lines) {
    // Dumping escapes the backslash once more, so the search is for two of them; the parsed values
    // below hold just one.
    EXPECT_NE(line.dump().find("caf\\\\xe9"), std::string::npos) << line.dump();
  }
  EXPECT_EQ(lines[0]["file"], shown);
  EXPECT_EQ(lines[6]["path"], shown);
  EXPECT_EQ(lines[7]["file"], shown);
}

}  // namespace
}  // namespace tarnwick::flash
