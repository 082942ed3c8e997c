#pragma once

#include <string>

namespace tarnwick::signing {

struct BoundedRead {
  enum class Status { Read, Missing, TooLarge, NotAFile, Unreadable } status = Status::Read;
  std::string text;
};

// Reads a small file whole, but never more than limit + 1 bytes of it: a key
// or signature file that is longer, or a pipe or device, is not one of ours.
BoundedRead ReadBoundedFile(const std::string &path, size_t limit);

// Why a read that did not give the file failed, in a few words.
std::string BoundedReadProblem(BoundedRead::Status status, size_t limit);

}  // namespace tarnwick::signing
