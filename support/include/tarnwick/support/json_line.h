#pragma once
// The one way the programs write JSON (tarnwick-flash's --json, recordings and
// support reports). JSON holds
// UTF-8 only, but file names and HID paths are whatever bytes the system gives,
// so each byte that is not part of valid UTF-8 becomes the four characters \xHH
// (two lowercase hexadecimal digits; "\\xHH" in the JSON text). Valid UTF-8,
// a backslash included, passes unchanged.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tarnwick::support {

// Every object printed carries "schema": this, the version of the installed
// tarnwick-flash.schema.json that describes it; it grows when a field changes meaning or goes.
inline constexpr int kJsonSchemaVersion = 1;

std::string EscapeInvalidUtf8(std::string_view bytes);

// value.dump() after every string in it, keys too, went through EscapeInvalidUtf8,
// with "schema" added to an object: it never throws for a string's bytes.
std::string JsonLine(const nlohmann::json &value);

// {"event": "error", "message": text, "exit_code": code}: how a run that cannot start ends under
// --json.
std::string ErrorLine(const std::string &text, int exitCode);

}  // namespace tarnwick::support
