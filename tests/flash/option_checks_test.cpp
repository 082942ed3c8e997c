// The command line of tarnwick-flash takes its numbers and IDs strictly, and
// names the form and range it wants.

#include <tarnwick/flash/option_checks.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <tarnwick/flash/device_choice.h>

#include <gtest/gtest.h>

namespace tarnwick::flash {
namespace {

// Fewer than four digits are filled up from the left, so 19 gives 0x0019, and either case of the
// letters is taken.
TEST(OptionChecksTest, ParseUsbIds_TakesOneToFourHexDigitsEachAndNothingElse) {
  DeviceSelector selector;
  ParseUsbIds("7C2E:19", selector);
  EXPECT_EQ(selector.vendorId, 0x7C2E);
  EXPECT_EQ(selector.productId, 0x0019);
  // Signs, blanks and 0x are here because common number parsers let them through. The five digits
  // of 1001a would become 001a if cut to 16 bits, so they must be refused and not shortened.
  for (const std::string bad : {"7c2e:-0", " 7c2e:+1a", "7c2e:+1a", "7c2e: 1a", "7c2e:1a ",
                                "0x7c2e:1a", "7c2e:1001a", "7c2e", "7c2e:1a:1", ":1a", ""}) {
    DeviceSelector untouched;
    try {
      ParseUsbIds(bad, untouched);
      ADD_FAILURE() << "took \"" << bad << '"';
    } catch (const std::invalid_argument &error) {
      EXPECT_EQ(
          error.what(),
          "not a USB VID:PID (1 to 4 hexadecimal digits each, as in 7c2e:001a): \"" + bad + "\"");
    }
    // A refused text must leave both IDs unset, even when its first half, as in 7c2e alone, could
    // be read.
    EXPECT_FALSE(untouched.vendorId || untouched.productId) << bad;
  }
}

// Leading zeros do not make a number octal or bad, so 007 is taken. 99999999999 does not fit in 32
// bits and must be refused, not wrapped into the range.
TEST(OptionChecksTest, IntegerProblem_TakesDecimalDigitsInTheRangeOnly) {
  for (const char *good : {"0", "14", "007"}) EXPECT_EQ(IntegerProblem(good, 0, 14), "") << good;
  for (const std::string bad :
       {"15", "-1", "-0", "+3", " 3", "3 ", "0x0A", "1e1", "1.0", "true", "", "99999999999"}) {
    EXPECT_EQ(IntegerProblem(bad, 0, 14), "must be an integer from 0 to 14, not \"" + bad + "\"");
  }
  EXPECT_EQ(IntegerProblem("0", 1, kMaxTimeoutMs), "must be an integer from 1 to 60000, not \"0\"");
}

TEST(OptionChecksTest, AllFlagProblem_RefusesAValueForAll) {
  const std::string refused = "--all takes no value; give --all alone";
  // An equals sign with nothing after it is refused like any other value. After a lone -- the
  // arguments are file names, so --all=1.cyacd is accepted there.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"tarnwick-flash", "program", "--all", "a.cyacd"}, ""},
      {{"tarnwick-flash", "program", "--all=true", "a.cyacd"}, refused},
      {{"tarnwick-flash", "program", "a.cyacd", "--all="}, refused},
      {{"tarnwick-flash", "program", "--all", "--", "--all=1.cyacd"}, ""},
  };
  for (const auto &[arguments, problem] : cases) {
    EXPECT_EQ(AllFlagProblem(arguments), problem) << arguments.at(2);
  }
}

}  // namespace
}  // namespace tarnwick::flash
