// Which folder may include which: the rules over the tree's own sources
// (TARNWICK_SOURCE_DIR), and the reader of includes over small made-up trees.
#include "include_rules.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tarnwick::tree {
namespace {

// Keeps only the text of each finding, in order, so that a test can compare whole vectors or print
// them.
std::vector<std::string> Texts(const std::vector<Finding> &findings) {
  std::vector<std::string> texts;
  for (const Finding &finding : findings) texts.push_back(finding.text);
  return texts;
}

// Puts a line break and two spaces before each line, so a list appended to a failure message
// starts below it; an empty list adds nothing.
std::string Lines(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) text += "\n  " + line;
  return text;
}

std::string Lines(const std::vector<Finding> &findings) { return Lines(Texts(findings)); }

// One made-up tree and the exact lines expected for it; empty loops mean that no folders may be
// reported.
struct LoopCase {
  const char *name;
  std::vector<SourceFile> files;
  std::vector<std::string> loops;
};

class FolderLoopsTest : public testing::TestWithParam<LoopCase> {};

// Runs the include reader and the loop search together and compares the whole vector, so a missing
// loop, an extra one or a changed word fails the case.
TEST_P(FolderLoopsTest, FolderLoops_TellsEachLoopWithTheIncludesThatMakeIt) {
  EXPECT_EQ(FolderLoops(FindIncludes(GetParam().files)), GetParam().loops);
}

// The cases without loops would gain one if an include were matched to the wrong file. In
// NextToTheIncluderFirst, b/y.h includes "z.h": taken as a/z.h it would lead from b/ to a/ and,
// with a/x.cpp including b/y.h, close a loop; b/z.h beside it keeps the tree one-way. The lambda
// makes each name part of a test's name, so names must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Trees, FolderLoopsTest,
    testing::Values(
        LoopCase{"TwoFolders",
                 {{"a/x.cpp", "#include \"b/y.h\"\n"},
                  {"b/y.h", "#pragma once\n#include <a/z.h>\n"},
                  {"a/z.h", ""}},
                 {"a/, b/ include each other; the shortest loop: a/ -> b/ -> a/: a/x.cpp:1 "
                  "includes \"b/y.h\" (b/y.h); b/y.h:2 includes <a/z.h> (a/z.h)"}},
        // One set of folders, told once, by its shortest loop: a/ -> c/ -> a/, not
        // a/ -> b/ -> c/ -> a/; d/ includes a/ but a/ does not include d/.
        LoopCase{"ShortestLoopOfTheSetToldOnce",
                 {{"a/x.cpp", "#include <b/y.h>\n#include <c/v.h>\n"},
                  {"b/y.h", "#include <c/z.h>\n"},
                  {"c/z.h", "  #  include \"a/w.h\"\n"},
                  {"c/v.h", ""},
                  {"a/w.h", ""},
                  {"d/u.cpp", "#include <a/w.h>\n"}},
                 {"a/, b/, c/ include each other; the shortest loop: a/ -> c/ -> a/: a/x.cpp:2 "
                  "includes <c/v.h> (c/v.h); c/z.h:1 includes \"a/w.h\" (a/w.h)"}},
        LoopCase{"OneWayOnly",
                 {{"a/x.cpp", "#include <b/y.h>\n#include <vector>\n"}, {"b/y.h", ""}},
                 {}},
        // Two headers of one name: the includer's own folder holds the one it means.
        LoopCase{"OwnFolderFirst",
                 {{"a/src/x.cpp", "#include \"trace.h\"\n"},
                  {"a/include/trace.h", ""},
                  {"b/src/trace.h", "#include <a/include/trace.h>\n"}},
                 {}},
        LoopCase{"NextToTheIncluderFirst",
                 {{"a/x.cpp", "#include \"../b/y.h\"\n"},
                  {"b/y.h", "#include \"z.h\"\n"},
                  {"b/z.h", ""},
                  {"a/z.h", ""}},
                 {}},
        // "dir/y.h" names a folder dir/, not a/subdir/, whose name only ends the same.
        LoopCase{"WholeFolderNamesOnly",
                 {{"a/x.cpp", "#include <b/y.h>\n"},
                  {"b/y.h", ""},
                  {"b/w.cpp", "#include \"dir/y.h\"\n"},
                  {"a/subdir/y.h", ""}},
                 {}}),
    [](const testing::TestParamInfo<LoopCase> &param) { return std::string(param.param.name); });

