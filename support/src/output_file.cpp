#include <tarnwick/support/output_file.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>
#include <system_error>

namespace tarnwick::support {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> KindOfNonRegular(fs::file_type type) {
  switch (type) {
    case fs::file_type::regular:
    case fs::file_type::not_found:
      return std::nullopt;
    case fs::file_type::directory:
      return "a folder";
    case fs::file_type::fifo:
      return "a named pipe";
    case fs::file_type::character:
    case fs::file_type::block:
      return "a device";
    case fs::file_type::socket:
      return "a socket";
    case fs::file_type::symlink:
      return "a symbolic link";
    default:
      return "an unknown kind of file";
  }
}

std::string ErrnoText(int error) { return std::generic_category().message(error); }

}  // namespace

std::string PathText(const fs::path &path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::optional<std::string> OutputRefusal(const fs::path &path) {
  const std::string name = PathText(path);
  if (path.empty()) return std::string("an empty name is no file");
  if (path == kStandardOutputName) return name + " (standard output) cannot be written to here";
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (error && status.type() != fs::file_type::not_found) {
    return name + " cannot be looked at: " + error.message();
  }
  if (const std::optional<std::string> kind = KindOfNonRegular(status.type())) {
    return name + " is " + *kind + ", not a regular file";
  }
  if (status.type() == fs::file_type::regular) return std::nullopt;
  // A new file: its folder must be there; making one is not asked for.
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  const fs::file_status folderStatus = fs::status(folder, error);
  if (folderStatus.type() == fs::file_type::not_found) {
    return "the folder " + PathText(folder) + " does not exist";
  }
  if (folderStatus.type() != fs::file_type::directory) {
    return PathText(folder) + " is not a folder";
  }
  return std::nullopt;
}

// Counts what fails to be written, so that Finish can say so.
class OutputFile::FileBuffer final : public std::streambuf {
 public:
  explicit FileBuffer(FILE *file) : file_(file) {}
  ~FileBuffer() override {
    if (file_ != nullptr) std::fclose(file_);
  }

  // The first failure's errno; 0 when all went out.
  int Close() {
    if (file_ == nullptr) return error_;
    if (std::fflush(file_) != 0 && error_ == 0) error_ = errno;
    if (std::fclose(file_) != 0 && error_ == 0) error_ = errno;
    file_ = nullptr;
    return error_;
  }
  // Flushed, then on the disk; the first failure's errno, 0 when none.
  int SyncToDisk() {
    if (file_ == nullptr || error_ != 0) return error_ != 0 ? error_ : EBADF;
    if (std::fflush(file_) != 0 || !detail::SyncToDisk(file_)) error_ = errno != 0 ? errno : EIO;
    return error_;
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char *data, std::streamsize count) override {
    if (file_ == nullptr || error_ != 0) return 0;
    const size_t written = std::fwrite(data, 1, static_cast<size_t>(count), file_);
    if (written != static_cast<size_t>(count)) error_ = errno != 0 ? errno : EIO;
    return static_cast<std::streamsize>(written);
  }
  // Each line of a recording or report reaches the file as it is written.
  int sync() override {
    if (file_ == nullptr || error_ != 0) return -1;
    if (std::fflush(file_) != 0) {
      error_ = errno;
      return -1;
    }
    return 0;
  }

 private:
  FILE *file_;
  int error_ = 0;
};

OutputFile::OutputFile(const fs::path &path, OutputWay way) : path_(path) {
  if (const std::optional<std::string> refusal = OutputRefusal(path)) {
    throw std::runtime_error(*refusal);
  }
  FILE *file = nullptr;
  std::error_code links;
  // Appended to, a file of several names changes under its other names too (a
  // link to /etc/shadow); replaced, only this name gets the new file.
  if (way == OutputWay::Append && fs::exists(path, links) && fs::hard_link_count(path, links) > 1) {
    throw std::runtime_error(PathText(path) +
                             " is a file of several names (hard links), not one of its own");
  }
  if (way == OutputWay::Append) {
    errno = 0;
    file = detail::OpenForAppending(path);
    if (file == nullptr) {
      throw std::runtime_error(PathText(path) + " cannot be opened for appending: " +
                               ErrnoText(errno != 0 ? errno : EINVAL));
    }
  } else {
    // Beside the file, so that the rename stays on one file system.
    std::random_device random;
    int error = 0;
    for (int attempt = 0; attempt < 16 && file == nullptr; ++attempt) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(random()));
      temporary_ = path;
      temporary_ += suffix;
      errno = 0;
      file = detail::CreateNewFile(temporary_);
      error = errno;
      if (file == nullptr && error != EEXIST) break;
    }
    if (file == nullptr) {
      throw std::runtime_error(PathText(path) +
                               " cannot be written: " + ErrnoText(error != 0 ? error : EEXIST));
    }
  }
  buffer_ = std::make_unique<FileBuffer>(file);
  own_ = std::make_unique<std::ostream>(buffer_.get());
  stream_ = own_.get();
}

OutputFile::OutputFile(std::ostream &out) : stream_(&out) {}

OutputFile::~OutputFile() {
  if (finished_ || buffer_ == nullptr) return;
  buffer_->Close();
  if (!temporary_.empty()) {
    std::error_code ignored;
    fs::remove(temporary_, ignored);
  }
}

std::string OutputFile::Sync() {
  stream_->flush();
  if (buffer_ == nullptr)
    return stream_->good() ? std::string() : "standard output cannot be written to";
  errno = 0;
  if (const int error = buffer_->SyncToDisk(); error != 0) {
    return PathText(path_) + " cannot be written: " + ErrnoText(error);
  }
  return {};
}

std::string OutputFile::Finish() {
  if (finished_) return {};
  finished_ = true;
  if (buffer_ == nullptr) {
    stream_->flush();
    return stream_->good() ? std::string() : "standard output cannot be written to";
  }
  const int error = buffer_->Close();
  std::error_code ignored;
  if (error != 0) {
    if (!temporary_.empty()) fs::remove(temporary_, ignored);
    return PathText(path_) + " cannot be written: " + ErrnoText(error);
  }
  if (temporary_.empty()) return {};
  // Looked at again: what took the name during the run is not replaced either.
  if (const std::optional<std::string> refusal = OutputRefusal(path_)) {
    fs::remove(temporary_, ignored);
    return *refusal;
  }
  // The report or recording keeps who may read the file it replaces.
  const fs::file_status old = fs::status(path_, ignored);
  if (fs::is_regular_file(old)) fs::permissions(temporary_, old.permissions(), ignored);
  // std::filesystem's rename replaces an existing file on Windows too; std::rename does not.
  std::error_code renamed;
  fs::rename(temporary_, path_, renamed);
  if (renamed) {
    fs::remove(temporary_, ignored);
    return PathText(path_) + " cannot be written: " + renamed.message();
  }
  return {};
}

}  // namespace tarnwick::support
