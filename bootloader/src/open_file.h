// Opens a file named by a path in the library's one encoding for reading in
// binary mode: UTF-8 on Windows (whatever the calling program's code page),
// the bytes as given elsewhere.
#pragma once

#include <cstdio>

namespace tarnwick::bootloader {

// nullptr when the file cannot be opened, or the path is not UTF-8 on Windows.
FILE *OpenForReading(const char *path);

}  // namespace tarnwick::bootloader
