/*
 * Stores device runs as rows of a SQLite table and reads them back. Record and List each work
 * through a Connection of their own, which runs the SQL and throws Failed when a step goes wrong;
 * those two methods catch it and turn it into text. Record repeats a whole try while the failure
 * is a lock, and its tries share one BusyWait, so all the waiting draws on a single budget.
 * Migration and insert happen in one transaction, and List builds its rows with ReadRow.
 */
#include "tarnwick/history/history.h"

#include <tarnwick/support/output_file.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

namespace tarnwick::history {
namespace {

// Migrate runs the steps in array order, so a new one goes at the end with the next higher `to`.
struct Migration {
  int to;
  const char *sql;
};

// Each step takes a file from the version before it to `to`. IF NOT EXISTS:
// a version 0 file may be empty or hold part of what version 1 makes.
constexpr Migration kMigrations[] = {
    {1,
     "CREATE TABLE IF NOT EXISTS runs ("
     " id INTEGER PRIMARY KEY,"
     " start_utc TEXT NOT NULL,"
     " end_utc TEXT NOT NULL,"
     " duration_ms INTEGER NOT NULL,"
     " program TEXT NOT NULL,"
     " program_version TEXT NOT NULL,"
     " action TEXT NOT NULL,"
     " model TEXT NOT NULL,"
     " port TEXT NOT NULL,"
     " serial TEXT,"
     " mode_before TEXT,"
     " version_before INTEGER,"
     " version_after INTEGER,"
     " file_name TEXT,"
     " file_size INTEGER,"
     " file_sha256 TEXT,"
     " signer TEXT NOT NULL,"
     " exit_code INTEGER NOT NULL,"
     " exit_name TEXT NOT NULL,"
     " failure_where TEXT,"
     " failure_array INTEGER,"
     " failure_row INTEGER,"
     " failure_line INTEGER);"
     "CREATE INDEX IF NOT EXISTS runs_by_start ON runs(start_utc, id);"
     "CREATE INDEX IF NOT EXISTS runs_by_port ON runs(port, start_utc, id);"},
};
// Raising kSchemaVersion without adding a step, or adding a step without raising it, stops the
// build.
static_assert(std::size(kMigrations) == kSchemaVersion);

// ReadRow picks columns by position, from id at 0 to failure_line at 22, so a change of order here
// must be made there too.
constexpr const char *kColumns =
    "id, start_utc, end_utc, duration_ms, program, program_version, action, model, port, serial,"
    " mode_before, version_before, version_after, file_name, file_size, file_sha256, signer,"
    " exit_code, exit_name, failure_where, failure_array, failure_row, failure_line";

// The v2 close puts off the real closing until the last statement is finalized, so the order in
// which the two go does not matter.
struct CloseDatabase {
  void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

struct FinalizeStatement {
  void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Carries why a step failed up to the one place that turns it into a warning.
struct Failed {
  std::string reason;
  bool busy = false;  // worth another try while the busy time-out lasts
};

// One time budget, spent both by SQLite's busy handler and by Record's own retries. It points at
// the sleeper in the options and does not own it.
struct BusyWait {
  std::chrono::milliseconds limit;
  const Sleeper *sleep;
  std::chrono::milliseconds waited{0};
  bool gaveUp = false;
};

// SQLite's own busy time-out sleeps for real; this one sleeps through the
// injected sleeper, so tests see the same give-up without waiting.
int OnBusy(void *data, int attempt) {
  auto &wait = *static_cast<BusyWait *>(data);
  // Returning 0 makes SQLite give up and report busy; gaveUp then tells Reason that another try
  // has no time left.
  if (wait.waited >= wait.limit) {
    wait.gaveUp = true;
    return 0;
  }
  // Steps double from 1 ms to 64 ms, and the last is cut to what is left. With a limit of 2000 ms,
  // the first six add up to 63, thirty of 64 bring it to 1983, and the last is 17. SQLite counts
  // attempts from 0 again for each new lock it waits on, but `waited` carries over.
  auto step =
      std::min(std::chrono::milliseconds(1 << std::min(attempt, 6)), wait.limit - wait.waited);
  if (*wait.sleep) {
    (*wait.sleep)(step);
  } else {
    std::this_thread::sleep_for(step);
  }
  wait.waited += step;
  return 1;
}

std::string Locked(const BusyWait &wait) {
  return "another program holds it locked (waited " + std::to_string(wait.waited.count()) + " ms)";
}

// Reads the connection's last error, so it must be called before another SQLite call on that
// connection replaces it.
Failed Reason(sqlite3 *db, const BusyWait &wait) {
  // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT, 517, becomes 5, SQLITE_BUSY, so one
  // test covers the variants.
  int code = sqlite3_extended_errcode(db) & 0xff;
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
    return {Locked(wait), !wait.gaveUp};
  }
  if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
    return {"it is damaged or not a history file; move it away to start a new one"};
  }
  if (code == SQLITE_CANTOPEN) {
    // SQLite's errno here is often of a later probe (ENOENT for a folder
    // that refuses writing), so none is named.
    return {"it cannot be opened or made in its folder; check that the folder is writable"};
  }
  std::string text = sqlite3_errmsg(db);
  if (int system = sqlite3_system_errno(db); system != 0) {
    text += " (" + std::system_category().message(system) + ")";
  }
  return {text};
}

class Connection {
 public:
  Connection(const std::filesystem::path &file, int flags, BusyWait &wait) : wait_(wait) {
    sqlite3 *raw = nullptr;
    int rc = sqlite3_open_v2(reinterpret_cast<const char *>(file.u8string().c_str()), &raw, flags,
                             nullptr);
    // SQLite usually hands back a handle even when opening fails. Owning it before the check lets
    // the error be read from it and still closes it when the constructor throws; a null handle
    // means there was no memory for one.
    db_.reset(raw);
    if (rc != SQLITE_OK) {
      throw raw ? Reason(raw, wait_) : Failed{"out of memory"};
    }
    sqlite3_extended_result_codes(raw, 1);
    // SQLite keeps this pointer, so the BusyWait must outlive the connection.
    sqlite3_busy_handler(raw, OnBusy, &wait_);
  }

