// The history of every device run: one SQLite file that several programs may
// write at once. Writing it never stops an update: a row that cannot be stored
// gives a one-line warning instead.
#ifndef TARNWICK_HISTORY_HISTORY_H
#define TARNWICK_HISTORY_HISTORY_H

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarnwick::history {

// The version PRAGMA user_version holds once this code has migrated a file.
inline constexpr int kSchemaVersion = 1;

using Time = std::chrono::sys_seconds;

struct FileFacts {
  std::string name;
  std::uint64_t size = 0;
  std::string sha256;  // lower-case hexadecimal

  bool operator==(const FileFacts &) const = default;
};

struct FailureFacts {
  std::string where;  // "file", "link" or "device"
  std::optional<int> array;
  std::optional<int> row;
  std::optional<int> line;

  bool operator==(const FailureFacts &) const = default;
};

struct Row {
  std::int64_t id = 0;  // given by the file; ignored by Record
  Time start{};
  Time end{};
  std::chrono::milliseconds duration{0};
  std::string program;
  std::string programVersion;
  std::string action;  // program, verify, erase, update
  std::string model;
  std::string port;
  std::optional<std::string> serial;
  std::optional<std::string> modeBefore;  // "application" or "bootloader"
  std::optional<std::uint16_t> versionBefore;
  std::optional<std::uint16_t> versionAfter;
  std::optional<FileFacts> file;
  std::string signer = "unsigned";  // the key ID when signed
  int exitCode = 0;
  std::string exitName;
  std::optional<FailureFacts> failure;

  bool operator==(const Row &) const = default;
};

struct Query {
  std::optional<int> limit;  // every row when unset
  std::optional<std::string> port;
};

struct Listing {
  std::vector<Row> rows;  // newest first
  std::string error;      // empty when the file could be read
};

using Sleeper = std::function<void(std::chrono::milliseconds)>;

struct Options {
  // A writer holds the lock for one insert, a few milliseconds; 2 s outlasts a
  // burst of every device of a station finishing at once, and still keeps a
  // stuck file (another program holding it) from delaying the update's end.
  std::chrono::milliseconds busyTimeout{2000};
  Sleeper sleep;  // the real sleep when empty
};

class History {
 public:
  explicit History(std::filesystem::path file, Options options = {});

  // Stores the row; an empty text when it was stored, else a one-line warning
  // naming the file and why. Never throws; waits at most the busy time-out.
  // Safe from several threads: each call opens its own connection.
  std::string Record(const Row &row) const;
  Listing List(const Query &query = {}) const;

  const std::filesystem::path &file() const { return file_; }

 private:
  std::filesystem::path file_;
  Options options_;
};

// Where the history lives when the user names no file; nullopt when the
// system gives no folder for it.
using Environment = std::function<std::optional<std::filesystem::path>(std::string_view name)>;
std::optional<std::filesystem::path> DefaultFile(const Environment &environment);
std::optional<std::filesystem::path> DefaultFile();

// The folder that will hold the file; an empty text on success, else why not.
std::string MakeFolderFor(const std::filesystem::path &file);

std::string Sha256Hex(std::span<const std::uint8_t> bytes);

// As 2027-01-02T00:10:05Z.
std::string UtcText(Time time);
std::optional<Time> ParseUtcText(std::string_view text);

// One line of tarnwick-flash history --json.
nlohmann::json RowJson(const Row &row);

}  // namespace tarnwick::history

#endif
