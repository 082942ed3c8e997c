// Every kind of target a user may name, written to both ways: where the
// writer refuses, the node stays what it was and the message says what it is.

#include <tarnwick/support/output_file.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarnwick::support {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so this alone can't tell a missing file
// from an empty one; Node can.
std::string Contents(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates what was there. The stream is a temporary that closes at the end of the statement, so
// the text can be read back as soon as Put returns.
void Put(const fs::path &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

// What a node is, links not followed, and what a regular one holds.
std::string Node(const fs::path &path) {
  struct stat info {};
  // lstat describes a link itself, where stat would describe its aim. Any failure counts as
  // "missing", not just an absent name.
  if (lstat(path.c_str(), &info) != 0) return "missing";
  if (S_ISLNK(info.st_mode)) return "link to " + fs::read_symlink(path).string();
  if (S_ISFIFO(info.st_mode)) return "fifo";
  if (S_ISCHR(info.st_mode)) return "character device";
  if (S_ISDIR(info.st_mode)) return "folder";
  // Contents comes after the checks for other kinds, because opening a pipe to read would block
  // until someone writes to it.
  if (S_ISREG(info.st_mode)) return "file: " + Contents(path);
  return "other";
}

// Gives a test an empty folder of its own. Process id and test name are both in the folder's name,
// so tests run side by side in several processes do not meet.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              ("output-file-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier round left. The table test relies on this when it calls SetUp again
    // for each target.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no fixed order, so lists are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
};

// One row of the table: how to set the node up, and what must come of writing to it either way.
struct Target {
  const char *name;
  // Prepares the node inside the test's folder, if it needs one there, and returns the path to
  // write to.
  std::function<fs::path(const fs::path &folder)> make;
  // What the node is after writing "new" to it; empty: as it was before.
  const char *replaced;
  const char *appended;
  // Just the end is compared, since the message may begin with the test folder's path, which
  // differs from run to run.
  const char *refusal;  // the message's end; empty: written
};

TEST_F(OutputFileTest, EachKindOfTarget_IsWrittenOrRefusedUnchangedSayingWhatItIs) {
  const Target targets[] = {
      {"NewFile", [](const fs::path &f) { return f / "new.jsonl"; }, "file: new", "file: new", ""},
      {"RegularFile",
       [](const fs::path &f) {
         Put(f / "old.jsonl", "old ");
         return f / "old.jsonl";
       },
       "file: new", "file: old new", ""},
      {"NamedPipe",
       [](const fs::path &f) {
         mkfifo((f / "pipe").c_str(), 0600);
         return f / "pipe";
       },
       "", "", "pipe is a named pipe, not a regular file"},
      {"CharacterDevice", [](const fs::path &) { return fs::path("/dev/null"); }, "", "",
       "/dev/null is a device, not a regular file"},
      {"FullDevice", [](const fs::path &) { return fs::path("/dev/full"); }, "", "",
       "/dev/full is a device, not a regular file"},
      {"LinkToAFile",
       [](const fs::path &f) {
         Put(f / "aim", "aim");
         fs::create_symlink(f / "aim", f / "link");
         return f / "link";
       },
       "", "", "link is a symbolic link, not a regular file"},
      {"LinkToADevice",
       [](const fs::path &f) {
         fs::create_symlink("/dev/null", f / "link");
         return f / "link";
       },
       "", "", "link is a symbolic link, not a regular file"},
      {"Folder",
       [](const fs::path &f) {
         fs::create_directory(f / "sub");
         return f / "sub";
       },
       "", "", "sub is a folder, not a regular file"},
      {"MissingFolder", [](const fs::path &f) { return f / "no" / "such" / "r.jsonl"; }, "", "",
       "no/such does not exist"},
      {"StandardOutput", [](const fs::path &) { return fs::path("-"); }, "", "",
       "- (standard output) cannot be written to here"},
  };
  for (const OutputWay way : {OutputWay::Replace, OutputWay::Append}) {
    for (const Target &t : targets) {
      const std::string name =
          std::string(t.name) + (way == OutputWay::Replace ? " replaced" : " appended");
      SCOPED_TRACE(name);
      // Called by hand for a fresh folder each round: create_symlink and mkfifo fail on a name
      // that the round before has left.
      SetUp();
      const fs::path path = t.make(folder_);
      // The node and the folder's entries are noted after make has set them up and before
      // OutputFile can touch them.
      const std::string before = Node(path);
      const std::vector<std::string> entries = Entries();
      const std::string wanted = way == OutputWay::Replace ? t.replaced : t.appended;
      std::string message;
      // A refusal may be thrown by the constructor or returned by Finish; both end up in message,
      // and an empty one means written. The file object is gone before the checks below, so its
      // cleanup is covered too.
      try {
        OutputFile file(path, way);
        file.stream() << "new" << std::flush;
        message = file.Finish();
      } catch (const std::runtime_error &refused) {
        message = refused.what();
      }
      if (*t.refusal == '\0') {
        EXPECT_EQ(message, "");
        EXPECT_EQ(Node(path), wanted);
      } else {
        EXPECT_TRUE(message.ends_with(t.refusal)) << message;
        EXPECT_EQ(Node(path), before);
        // Matters for MissingFolder: a refusal must not have created the folders on the way to the
        // file.
        EXPECT_FALSE(fs::exists(folder_ / "no"));
      }
      // No temporary is left behind.
      if (path.parent_path() == folder_ && before == "missing") {
        // Holds for NewFile, the one target here that starts out missing directly in the test's
        // folder: the new file must be its single entry.
        EXPECT_EQ(Entries(), std::vector<std::string>{path.filename().string()});
      } else {
        EXPECT_EQ(Entries(), entries);
      }
    }
  }
}

TEST_F(OutputFileTest, ReplacedFileStaysAsItWasUntilFinishedAndWhenNeverFinished) {
  const fs::path path = folder_ / "report.jsonl";
  Put(path, "old");
  {
    // This block ends without a call to Finish, so the destructor has to drop the half-written
    // text.
    OutputFile file(path, OutputWay::Replace);
    file.stream() << "half" << std::flush;
    // The text is flushed by now, so it would show here if the writer wrote straight into the
    // named file.
    EXPECT_EQ(Contents(path), "old");
  }
  EXPECT_EQ(Contents(path), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"report.jsonl"});
}

