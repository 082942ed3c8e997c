/*
 * Tests the SQLite run history by recording rows through the library, listing them again, and
 * looking at the same file through a separate plain SQLite connection. Each fixture test has its
 * own temporary folder, where the library makes the file unless the test has put something in its
 * place. Waits for a lock go to a function the test supplies, so they are added up or yielded
 * instead of slept. Failures come back as text, empty on success. Threads, spawned writers and
 * forked children play the programs that share or cannot write one file.
 */
#include "tarnwick/history/history.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "temp_file.h"

#ifdef _WIN32
#include <process.h>
#else
#include <csignal>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX leaves it to the program to declare environ; Spawn hands it on so that a child gets this
// process's environment.
extern char **environ;
#endif

namespace tarnwick::history {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Time counts whole seconds: the tests compare time_since_epoch().count() directly with the number
// given here.
Time At(long long secondsSinceEpoch) { return Time(seconds(secondsSinceEpoch)); }

// Leaves the optional facts unset. The duration differs from end minus start (40,123 ms against 40
// s), so a listing that derived one from the other would not match.
Row Sample(std::string port, Time start) {
  Row row;
  row.start = start;
  row.end = start + seconds(40);
  row.duration = milliseconds(40'123);
  row.program = "tarnwick-flash";
  row.programVersion = "0.2.0";
  row.action = "program";
  row.model = "model";
  row.port = std::move(port);
  row.exitCode = 0;
  row.exitName = "success";
  return row;
}

// Anything but a regular file, a missing path included, gives the same fixed text, so the before
// and after comparison also works for pipes and folders.
std::string Slurp(const fs::path &file) {
  // Opening a named pipe to read would wait for a writer.
  if (!fs::is_regular_file(file)) {
    return "not a regular file";
  }
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A connection of the test's own, beside the library's.
class Raw {
 public:
  // sqlite3_open makes a missing file but not a missing folder, so a test that comes here first
  // calls MakeFolderFor.
  explicit Raw(const fs::path &file) { sqlite3_open(file.string().c_str(), &db_); }
  // Closing also rolls back a transaction still open, which is how a held lock is let go.
  ~Raw() { sqlite3_close(db_); }
  // A copy would close the same handle twice.
  Raw(const Raw &) = delete;
  Raw &operator=(const Raw &) = delete;

  // Runs all statements in the string in turn and stops at the first that fails, returning its
  // code.
  int Exec(const std::string &sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  }
  // Gives the first column of the first row, or an empty string if the statement fails, has no row
  // or yields NULL.
  std::string Text(const std::string &sql) {
    sqlite3_stmt *s = nullptr;
    std::string text;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0) != nullptr) {
      // Copied before the finalize, which frees the memory SQLite's pointer refers to.
      text = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
    }
    sqlite3_finalize(s);
    return text;
  }

 private:
  sqlite3 *db_ = nullptr;
};

class HistoryTest : public ::testing::Test {
 protected:
  // Sleeps nothing; the busy handler's waits are added up instead.
  Options Quick(milliseconds timeout = milliseconds(50)) {
    // The lambda holds this, so a History made with these options must not be used after the
    // fixture is gone.
    return {timeout, [this](milliseconds step) { slept_ += step; }};
  }

