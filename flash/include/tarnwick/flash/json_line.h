#pragma once
// The one way tarnwick-flash writes JSON (--json and the recordings). JSON holds
// UTF-8 only, but file names and HID paths are whatever bytes the system gives,
// so each byte that is not part of valid UTF-8 becomes the four characters \xHH
// (two lowercase hexadecimal digits; "\\xHH" in the JSON text). Valid UTF-8,
// a backslash included, passes unchanged.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tarnwick::flash {

std::string EscapeInvalidUtf8(std::string_view bytes);

// value.dump() after every string in it, keys too, went through EscapeInvalidUtf8:
// it never throws for a string's bytes.
std::string JsonLine(const nlohmann::json &value);

}  // namespace tarnwick::flash