// Appending to one name of a file of several would change it under the others.
TEST_F(OutputFileTest, FileOfSeveralNames_IsReplacedUnderThisOneButNotAppendedTo) {
  const fs::path other = folder_ / "other";
  const fs::path path = folder_ / "report.jsonl";
  Put(other, "old");
  fs::create_hard_link(other, path);
  EXPECT_THROW(OutputFile(path, OutputWay::Append), std::runtime_error);
  // The refusal must come before any byte is appended, or it would show under the other name.
  EXPECT_EQ(Contents(other), "old");
  OutputFile file(path, OutputWay::Replace);
  file.stream() << "new";
  EXPECT_EQ(file.Finish(), "");
  EXPECT_EQ(Contents(path), "new");
  // Both names began as one file. That this one still holds "old" shows that report.jsonl was
  // given a new file, not truncated in place.
  EXPECT_EQ(Contents(other), "old");
}

TEST_F(OutputFileTest, ReplacedFile_KeepsWhoMayReadIt) {
  const fs::path path = folder_ / "report.jsonl";
  Put(path, "old");
  // Mode 0600 is narrower than what a new file usually gets (0644 under a umask of 022), so a
  // replacement made with default permissions would fail the last check.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  OutputFile file(path, OutputWay::Replace);
  file.stream() << "new";
  EXPECT_EQ(file.Finish(), "");
  EXPECT_EQ(Contents(path), "new");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(OutputFileTest, NamePutInPlaceOfTheFileDuringTheRun_IsNotReplaced) {
  const fs::path path = folder_ / "run.jsonl";
  OutputFile file(path, OutputWay::Replace);
  file.stream() << "new";
  // The name was free when the file was opened, so only a check made in Finish can see this link.
  // create_symlink throws if the name exists, so this also shows that nothing stands there before
  // Finish.
  fs::create_symlink("/dev/null", path);
  EXPECT_EQ(file.Finish(), path.string() + " is a symbolic link, not a regular file");
  EXPECT_EQ(Node(path), "link to /dev/null");
  // The file object is still alive here, so a refusing Finish must itself have left no temporary
  // behind.
  EXPECT_EQ(Entries(), std::vector<std::string>{"run.jsonl"});
}

}  // namespace
}  // namespace tarnwick::support
