#pragma once
// The files a run reads whole (the simulated device's file, a recording) must
// be regular files: opening a named pipe for reading waits for a writer, for
// ever and deaf to SIGTERM, a device never ends, and a folder reads as empty.
// So what a path is gets looked at before it is opened.

#include <filesystem>
#include <optional>
#include <string>

namespace tarnwick::support {

// What a file of this type is, when not a regular one: "a folder", "a named
// pipe", "a device", "a socket", "a symbolic link"; nothing for a regular file
// and for one that is not there or could not be looked at.
std::optional<std::string> NonRegularKind(std::filesystem::file_type type);

// What the path is when it is neither a regular file nor a link to one: "a
// folder", "a named pipe", ...; nothing for a regular file, and for a path
// that does not exist or cannot be looked at (opening it tells why).
std::optional<std::string> NotRegularFile(const std::string &path);

// The file's bytes; nothing when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string &path);

}  // namespace tarnwick::support
