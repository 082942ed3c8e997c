// The one reader of JSON integers in range, at the edges of its range.

#include <tarnwick/support/json_fields.h>

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace tarnwick::support {
namespace {

std::string Repeated(const std::string &text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

TEST(JsonFields, IntegerKey_TakesWholeIntegersFromMinToMaxOnly) {
  const std::string refused = "\"k\" must be an integer from -5 to 300, not ";
  const std::pair<std::string, std::string> cases[] = {
      {"-5", ""},
      {"300", ""},
      {"-6", refused + "-6"},
      {"301", refused + "301"},
      {"100.0", refused + "100.0"},
      {"1e2", refused + "100.0"},
      {"9223372036854775808", refused + "9223372036854775808"},
      {"-9223372036854775808", refused + "-9223372036854775808"},
      {"18446744073709551617", refused + "1.8446744073709552e+19"},
      {"false", refused + "false"},
      {"[1]", refused + "an array"},
      {"\"" + Repeated("\u00e9", 30) + "\"", refused + "\"" + Repeated("\u00e9", 19) + "..."},
  };
  // A long string is cut after 40 bytes of its JSON, where a character ends.
  for (const auto &[value, problem] : cases) {
    const nlohmann::json object = ParseJsonObject(R"({"k": )" + value + "}");
    try {
      EXPECT_EQ(std::to_string(IntegerKey(object, "k", -5, 300)), value);
      EXPECT_EQ(problem, "") << value;
    } catch (const std::runtime_error &error) {
      EXPECT_EQ(error.what(), problem);
    }
  }
}

}  // namespace
}  // namespace tarnwick::support
