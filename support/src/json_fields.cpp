#include <tarnwick/support/json_fields.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include <tarnwick/support/hex_text.h>

namespace tarnwick::support {
namespace {

using nlohmann::json;

// Long enough to recognise the value; a long string or a container is not
// repeated whole in a message (nor a deeply nested one walked to print it).
constexpr size_t kShownLength = 40;

std::string Shown(const json &value) {
  if (value.is_array()) return "an array";
  if (value.is_object()) return "an object";
  std::string text = value.dump();
  if (text.size() <= kShownLength) return text;
  size_t cut = kShownLength;
  // Not in the middle of a character: the message may be printed as UTF-8.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "...";
}

std::string Quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

[[noreturn]] void Refuse(std::string_view key, const std::string &wanted, const json *value) {
  if (value == nullptr) {
    throw std::runtime_error(Quoted(key) + " is missing: it must be " + wanted);
  }
  throw std::runtime_error(Quoted(key) + " must be " + wanted + ", not " + Shown(*value));
}

const json *Find(const json &object, std::string_view key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// The key's value when it has the type; refuses it otherwise.
const json &Typed(const json &object, std::string_view key, bool (json::*is)() const noexcept,
                  const std::string &wanted) {
  const json *value = Find(object, key);
  if (value == nullptr || !(value->*is)()) Refuse(key, wanted, value);
  return *value;
}

}  // namespace

json ParseJsonObject(std::string_view text) {
  // The parser takes a NUL for the end of the text and would accept whatever follows it.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
    const std::string_view before = text.substr(0, nul);
    const size_t lineStart = before.rfind('\n');
    const size_t column = lineStart == std::string_view::npos ? nul + 1 : nul - lineStart;
    throw std::runtime_error("not JSON: a NUL byte at line " +
                             std::to_string(std::ranges::count(before, '\n') + 1) + ", column " +
                             std::to_string(column));
  }
  json value;
  try {
    value = json::parse(text);
  } catch (const json::exception &error) {
    // Without nlohmann's "[json.exception.parse_error.101] " before the line and column.
    const std::string what = error.what();
    const size_t bracket = what.find("] ");
    throw std::runtime_error("not JSON: " +
                             (bracket == std::string::npos ? what : what.substr(bracket + 2)));
  }
  if (!value.is_object()) {
    throw std::runtime_error("expected a JSON object, not " + Shown(value));
  }
  return value;
}

int64_t IntegerKey(const json &object, std::string_view key, int64_t min, int64_t max) {
  const std::string wanted =
      "an integer from " + std::to_string(min) + " to " + std::to_string(max);
  const json &value = Typed(object, key, &json::is_number_integer, wanted);
  // Compared before any conversion, so that nothing beyond int64_t wraps into the range.
  if (value.is_number_unsigned() &&
      value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    Refuse(key, wanted, &value);
  }
  const auto number = value.get<int64_t>();
  if (number < min || number > max) Refuse(key, wanted, &value);
  return number;
}

double NonNegativeNumberKey(const json &object, std::string_view key) {
  static const std::string kWanted = "a number of 0 or more";
  const json &value = Typed(object, key, &json::is_number, kWanted);
  const auto number = value.get<double>();
  if (!std::isfinite(number) || number < 0) Refuse(key, kWanted, &value);
  return number;
}

std::string StringKey(const json &object, std::string_view key) {
  return Typed(object, key, &json::is_string, "a string").get<std::string>();
}

std::string ChoiceKey(const json &object, std::string_view key,
                      std::initializer_list<std::string_view> choices) {
  std::string wanted;
  for (size_t i = 0; i < choices.size(); ++i) {
    if (i > 0) wanted += i + 1 == choices.size() ? " or " : ", ";
    wanted += Quoted(choices.begin()[i]);
  }
  const json &value = Typed(object, key, &json::is_string, wanted);
  const auto &text = value.get_ref<const std::string &>();
  for (std::string_view choice : choices) {
    if (text == choice) return text;
  }
  Refuse(key, wanted, &value);
}

std::vector<uint8_t> HexKey(const json &object, std::string_view key) {
  static const std::string kWanted = "a string of hexadecimal digits, two a byte";
  const json &value = Typed(object, key, &json::is_string, kWanted);
  try {
    return ParseHexText(value.get_ref<const std::string &>());
  } catch (const std::invalid_argument &error) {
    throw std::runtime_error(Quoted(key) + " must be " + kWanted + ", not " + Shown(value) + " (" +
                             error.what() + ")");
  }
}

const json &ArrayKey(const json &object, std::string_view key) {
  return Typed(object, key, &json::is_array, "an array");
}

void RequireObject(const json &value, std::string_view what) {
  if (!value.is_object()) {
    throw std::runtime_error(std::string(what) + " must be an object, not " + Shown(value));
  }
}

}  // namespace tarnwick::support