TEST(IncludeRules, IncludesInto_NamesTheFileTheLineAndWhatTheIncludeReaches) {
  const std::vector<SourceFile> files = {
      {"platform/linux/a.cpp",
       "#include <tarnwick/platform/b.h>\n#include <tarnwick/support/r.h>\n"},
      {"platform/linux/tarnwick/platform/b.h", ""},
      {"support/include/tarnwick/support/r.h", ""},
      {"doctor/c.cpp", "#include <tarnwick/support/r.h>\n"}};
  EXPECT_EQ(Texts(IncludesInto(FindIncludes(files), "platform", {"doctor", "support"})),
            (std::vector<std::string>{"platform/linux/a.cpp:2 includes <tarnwick/support/r.h> "
                                      "(support/include/tarnwick/support/r.h)"}));
}

// One source file and the key of the single finding it must give.
struct ReachCase {
  const char *name;
  SourceFile file;
  std::string key;  // empty: nothing found
};

class SystemReachesTest : public testing::TestWithParam<ReachCase> {};

TEST_P(SystemReachesTest, SystemReaches_FindsSystemHeadersAndSysfsInCodeOnly) {
  // Every case also has a windows.h of the tree's own. It turns the "windows.h" written beside it
  // into a tree file, while <Windows.h> in cli/ must still count as the system's.
  const std::vector<SourceFile> files = {GetParam().file, {"flash/own/windows.h", ""}};
  const std::vector<Finding> found = SystemReaches(files, FindIncludes(files), {"flash", "cli"},
                                                   {"libusb.h", "windows.h", "setupapi.h"});
  if (GetParam().key.empty()) {
    EXPECT_TRUE(found.empty()) << Lines(found);
  } else {
    // Stops the test here unless there is exactly one finding, since found[0] below would not
    // exist in an empty vector.
    ASSERT_EQ(found.size(), 1u) << Lines(found);
    EXPECT_EQ(found[0].file, GetParam().file.path);
    // Each case that expects a finding places it on its second line, also after a block comment
    // that spans the line break; a new case must do the same.
    EXPECT_EQ(found[0].line, 2);
    EXPECT_EQ(found[0].key, GetParam().key);
  }
}

// The literals test where a string begins and ends. In SysfsInsideARawString the string runs to
// )x", so the quotes around /sys are part of its text; read as a plain string it would end after
// a, and "/sys" would look like a literal of its own. In SysfsAfterACharacterLiteral the quote
// inside '"' must not open a string. "/system/sys/" starts with the same four characters as "/sys"
// but names another folder.
INSTANTIATE_TEST_SUITE_P(
    Files, SystemReachesTest,
    testing::Values(
        ReachCase{"LibusbInItsFolder",
                  {"flash/a.cpp", "\n#include <libusb-1.0/libusb.h>\n"},
                  "<libusb-1.0/libusb.h>"},
        ReachCase{"WindowsInAnyCase", {"cli/a.cpp", "\n#include <Windows.h>\n"}, "<Windows.h>"},
        ReachCase{"SetupApi", {"cli/a.cpp", "\n#include <setupapi.h>\n"}, "<setupapi.h>"},
        ReachCase{"SysfsRoot", {"flash/a.h", "\nstd::string root = \"/sys\";\n"}, "/sys"},
        ReachCase{"SysfsPath",
                  {"cli/a.cpp", "/* a\n */ const char *p = \"/sys/class/hidraw\";\n"},
                  "/sys/class/hidraw"},
        ReachCase{"SysfsAfterACharacterLiteral",
                  {"flash/a.cpp", "char q = '\"';\nauto p = \"/sys/bus/usb\";\n"},
                  "/sys/bus/usb"},
        ReachCase{
            "SysfsInALineComment", {"flash/a.cpp", "\n// as /sys/devices/... names it\n"}, ""},
        ReachCase{"SysfsInABlockComment", {"flash/a.cpp", "/*\n \"/sys/devices\" */\n"}, ""},
        ReachCase{"SysfsInsideARawString",
                  {"flash/a.cpp", "auto j = R\"x(a\")\"/sys\"(b)x\";\nint x;\n"},
                  ""},
        ReachCase{"NotSysfs", {"flash/a.cpp", "\nauto p = \"/system/sys/\";\n"}, ""},
        ReachCase{"TheTreesOwnHeader", {"flash/own/a.cpp", "\n#include \"windows.h\"\n"}, ""},
        ReachCase{"OutsideTheFolders", {"platform/a.cpp", "\n#include <libusb.h>\n"}, ""}),
    [](const testing::TestParamInfo<ReachCase> &param) { return std::string(param.param.name); });

