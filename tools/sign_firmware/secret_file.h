#pragma once

#include <string>

// Writes the secret key file so that only its owner can read it (mode 0600 on
// POSIX systems). Refuses an existing file unless replace is set. Empty on
// success, else what went wrong.
std::string WriteSecretFile(const std::string &path, const std::string &text, bool replace);