  testing::TempFolder folder_{"tarnwick-history"};
  // The "state" folder does not exist at first, so Record has to make it and List can be shown not
  // to.
  fs::path file_ = folder_.path() / "state" / "history.sqlite";
  milliseconds slept_{0};
};

TEST_F(HistoryTest, Record_StoresEveryFieldAndListGivesNewestFirst) {
  History history(file_, Quick());
  Row full = Sample("1-2.3", At(1'800'000'100));
  full.serial = "A1B2";
  full.modeBefore = "application";
  full.versionBefore = 0x0770;
  full.versionAfter = 0x0771;
  full.file = FileFacts{"image ü.cyacd", 65'536, std::string(64, 'f')};
  full.signer = "RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3";
  full.exitCode = 5;
  full.exitName = "link failed";
  // The 0 here must come back as 0, while the same field in sparse must come back unset.
  full.failure = FailureFacts{"link", 0, 37, 39};
  Row older = Sample("1-4", At(1'800'000'000));
  Row sparse = Sample("sim:0", At(1'800'000'200));
  sparse.failure = FailureFacts{"device", std::nullopt, std::nullopt, std::nullopt};

  // Out of time order: the listing follows the start, not the insert.
  for (const Row &row : {full, older, sparse}) {
    ASSERT_EQ(history.Record(row), "");
  }
  Listing listing = history.List();
  ASSERT_EQ(listing.error, "");
  ASSERT_EQ(listing.rows.size(), 3u);
  std::vector<Row> expected{sparse, full, older};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_GT(listing.rows[i].id, 0);
    // The database assigns the ID, so it is taken over from the listing before whole rows are
    // compared.
    expected[i].id = listing.rows[i].id;
    EXPECT_EQ(listing.rows[i], expected[i]) << "row " << i;
  }
  Raw raw(file_);
  // WAL mode is stored in the file itself, so this second connection sees what the library set.
  EXPECT_EQ(raw.Text("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(raw.Text("PRAGMA user_version"), "1");
}

// The port filter has to apply before the limit. Port 1-1 has offsets 0, 2 and 4, so a limit of 2
// gives 4 and 2; limiting first would keep 4 and 3, and then only 4.
TEST_F(HistoryTest, List_AppliesLimitAndPort) {
  History history(file_, Quick());
  const std::vector<std::string> ports{"1-1", "1-2", "1-1", "1-3", "1-1"};
  for (std::size_t i = 0; i < ports.size(); ++i) {
    ASSERT_EQ(history.Record(Sample(ports[i], At(1'800'000'000 + static_cast<long long>(i)))), "");
  }
  struct Case {
    int limit;                      // -1: none
    const char *port;               // nullptr: any
    std::vector<long long> starts;  // offsets, newest first
  };
  const Case cases[] = {
      {-1, nullptr, {4, 3, 2, 1, 0}},
      {2, nullptr, {4, 3}},
      {-1, "1-1", {4, 2, 0}},
      {2, "1-1", {4, 2}},
      {10, "1-3", {3}},
      {-1, "9-9", {}},
      {0, nullptr, {}},
  };
  for (const Case &c : cases) {
    Query query;
    // 0 is a real limit that gives no rows; only a negative value leaves the query without one.
    if (c.limit >= 0) {
      query.limit = c.limit;
    }
    if (c.port != nullptr) {
      query.port = c.port;
    }
    Listing listing = history.List(query);
    ASSERT_EQ(listing.error, "");
    std::vector<long long> starts;
    for (const Row &row : listing.rows) {
      starts.push_back(row.start.time_since_epoch().count() - 1'800'000'000);
    }
    EXPECT_EQ(starts, c.starts) << "limit " << c.limit << ", port " << (c.port ? c.port : "any");
  }
}

TEST_F(HistoryTest, List_OfNoFileIsEmptyAndMakesNone) {
  Listing listing = History(file_, Quick()).List();
  EXPECT_EQ(listing.error, "");
  EXPECT_TRUE(listing.rows.empty());
  EXPECT_FALSE(fs::exists(file_.parent_path()));
}

// A set loses order and duplicates, so the thread test compares the number of rows as well.
std::set<std::string> PortsAndStarts(const Listing &listing) {
  std::set<std::string> keys;
  for (const Row &row : listing.rows) {
    keys.insert(row.port + "@" + std::to_string(row.start.time_since_epoch().count()));
  }
  return keys;
}

TEST_F(HistoryTest, Record_FromManyThreadsKeepsEveryRow) {
  // The threads do contend for the lock: a waiter yields instead of sleeping,
  // and never gives up, so the test waits for the lock itself, not a time.
  History history(file_, {milliseconds::max(), [](milliseconds) { std::this_thread::yield(); }});
  constexpr int kThreads = 8, kRows = 25;
  // Each thread writes only its own element and the vector is never resized, so no lock is needed.
  std::vector<std::string> warnings(kThreads);
  {
    // The jthreads join at the end of this block, so warnings and rows are read only after every
    // thread is done.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kRows && warnings[t].empty(); ++i) {
          warnings[t] = history.Record(Sample("sim:" + std::to_string(t), At(i)));
        }
      });
    }
  }
  std::set<std::string> expected;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(warnings[t], "") << "thread " << t;
    for (int i = 0; i < kRows; ++i) {
      expected.insert("sim:" + std::to_string(t) + "@" + std::to_string(i));
    }
  }
  Listing listing = history.List();
  EXPECT_EQ(listing.rows.size(), expected.size());
  EXPECT_EQ(PortsAndStarts(listing), expected);
  EXPECT_EQ(Raw(file_).Text("PRAGMA integrity_check"), "ok");
}

#ifdef _WIN32
intptr_t Spawn(const std::vector<std::string> &args) {
  std::vector<const char *> argv;
  for (const std::string &a : args) {
    argv.push_back(a.c_str());
  }
  // The argument array must end in a null pointer; the others point into args, which outlives the
  // call.
  argv.push_back(nullptr);
  return _spawnv(_P_NOWAIT, argv[0], argv.data());
}
int Wait(intptr_t child) {
  int status = -1;
  return _cwait(&status, child, 0) == -1 ? -1 : status;
}
#else
pid_t Spawn(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (const std::string &a : args) {
    // posix_spawn takes pointers to non-const char but does not change the strings, so the cast
    // does no harm.
    argv.push_back(const_cast<char *>(a.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns an error number instead of setting errno; any failure becomes -1, as
  // _spawnv reports it.
  return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}
int Wait(pid_t child) {
  int status = 0;
  // A child ended by a signal has no exit code, so it counts as -1 and cannot pass for a success.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}
#endif

TEST_F(HistoryTest, Record_FromManyProcessesKeepsEveryRow) {
  constexpr int kProcesses = 6, kRows = 20;
  // With the folder made beforehand, the writers contend for the file alone.
  ASSERT_EQ(MakeFolderFor(file_), "");
  // The type is intptr_t on Windows and pid_t elsewhere. decltype does not evaluate the call, so
  // nothing is started.
  std::vector<decltype(Spawn({}))> children;
  for (int p = 0; p < kProcesses; ++p) {
    children.push_back(Spawn({TARNWICK_HISTORY_WRITER, "write", file_.string(),
                              "p" + std::to_string(p), std::to_string(kRows)}));
    ASSERT_NE(children.back(), -1) << "cannot start " << TARNWICK_HISTORY_WRITER;
  }
  for (int p = 0; p < kProcesses; ++p) {
    EXPECT_EQ(Wait(children[p]), 0) << "writer " << p;
  }
  std::set<std::string> expected;
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kRows; ++i) {
      // Must match Sample in history_writer.cpp, which starts row i at 1'800'000'000 + i. Six
      // writers of 20 rows give 120 keys.
      expected.insert("p" + std::to_string(p) + "@" + std::to_string(1'800'000'000 + i));
    }
  }
  EXPECT_EQ(PortsAndStarts(History(file_, Quick()).List()), expected);
  EXPECT_EQ(Raw(file_).Text("PRAGMA integrity_check"), "ok");
}

TEST_F(HistoryTest, Record_MigratesAVersionZeroFileAndKeepsWhatItHeld) {
  ASSERT_EQ(MakeFolderFor(file_), "");
  {
    // A file made by plain SQLite has user_version 0. The block closes this connection before the
    // library opens the file.
    Raw raw(file_);
    ASSERT_EQ(raw.Exec("CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES ('kept')"),
              SQLITE_OK);
  }
  History history(file_, Quick());
  ASSERT_EQ(history.Record(Sample("1-2", At(5))), "");
  Raw raw(file_);
  EXPECT_EQ(raw.Text("PRAGMA user_version"), std::to_string(kSchemaVersion));
  EXPECT_EQ(raw.Text("SELECT text FROM notes"), "kept");
  EXPECT_EQ(history.List().rows.size(), 1u);
}

#ifndef _WIN32
// Runs Record in a child process that first takes on a limit (a user, a file
// size) the test process itself must not keep.
std::string RecordInChild(const History &history, const Row &row,
                          const std::function<bool()> &limit) {
  int pipe[2];
  if (::pipe(pipe) != 0) {
    return "no pipe";
  }
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    // The limit is set in the child before Record. If that fails, the text sent back lacks the
    // expected reason, so the case fails.
    std::string warning = limit() ? history.Record(row) : std::string("cannot set the limit");
    ssize_t ignored = ::write(pipe[1], warning.data(), warning.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string warning;
  char buffer[512];
  // Reads until the child's end closes, which works only because the parent closed its own write
  // end first. Reading before waitpid also keeps a long warning from filling the pipe and blocking
  // the child.
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
    warning.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return warning;
}

// Root writes into any folder: nobody does not.
bool BecomeNobody() { return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0); }

// A write past 4 KiB fails as on a full disk.
bool FillTheDisk() {
  ::signal(SIGXFSZ, SIG_IGN);
  // SIGXFSZ would by default kill the child at the limit; with it ignored, the write fails and
  // SQLite gets an error to report.
  rlimit limit{4096, 4096};
  return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}
#endif

// Each way a history cannot be written gives one warning line, at once (or
// after the busy time-out, slept through the injected sleeper), and leaves
// the file as it found it.
TEST_F(HistoryTest, Record_UnwritableHistoryGivesOneWarningLine) {
  // Keeps the locking connection alive from prepare until Record has returned.
  std::unique_ptr<Raw> holder;
  auto holding = [](const fs::path &f) {
    auto raw = std::make_unique<Raw>(f);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda must return
    // the connection.
    EXPECT_EQ(
        raw->Exec("BEGIN EXCLUSIVE; INSERT INTO runs (start_utc, end_utc, duration_ms,"
                  " program, program_version, action, model, port, signer, exit_code,"
                  " exit_name) VALUES ('x', 'x', 0, 'p', 'v', 'a', 'm', 'held', 's', 0, 'n')"),
        SQLITE_OK);
    return raw;
  };
  auto oneRow = [](const fs::path &f) { ASSERT_EQ(History(f).Record(Sample("1-1", At(0))), ""); };
  struct Case {
    const char *name;
    std::function<void(const fs::path &)> prepare;
    const char *reason;
    // True if the whole time-out must be used up. It cannot go with childLimit, as a child adds
    // its waits to its own copy of slept_.
    bool waits = false;
    std::function<bool()> childLimit;  // none: Record runs in this process
  };
  // Each prepare gets a path whose folder exists and is empty; reason is a piece of text the
  // warning must contain.
  const std::vector<Case> cases{
      {"DamagedFile",
       [](const fs::path &f) { std::ofstream(f, std::ios::binary) << std::string(8192, '\x5a'); },
       "damaged", false, nullptr},
      {"NewerVersion",
       [](const fs::path &f) {
         Raw raw(f);
         // The runs table has another shape, so the version has to be checked before any insert is
         // tried.
         raw.Exec("CREATE TABLE runs(id INTEGER PRIMARY KEY, future TEXT); PRAGMA user_version = " +
                  std::to_string(kSchemaVersion + 1));
       },
       "newer", false, nullptr},
      {"LockedFile",
       [&](const fs::path &f) {
         // The row makes the runs table that the holder's INSERT needs.
         oneRow(f);
         holder = holding(f);
       },
       "locked", true, nullptr},
      {"AFolderInItsPlace", [](const fs::path &f) { fs::create_directory(f); }, "a folder", false,
       nullptr},
      {"FolderIsAFile",
       [](const fs::path &f) {
         // Works because the folder is still empty; a plain file then takes its name.
         fs::remove(f.parent_path());
         std::ofstream(f.parent_path()) << "x";
       },
       "folder", false, nullptr},
#ifndef _WIN32
      {"ReadOnlyFolder",
       [](const fs::path &f) { fs::permissions(f.parent_path(), fs::perms(0555)); }, "writable",
       false, BecomeNobody},
      {"FullDisk", oneRow, "disk", false, FillTheDisk},
      {"NamedPipe", [](const fs::path &f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
       "a named pipe", false, nullptr},
#endif
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = folder_.path() / c.name / "history.sqlite";
    fs::create_directories(file.parent_path());
    c.prepare(file);
    std::string before = Slurp(file);
    slept_ = milliseconds(0);
    History history(file, Quick(milliseconds(50)));
    Row row = Sample("1-9", At(9));
#ifndef _WIN32
    std::string warning =
        c.childLimit ? RecordInChild(history, row, c.childLimit) : history.Record(row);
#else
    std::string warning = history.Record(row);
#endif
    EXPECT_NE(warning.find(c.reason), std::string::npos) << warning;
    EXPECT_NE(warning.find(file.string()), std::string::npos) << warning;
    EXPECT_EQ(warning.find('\n'), std::string::npos) << warning;
    // The waits must add up to exactly the 50 ms time-out, however they are divided into steps.
    EXPECT_EQ(slept_, c.waits ? milliseconds(50) : milliseconds(0));
    // Closing rolls back the uncommitted 'held' row and frees the lock before the file is read
    // again. An empty holder is left as it is.
    holder.reset();
    EXPECT_EQ(Slurp(file), before) << "the file was changed";
  }
}

TEST_F(HistoryTest, List_OfAFileThatIsNoHistorySaysSoAtOnce) {
  struct Case {
    const char *name;
    std::function<void(const fs::path &)> prepare;
    const char *reason;
  };
  const std::vector<Case> cases{
      {"Damaged",
       [](const fs::path &f) { std::ofstream(f, std::ios::binary) << std::string(8192, '\x5a'); },
       "damaged"},
#ifndef _WIN32
      {"NamedPipe", [](const fs::path &f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
       "a named pipe"},
#endif
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = folder_.path() / c.name / "history.sqlite";
    fs::create_directories(file.parent_path());
    c.prepare(file);
    // A listing that opened the named pipe to read could hang here, as no writer comes.
    Listing listing = History(file, Quick()).List();
    EXPECT_TRUE(listing.rows.empty());
    EXPECT_NE(listing.error.find(c.reason), std::string::npos) << listing.error;
  }
}

TEST(HistoryDefaultFile, FollowsTheSystemsFolders) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    Env env;
    std::optional<fs::path> file;
  };
#ifdef _WIN32
  const Case cases[] = {
      {{{"LOCALAPPDATA", "C:\\Users\\Ana\\AppData\\Local"}},
       fs::path("C:\\Users\\Ana\\AppData\\Local") / "Tarnwick" / "history.sqlite"},
      {{{"LOCALAPPDATA", "relative"}}, std::nullopt},
      {{}, std::nullopt},
  };
#else
  // An absolute XDG_STATE_HOME wins, a relative one is passed over for HOME, and without an
  // absolute HOME there is no default file.
  const Case cases[] = {
      {{{"XDG_STATE_HOME", "/s"}, {"HOME", "/home/ana"}}, "/s/tarnwick/history.sqlite"},
      {{{"HOME", "/home/ana"}}, "/home/ana/.local/state/tarnwick/history.sqlite"},
      {{{"XDG_STATE_HOME", "rel"}, {"HOME", "/home/ana"}},
       "/home/ana/.local/state/tarnwick/history.sqlite"},
      {{{"HOME", "rel"}}, std::nullopt},
      {{}, std::nullopt},
  };
#endif
  for (const Case &c : cases) {
    // The lookup is passed in, so the cases neither read nor change the real environment.
    auto file = DefaultFile([&](std::string_view name) -> std::optional<fs::path> {
      auto it = c.env.find(std::string(name));
      // The path is wrapped in an optional because ?: finds no common type for nullopt and a plain
      // path.
      return it == c.env.end() ? std::nullopt : std::optional<fs::path>(it->second);
    });
    EXPECT_EQ(file, c.file);
  }
}

TEST(HistorySha256, KnownAnswers) {
  // The string_view leaves out the literal's closing NUL, so the second digest covers exactly
  // three bytes.
  auto bytes = [](std::string_view text) {
    return std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size());
  };
  EXPECT_EQ(Sha256Hex(bytes("")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex(bytes("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(HistoryUtcText, RoundTripsAndRefusesMalformedTimes) {
  EXPECT_EQ(UtcText(At(0)), "1970-01-01T00:00:00Z");
  // 1'800'000'000 s is 20,833 days of 86,400 s and 28,800 s more, hence 08:00.
  EXPECT_EQ(UtcText(At(1'800'000'000)), "2027-01-15T08:00:00Z");
  EXPECT_EQ(ParseUtcText("2027-01-15T08:00:00Z"), At(1'800'000'000));
  // In turn: empty, no Z, a day February lacks, hour 24, a character after the Z, and a one-digit
  // month.
  for (const char *bad : {"", "2027-01-15T08:00:00", "2027-02-30T00:00:00Z", "2027-01-15T24:00:00Z",
                          "2027-01-15T08:00:00Zx", "2027-1-15T08:00:00Z"}) {
    EXPECT_EQ(ParseUtcText(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace tarnwick::history
