#pragma once
// The doctor over this system, or over a copy of one under root (tests).

#include <cstdint>
#include <filesystem>
#include <vector>

#include <tarnwick/doctor/findings.h>

namespace tarnwick::doctor {

// Whose access is judged.
struct Credentials {
  uint32_t uid = 0;
  std::vector<uint32_t> gids;  // the primary group first
};

Credentials CurrentCredentials();
Findings ExamineSystem(const std::filesystem::path &root, const Credentials &user);

}  // namespace tarnwick::doctor
