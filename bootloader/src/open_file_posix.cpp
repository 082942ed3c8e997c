#include "open_file.h"

namespace tarnwick::bootloader {

FILE *OpenForReading(const char *path) { return std::fopen(path, "rb"); }

}  // namespace tarnwick::bootloader
