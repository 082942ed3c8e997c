#include <tarnwick/support/json_line.h>

#include <cstdint>

#include <nlohmann/json.hpp>

namespace tarnwick::support {
namespace {

// The bytes of the valid UTF-8 sequence at the start of text (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF), or 0 when there is none.
size_t ValidSequenceLength(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint8_t low = 0x80;  // the range of the second byte, which rules out the forbidden forms
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

void EscapeStrings(nlohmann::json &value) {
  if (value.is_string()) {
    value = EscapeInvalidUtf8(value.get_ref<const std::string &>());
  } else if (value.is_array()) {
    for (nlohmann::json &item : value) EscapeStrings(item);
  } else if (value.is_object()) {
    nlohmann::json escaped = nlohmann::json::object();
    for (auto &[key, item] : value.items()) {
      EscapeStrings(item);
      escaped[EscapeInvalidUtf8(key)] = std::move(item);
    }
    value = std::move(escaped);
  }
}

}  // namespace

std::string EscapeInvalidUtf8(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    const size_t length = ValidSequenceLength(bytes);
    if (length > 0) {
      text.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
      continue;
    }
    const auto bad = static_cast<uint8_t>(bytes.front());
    text += "\\x";
    text += kDigits[bad >> 4];
    text += kDigits[bad & 0xF];
    bytes.remove_prefix(1);
  }
  return text;
}

std::string JsonLine(const nlohmann::json &value) {
  nlohmann::json escaped = value;
  EscapeStrings(escaped);
  if (escaped.is_object()) escaped["schema"] = kJsonSchemaVersion;
  return escaped.dump();
}

std::string ErrorLine(const std::string &text, int exitCode) {
  return JsonLine({{"event", "error"}, {"message", text}, {"exit_code", exitCode}});
}

}  // namespace tarnwick::support
