// Recordings are read strictly: each value with its type and range, each
// problem named with its line, and only from a regular file.

#include <tarnwick/flash/traffic_log.h>

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "temp_file.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tarnwick::flash {
namespace {

// Gives back the parser's message so that a table row can compare it as text. A parse that
// succeeds gives "", which matches no expected message, so a bad value let through fails its row.
// An exception not derived from std::runtime_error escapes and fails the test.
std::string Problem(const std::string &text) {
  try {
    ParseTrafficLog(text, "rec.jsonl");
  } catch (const std::runtime_error &error) {
    return error.what();
  }
  return "";
}

// An open line with one key's value replaced; an empty value drops the key.
std::string OpenLine(const std::string &key, const std::string &value) {
  // The values are raw JSON text, so a string brings its own quotes: "\"open\"" is a string, "26"
  // a number.
  const std::pair<std::string, std::string> keys[] = {{"n", "0"},
                                                      {"t_ms", "0.25"},
                                                      {"dir", "\"open\""},
                                                      {"path", "\"sim:0\""},
                                                      {"vendor_id", "31790"},
                                                      {"product_id", "26"}};
  std::string line;
  for (const auto &[name, standard] : keys) {
    // A key that matches no name, such as "", leaves the standard line unchanged; it adds nothing.
    const std::string &given = name == key ? value : standard;
    // The separator depends on what is already in the line, not on the position in the table.
    // Dropping "n" therefore still gives a line that starts with {"t_ms": and has no stray comma.
    if (!given.empty()) line += (line.empty() ? "{\"" : ",\"") + name + "\":" + given;
  }
  return line + "}";
}

TEST(TrafficLogTest, ParseTrafficLog_ReadsWhatTheRecordingWrote) {
  // The three records are parted by a blank line and by a CRLF, and the last has no line end. None
  // of this may add, drop or alter a record.
  const std::vector<TrafficRecord> records = ParseTrafficLog(
      OpenLine("", "") + "\n\n" + R"({"n":1,"t_ms":1.5,"dir":"write","data":"0001ff"})" + "\r\n" +
          R"({"n":2,"t_ms":2,"dir":"read","data":""})",
      "rec.jsonl");
  // The decimal ids of OpenLine reappear here in hexadecimal: 31790 is 0x7C2E and 26 is 0x001A.
  // Keys that a direction does not carry keep empty or zero values.
  const std::vector<TrafficRecord> expected{{"open", 0.25, {}, "sim:0", 0x7C2E, 0x001A},
                                            {"write", 1.5, {0x00, 0x01, 0xFF}, "", 0, 0},
                                            {"read", 2, {}, "", 0, 0}};
  EXPECT_EQ(records, expected);
  std::string again;
  // TrafficLine gets the index as the record's number, counted from 0 as in the input. Parsing its
  // output must give the same records, so writer and parser are held to one format.
  for (size_t i = 0; i < records.size(); ++i) again += TrafficLine(records[i], i) + "\n";
  EXPECT_EQ(ParseTrafficLog(again, "again.jsonl"), expected);
}

TEST(TrafficLogTest, ParseTrafficLog_NamesTheLineKeyAndRangeOfABadValue) {
  // The text after "not " repeats the value as it was written: 26.0 is refused and quoted as 26.0,
  // not as 26.
  const std::string ids = " must be an integer from 0 to 65535, not ";
  const std::string hex = "\"data\" must be a string of hexadecimal digits, two a byte, not ";
  // Several values would pass if they were converted before the check: 97326 is 65536 + 31790 and
  // would wrap to the standard vendor id, 26.9 would be cut to 26, and 18446744073709551615 would
  // become -1 in a signed 64-bit integer. The sample object is 26 characters long, so a NUL
  // straight after it is at column 27, and a brace after a space at column 28. That NUL is built
  // with std::string(1, '\0') because one inside a literal would end the text there.
  const std::pair<std::string, std::string> cases[] = {
      {OpenLine("vendor_id", "97326"), "\"vendor_id\"" + ids + "97326"},
      {OpenLine("vendor_id", "26.9"), "\"vendor_id\"" + ids + "26.9"},
      {OpenLine("vendor_id", "26.0"), "\"vendor_id\"" + ids + "26.0"},
      {OpenLine("vendor_id", "true"), "\"vendor_id\"" + ids + "true"},
      {OpenLine("vendor_id", "\"7c2e\""), "\"vendor_id\"" + ids + "\"7c2e\""},
      {OpenLine("vendor_id", "null"), "\"vendor_id\"" + ids + "null"},
      {OpenLine("vendor_id", "18446744073709551615"),
       "\"vendor_id\"" + ids + "18446744073709551615"},
      {OpenLine("product_id", "-1"), "\"product_id\"" + ids + "-1"},
      {OpenLine("product_id", ""),
       "\"product_id\" is missing: it must be an integer from 0 to 65535"},
      {OpenLine("path", "3"), "\"path\" must be a string, not 3"},
      {OpenLine("t_ms", "-1"), "\"t_ms\" must be a number of 0 or more, not -1"},
      {OpenLine("t_ms", "\"0.4\""), "\"t_ms\" must be a number of 0 or more, not \"0.4\""},
      {OpenLine("n", "1.5"), "\"n\" must be an integer from 0 to 9223372036854775807, not 1.5"},
      {R"({"dir":"erase"})", R"("dir" must be "open", "write", "read" or "wait", not "erase")"},
      {R"({"dir":["read"]})", R"("dir" must be "open", "write", "read" or "wait", not an array)"},
      {R"({"dir":"write","data":"00","error":3})", R"("error" must be a string, not 3)"},
      {R"({"dir":"wait","outcome":"gone"})",
       R"("outcome" must be "back" or "timeout", not "gone")"},
      {R"({"dir":"wait","outcome":"back","version":65536})", "\"version\"" + ids + "65536"},
      {R"({"dir":"read","data":12})", hex + "12"},
      {R"({"dir":"read","data":"0g"})", hex + "\"0g\" (not hexadecimal: 0g)"},
      {"[1, 2]", "expected a JSON object, not an array"},
      {R"({"dir":"read","data":"00"})" + std::string(1, '\0') + "{}",
       "not JSON: a NUL byte at line 1, column 27"},
      {R"({"dir":"read","data":"00"} {})",
       "not JSON: parse error at line 1, column 28: syntax error while parsing value - "
       "unexpected '{'; expected end of input"},
  };
  for (const auto &[line, message] : cases) {
    EXPECT_EQ(Problem(R"({"dir":"read","data":"00"})"
                      "\n\n" +
                      line + "\n"),
              "rec.jsonl line 3: " + message);
  }
  // Just the start is compared, since what follows is the JSON library's wording for an object
  // that is cut short.
  EXPECT_TRUE(Problem("{\n").starts_with("rec.jsonl line 1: not JSON: parse error"))
      << Problem("{");
}

TEST(TrafficLogTest, ReadTrafficLog_RefusesWhatIsNotARegularFileBeforeOpeningIt) {
  testing::TempFolder folder;
  const std::string lead = "the recording " + folder.path().string();
  // A vector rather than an array, because the POSIX block below appends two more rows.
  std::vector<std::pair<std::string, std::string>> cases{
      {folder.path().string(), lead + " is a folder, not a regular file; give a file that "
                                      "--record wrote"}};
#ifndef _WIN32
  // Opening it for reading would wait for a writer that never comes.
  const std::string fifo = (folder.path() / "fifo").string();
  // An assertion, since without the pipe the next row would test a path that does not exist.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  cases.push_back({fifo, lead + "/fifo is a named pipe, not a regular file; give a file that "
                                "--record wrote"});
  // Reading a null device ends at once, just as an empty file does, so the kind of file has to be
  // checked to tell them apart.
  cases.push_back({"/dev/null",
                   "the recording /dev/null is a device, not a regular file; give "
                   "a file that --record wrote"});
#endif
  for (const auto &[path, message] : cases) {
    try {
      ReadTrafficLog(path);
      // Without this a call that returned normally would pass unnoticed. It records the failure
      // and lets the remaining paths run.
      ADD_FAILURE() << "read " << path;
    } catch (const std::runtime_error &error) {
      EXPECT_EQ(error.what(), message);
    }
  }
}

}  // namespace
}  // namespace tarnwick::flash
