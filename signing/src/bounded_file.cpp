/*
 * Reads small files whole under a size limit and gives each failure its own status, which
 * BoundedReadProblem puts into words. The path's type is checked before the file is opened, and
 * the text is filled in only for the status Read.
 */
#include "bounded_file.h"

#include <filesystem>
#include <fstream>

namespace tarnwick::signing {

BoundedRead ReadBoundedFile(const std::string &path, size_t limit) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  // Tested before error, which may also be set when the path does not exist.
  if (status.type() == std::filesystem::file_type::not_found) {
    return {BoundedRead::Status::Missing, {}};
  }
  if (error) return {BoundedRead::Status::Unreadable, {}};
  // Opening a named pipe would wait for a writer.
  if (status.type() != std::filesystem::file_type::regular) {
    return {BoundedRead::Status::NotAFile, {}};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return {BoundedRead::Status::Unreadable, {}};
  // The extra byte reveals a longer file: with limit 4096, a count of 4096 passes and 4097 is
  // TooLarge.
  std::string text(limit + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets eof and fail, not bad, so it still counts as read.
  if (in.bad()) return {BoundedRead::Status::Unreadable, {}};
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > limit) return {BoundedRead::Status::TooLarge, {}};
  return {BoundedRead::Status::Read, std::move(text)};
}

std::string BoundedReadProblem(BoundedRead::Status status, size_t limit) {
  switch (status) {
    case BoundedRead::Status::Read:
      return {};
    case BoundedRead::Status::Missing:
      return "the file does not exist";
    case BoundedRead::Status::TooLarge:
      return "larger than " + std::to_string(limit) + " bytes";
    case BoundedRead::Status::NotAFile:
      return "not a regular file";
    case BoundedRead::Status::Unreadable:
      break;
  }
  return "cannot be read";
}

}  // namespace tarnwick::signing