  void Run(const char *sql) {
    if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      Fail();
    }
  }

  Statement Prepare(const char *sql) {
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql, -1, &raw, nullptr) != SQLITE_OK) {
      Fail();
    }
    return Statement(raw);
  }

  // SQLITE_ROW or SQLITE_DONE.
  int Step(sqlite3_stmt *statement) {
    int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      Fail();
    }
    return rc;
  }

  // The statement is finalized on return, which ends its read; the journal mode could not be
  // changed while it was open. A new, empty file answers 0.
  int UserVersion() {
    Statement s = Prepare("PRAGMA user_version");
    Step(s.get());
    return sqlite3_column_int(s.get(), 0);
  }

  [[noreturn]] void Fail() { throw Reason(db_.get(), wait_); }

 private:
  BusyWait &wait_;
  Database db_;
};

std::string NewerVersion(int version) {
  return "it was written by a newer Tarnwick (history version " + std::to_string(version) +
         "); it was left unchanged";
}

// Runs the steps above `from` in order; a file already at kSchemaVersion is left as it is. Called
// inside TryRecord's transaction, so tables, version number and row are committed together or not
// at all.
void Migrate(Connection &db, int from) {
  for (const Migration &m : kMigrations) {
    if (m.to > from) {
      db.Run(m.sql);
      db.Run(("PRAGMA user_version = " + std::to_string(m.to)).c_str());
    }
  }
}

