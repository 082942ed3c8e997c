#pragma once
// How the simulated device's file and the traffic recordings take their values:
// only with the type and range the format gives them, so that 66307 is never
// read as 771, 26.9 as 26 or true as 1. Each refusal is a std::runtime_error
// that names the key, what it must be and what it is:
//   "version" must be an integer from 0 to 65535, not 66307

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tarnwick::support {

// One JSON object; anything else (or no JSON at all) is refused.
nlohmann::json ParseJsonObject(std::string_view text);

// The key is required in each of these.
int64_t IntegerKey(const nlohmann::json &object, std::string_view key, int64_t min, int64_t max);
// A finite number, whole or not, of 0 or more.
double NonNegativeNumberKey(const nlohmann::json &object, std::string_view key);
std::string StringKey(const nlohmann::json &object, std::string_view key);
// A string that is one of choices: "mode" must be "application" or "bootloader", not "sleeping".
std::string ChoiceKey(const nlohmann::json &object, std::string_view key,
                      std::initializer_list<std::string_view> choices);
// Bytes as HexText writes them: two hexadecimal digits a byte.
std::vector<uint8_t> HexKey(const nlohmann::json &object, std::string_view key);
const nlohmann::json &ArrayKey(const nlohmann::json &object, std::string_view key);

// Refuses a value that is not an object: "<what> must be an object, not 3".
void RequireObject(const nlohmann::json &value, std::string_view what);

// An integer key over the whole range of T.
template <std::integral T>
T IntegerKey(const nlohmann::json &object, std::string_view key) {
  static_assert(sizeof(T) < sizeof(int64_t) || std::is_signed_v<T>, "beyond int64_t");
  return static_cast<T>(
      IntegerKey(object, key, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

}  // namespace tarnwick::support
