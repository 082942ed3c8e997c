#pragma once
// The one way the programs write a file they are given (a support report,
// --record, watch --report): a new file is made; a regular file is replaced
// whole (a temporary beside it, then a rename) or appended to. A folder, a
// named pipe, a device, a socket or a symbolic link is refused before
// anything is written, and so is a folder that does not exist: writing there
// would change what the name points at, or wait for a reader for ever.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

namespace tarnwick::support {

enum class OutputWay { Replace, Append };

// "-" names standard output for the options that take it.
inline constexpr const char *kStandardOutputName = "-";

// Why path cannot be written: "<path> is a named pipe, not a regular file"; nothing
// when it can. "-" is refused here: whether an option takes it is its own.
std::optional<std::string> OutputRefusal(const std::filesystem::path &path);

// A target opened as OutputRefusal allows; what is written goes to stream().
class OutputFile {
 public:
  // The refusal, or why the file could not be made, as a std::runtime_error.
  OutputFile(const std::filesystem::path &path, OutputWay way);
  // Output to out (standard output, for "-"), which must outlive this object.
  explicit OutputFile(std::ostream &out);
  // Without Finish, a replaced file stays as it was.
  ~OutputFile();
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  std::ostream &stream() { return *stream_; }
  // Puts what was written so far on the disk itself, as a line that must
  // outlive a crash of the program or the system needs: the reason of a
  // failure, or empty.
  std::string Sync();
  // Writes everything out and, when replacing, puts the new file in place:
  // the reason of a failure, or empty. Later calls do nothing.
  std::string Finish();

 private:
  class FileBuffer;

  std::filesystem::path path_;
  std::filesystem::path temporary_;  // empty: appended, or standard output
  std::unique_ptr<FileBuffer> buffer_;
  std::unique_ptr<std::ostream> own_;
  std::ostream *stream_ = nullptr;
  bool finished_ = false;
};

// The path as UTF-8, for messages.
std::string PathText(const std::filesystem::path &path);

namespace detail {
// A new file at path, made here and now (never an existing one, nor through a link).
FILE *CreateNewFile(const std::filesystem::path &path);
// path opened for appending, made when missing; nothing when it is not a regular file.
FILE *OpenForAppending(const std::filesystem::path &path);
// What was flushed to file, onto the disk; false (errno set) when it cannot be.
bool SyncToDisk(FILE *file);
}  // namespace detail

}  // namespace tarnwick::support