void BindText(sqlite3_stmt *s, int index, const std::optional<std::string> &text) {
  if (text) {
    // SQLITE_TRANSIENT makes SQLite copy the text. Insert passes temporaries, such as UtcText's
    // result, that are gone before the statement is stepped.
    sqlite3_bind_text(s, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_null(s, index);
  }
}

template <typename Number>
void BindNumber(sqlite3_stmt *s, int index, const std::optional<Number> &number) {
  if (number) {
    sqlite3_bind_int64(s, index, static_cast<sqlite3_int64>(*number));
  } else {
    sqlite3_bind_null(s, index);
  }
}

// Leaves out id, so SQLite assigns it. Parameters count from 1 in the order of the column list,
// while ReadRow's columns count from 0 with id first: port is parameter 8 and also column 8.
void Insert(Connection &db, const Row &row) {
  Statement s = db.Prepare(
      "INSERT INTO runs (start_utc, end_utc, duration_ms, program, program_version, action, model,"
      " port, serial, mode_before, version_before, version_after, file_name, file_size,"
      " file_sha256, signer, exit_code, exit_name, failure_where, failure_array, failure_row,"
      " failure_line) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15,"
      " ?16, ?17, ?18, ?19, ?20, ?21, ?22)");
  sqlite3_stmt *p = s.get();
  const FileFacts *file = row.file ? &*row.file : nullptr;
  const FailureFacts *failure = row.failure ? &*row.failure : nullptr;
  // Gives both arms of the conditionals below one type, so a missing file or failure is bound as
  // NULL.
  auto some = [](const std::string &text) { return std::optional<std::string>(text); };
  BindText(p, 1, UtcText(row.start));
  BindText(p, 2, UtcText(row.end));
  BindNumber(p, 3, std::optional(row.duration.count()));
  BindText(p, 4, row.program);
  BindText(p, 5, row.programVersion);
  BindText(p, 6, row.action);
  BindText(p, 7, row.model);
  BindText(p, 8, row.port);
  BindText(p, 9, row.serial);
  BindText(p, 10, row.modeBefore);
  BindNumber(p, 11, row.versionBefore);
  BindNumber(p, 12, row.versionAfter);
  BindText(p, 13, file ? some(file->name) : std::nullopt);
  BindNumber(p, 14, file ? std::optional(file->size) : std::nullopt);
  BindText(p, 15, file ? some(file->sha256) : std::nullopt);
  BindText(p, 16, row.signer);
  BindNumber(p, 17, std::optional(row.exitCode));
  BindText(p, 18, row.exitName);
  BindText(p, 19, failure ? some(failure->where) : std::nullopt);
  BindNumber(p, 20, failure ? failure->array : std::nullopt);
  BindNumber(p, 21, failure ? failure->row : std::nullopt);
  BindNumber(p, 22, failure ? failure->line : std::nullopt);
  db.Step(p);
}

std::optional<std::string> Text(sqlite3_stmt *s, int column) {
  // SQLite gives a null pointer for NULL, which std::string cannot be built from; checking the
  // type also keeps NULL apart from a text of no length.
  if (sqlite3_column_type(s, column) == SQLITE_NULL) {
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char *>(sqlite3_column_text(s, column)),
                     static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
}

std::optional<std::int64_t> Number(sqlite3_stmt *s, int column) {
  if (sqlite3_column_type(s, column) == SQLITE_NULL) {
    return std::nullopt;
  }
  return sqlite3_column_int64(s, column);
}

template <typename To>
std::optional<To> Narrow(std::optional<std::int64_t> number) {
  if (!number) {
    return std::nullopt;
  }
  return static_cast<To>(*number);
}

// Undoes Insert. A NULL in a required column, or a time that does not parse, falls back to a
// default instead of failing the whole listing; such a time reads as 1970-01-01T00:00:00Z.
Row ReadRow(sqlite3_stmt *s) {
  Row row;
  row.id = sqlite3_column_int64(s, 0);
  row.start = ParseUtcText(Text(s, 1).value_or("")).value_or(Time{});
  row.end = ParseUtcText(Text(s, 2).value_or("")).value_or(Time{});
  row.duration = std::chrono::milliseconds(Number(s, 3).value_or(0));
  row.program = Text(s, 4).value_or("");
  row.programVersion = Text(s, 5).value_or("");
  row.action = Text(s, 6).value_or("");
  row.model = Text(s, 7).value_or("");
  row.port = Text(s, 8).value_or("");
  row.serial = Text(s, 9);
  row.modeBefore = Text(s, 10);
  row.versionBefore = Narrow<std::uint16_t>(Number(s, 11));
  row.versionAfter = Narrow<std::uint16_t>(Number(s, 12));
  // The name alone decides whether the row has a file: with a NULL name, size and hash are not
  // read. failure_where does the same for the failure below.
  if (auto name = Text(s, 13)) {
    row.file = FileFacts{*name, Narrow<std::uint64_t>(Number(s, 14)).value_or(0),
                         Text(s, 15).value_or("")};
  }
  row.signer = Text(s, 16).value_or("");
  row.exitCode = Narrow<int>(Number(s, 17)).value_or(0);
  row.exitName = Text(s, 18).value_or("");
  if (auto where = Text(s, 19)) {
    row.failure = FailureFacts{*where, Narrow<int>(Number(s, 20)), Narrow<int>(Number(s, 21)),
                               Narrow<int>(Number(s, 22))};
  }
  return row;
}

// UTF-8 on every system, as the warnings and SQLite's open call take it; on Windows the path
// itself is held in wide characters.
std::string Describe(const std::filesystem::path &file) {
  return reinterpret_cast<const char *>(file.u8string().c_str());
}

}  // namespace

History::History(std::filesystem::path file, Options options)
    : file_(std::move(file)), options_(std::move(options)) {}

namespace {

// One try at storing the row; empty, or why the file was left alone.
std::string TryRecord(const std::filesystem::path &file, const Row &row, BusyWait &wait) {
  // Lives for one try: when a step below throws, the connection is closed on the way out, and the
  // next try starts with a new one.
  Connection db(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, wait);
  // Read before anything that writes: a newer file is never touched.
  if (int version = db.UserVersion(); version > kSchemaVersion) {
    return NewerVersion(version);
  }
  // Must come before BEGIN, as SQLite does not change the journal mode inside a transaction. WAL
  // lets List read while another program writes.
  db.Run("PRAGMA journal_mode = WAL");
  // Holds for this connection, not for the file. In WAL mode a power cut may lose the latest rows
  // but leaves the database consistent.
  db.Run("PRAGMA synchronous = NORMAL");
  // IMMEDIATE takes the write lock at once, so a busy file waits here rather
  // than at the first write. A failure below rolls back as the connection
  // closes.
  db.Run("BEGIN IMMEDIATE");
  // Another program may have migrated the file since the first look.
  int version = db.UserVersion();
  if (version > kSchemaVersion) {
    return NewerVersion(version);
  }
  Migrate(db, version);
  Insert(db, row);
  db.Run("COMMIT");
  return {};
}

}  // namespace

// Everything that goes wrong ends as returned text: lock failures are retried here, other Failed
// reasons are reported at once, and the outer handler takes standard exceptions such as a failed
// allocation.
std::string History::Record(const Row &row) const {
  auto warning = [&](const std::string &why) {
    return "This run was not recorded in the history " + Describe(file_) + ": " + why + ".";
  };
  try {
    if (std::string folder = MakeFolderFor(file_); !folder.empty()) {
      return warning(folder);
    }
    // SQLite would wait on a named pipe, or write through a link.
    if (auto refusal = support::OutputRefusal(file_)) {
      return "This run was not recorded in the history: " + *refusal + ".";
    }
    // Made outside the loop, so that a new try goes on with the time left rather than a fresh
    // time-out.
    BusyWait wait{options_.busyTimeout, &options_.sleep};
    for (int attempt = 0;; ++attempt) {
      try {
        std::string why = TryRecord(file_, row, wait);
        // A newer file is reported by a return value, not by Failed, so it is not tried again.
        return why.empty() ? why : warning(why);
      } catch (const Failed &failed) {
        // SQLite answers busy without its handler where waiting could
        // deadlock (two connections changing the journal mode at once):
        // the whole try starts again, on the same time budget.
        if (!failed.busy || !OnBusy(&wait, attempt)) {
          // When OnBusy refuses another try, the text is built anew with the full time waited.
          return warning(failed.busy ? Locked(wait) : failed.reason);
        }
      }
    }
  } catch (const std::exception &e) {
    return warning(e.what());
  }
}

// A history that does not exist yet is an empty listing, not an error. Reading opens the file
// read-only, so it neither creates nor migrates it.
Listing History::List(const Query &query) const {
  Listing listing;
  try {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) {
      return listing;
    }
    if (auto refusal = support::OutputRefusal(file_)) {
      listing.error = "The history cannot be read: " + *refusal + ".";
      return listing;
    }
    BusyWait wait{options_.busyTimeout, &options_.sleep};
    Connection db(file_, SQLITE_OPEN_READONLY, wait);
    // Version 0 means that no run has been committed yet, and the runs table may not exist, so the
    // SELECT below could fail.
    if (db.UserVersion() == 0) {
      return listing;
    }
    // A NULL ?1 lets every port through. start_utc sorts correctly as text because UtcText pads
    // each field to a fixed width; id orders runs that started in the same second.
    std::string sql = std::string("SELECT ") + kColumns +
                      " FROM runs WHERE ?1 IS NULL OR port = ?1"
                      " ORDER BY start_utc DESC, id DESC LIMIT ?2";
    Statement s = db.Prepare(sql.c_str());
    BindText(s.get(), 1, query.port);
    // SQLite takes a negative LIMIT as no limit; a limit of 0 gives no rows.
    sqlite3_bind_int64(s.get(), 2, query.limit ? *query.limit : -1);
    while (db.Step(s.get()) == SQLITE_ROW) {
      listing.rows.push_back(ReadRow(s.get()));
    }
  } catch (const Failed &failed) {
    // Rows read before the failure are dropped, so a listing with an error is not mistaken for a
    // short but complete one.
    listing.rows.clear();
    listing.error = "The history " + Describe(file_) + " cannot be read: " + failed.reason + ".";
  } catch (const std::exception &e) {
    listing.rows.clear();
    listing.error = "The history " + Describe(file_) + " cannot be read: " + e.what() + ".";
  }
  return listing;
}

std::string MakeFolderFor(const std::filesystem::path &file) {
  std::filesystem::path folder = file.parent_path();
  // A bare file name goes into the current folder, which needs no making.
  if (folder.empty()) {
    return {};
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The return value of create_directories is false for a folder that already exists, so the error
  // code decides.
  if (ec) {
    return "its folder cannot be made (" + ec.message() + ")";
  }
  return {};
}

}  // namespace tarnwick::history
