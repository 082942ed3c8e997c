/*
 * Reads from a named pipe that ends only on a raised signal, on its writer closing, or at a size
 * limit. The fixture makes a new pipe for each test in a folder named after the process ID, so
 * test processes running at once do not share one. Threads play the signal and the writer, and are
 * joined before the results are checked.
 */
#include <tarnwick/frontend/interruptible_input.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace tarnwick::frontend {
namespace {

namespace fs = std::filesystem;

class InterruptibleInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) / ("interruptible-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    pipe_ = (folder_ / "pipe").string();
    // mkfifo fails if the path exists, so a pipe left by an earlier process with the same ID has
    // to go first.
    fs::remove(pipe_);
    ASSERT_EQ(mkfifo(pipe_.c_str(), 0600), 0);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
  std::string pipe_;
};

// Without a writer the pipe would wait for ever; a signal raised before the
// read or while it waits ends it all the same.
TEST_F(InterruptibleInputTest, PipeWithoutAWriter_EndsOnTheSignalWhenEverItComes) {
  {
    Interruption raisedBefore;
    // Nothing raises again later, so a read that noticed only signals arriving during its wait
    // would hang here.
    raisedBefore.Raise(2);
    EXPECT_TRUE(ReadInterruptibly(pipe_, &raisedBefore, 100).interrupted);
  }
  Interruption interruption;
  std::thread signal([&interruption] { interruption.Raise(15); });
  const InputBytes input = ReadInterruptibly(pipe_, &interruption, 100);
  signal.join();
  EXPECT_TRUE(input.interrupted);
  EXPECT_TRUE(input.bytes.empty());
}

TEST_F(InterruptibleInputTest, WriterThatCloses_GivesAllItWroteOrTooLargePastTheLimit) {
  for (const auto &[limit, tooLarge] : {std::pair{size_t{100000}, false}, {size_t{9999}, true}}) {
    // Opening a pipe to write blocks until a reader opens it, so the writer needs a thread of its
    // own.
    std::thread writer([this] {
      std::ofstream out(pipe_, std::ios::binary);
      out << std::string(10000, 'x');
    });
    Interruption interruption;
    const InputBytes input = ReadInterruptibly(pipe_, &interruption, limit);
    writer.join();
    EXPECT_FALSE(input.interrupted);
    EXPECT_EQ(input.tooLarge, tooLarge) << limit;
    if (!tooLarge) {
      EXPECT_EQ(input.bytes.size(), 10000u);
    }
    EXPECT_EQ(input.problem, "");
  }
}

TEST_F(InterruptibleInputTest, WhatMayWaitIsWhatIsNotARegularFile) {
  const std::string file = (folder_ / "file").string();
  std::ofstream(file) << "x";
  EXPECT_TRUE(MayWaitForEver(pipe_));
  EXPECT_TRUE(MayWaitForEver("/dev/zero"));
  EXPECT_FALSE(MayWaitForEver(file));
  // A folder is not a regular file either, yet the answer for it is false, as for a missing path.
  EXPECT_FALSE(MayWaitForEver(folder_.string()));
  EXPECT_FALSE(MayWaitForEver((folder_ / "missing").string()));
  EXPECT_NE(ReadInterruptibly((folder_ / "missing").string(), nullptr, 10).problem, "");
}

}  // namespace
}  // namespace tarnwick::frontend