class TheTree : public testing::Test {
 protected:
  // Runs once before the first test of the suite, so the tree is read a single time; the includes
  // are found in the files just read.
  static void SetUpTestSuite() {
    files_ = ReadSources(TARNWICK_SOURCE_DIR);
    includes_ = FindIncludes(files_);
  }

  void SetUp() override {
    // A wrong root would pass every rule: the library's header and its includers must be there.
    size_t reachingTheHeader = 0;
    for (const Include &include : includes_) {
      for (const std::string &target : include.targets) {
        reachingTheHeader += target == "bootloader/include/tarnwick/cybtldr.h" ? 1 : 0;
      }
    }
    // A fatal failure in SetUp keeps the test's body from running, so no rule is judged on an
    // empty or wrong tree. The message joins string literals, so TARNWICK_SOURCE_DIR must be one.
    ASSERT_GT(reachingTheHeader, 0u)
        << "no include of the library's header in " TARNWICK_SOURCE_DIR;
  }

  // Static because each test gets a new fixture object; the tests share these and only read them.
  inline static std::vector<SourceFile> files_;
  inline static std::vector<Include> includes_;
};

TEST_F(TheTree, HasNoIncludeLoopBetweenTopLevelFolders) {
  const std::vector<std::string> loops = FolderLoops(includes_);
  EXPECT_TRUE(loops.empty()) << "folders that include each other:" << Lines(loops);
}

// Covers just the folders listed here: a new program's folder has to be added to the list to be
// kept out of platform/.
TEST_F(TheTree, PlatformIncludesNoProgramAndNothingBuiltOnIt) {
  const std::vector<Finding> found =
      IncludesInto(includes_, "platform", {"cli", "flash", "window", "doctor", "support", "sim"});
  EXPECT_TRUE(found.empty()) << "platform/ is what the programs are built on; it includes none of "
                                "them, nor the simulated device:"
                             << Lines(found);
}

// Catches a single include from support/ into sim/, which the loop rule lets pass as long as
// nothing leads back.
TEST_F(TheTree, SupportIncludesNothingOfTheSimulator) {
  const std::vector<Finding> found = IncludesInto(includes_, "support", {"sim"});
  EXPECT_TRUE(found.empty()) << "support/ serves the system's runs as well; it includes nothing "
                                "of sim/:"
                             << Lines(found);
}

// Needs the sources as well as the includes, because sysfs paths are looked for in string
// literals.
TEST_F(TheTree, FlashAndConsoleReachNoUsbSystemHeaderAndNoSysfs) {
  const std::vector<Finding> found =
      SystemReaches(files_, includes_, {"flash", "cli"}, {"libusb.h", "windows.h", "setupapi.h"});
  EXPECT_TRUE(found.empty()) << "USB system headers, Windows headers and sysfs belong in platform/:"
                             << Lines(found);
}

}  // namespace
}  // namespace tarnwick::tree
