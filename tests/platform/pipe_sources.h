#pragma once
// Change sources for the sleepers' tests. A pipe source's changes are bytes the
// test writes; reading its fingerprint takes them, as reading a node listing
// takes its inotify events.

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <tarnwick/platform/change_source.h>

#include <gtest/gtest.h>

namespace tarnwick::testing {

class PipeSource final : public ChangeSource {
 public:
  PipeSource() {
    if (pipe2(ends_, O_NONBLOCK | O_CLOEXEC) != 0) ends_[0] = ends_[1] = -1;
  }
  ~PipeSource() override {
    close(ends_[0]);
    close(ends_[1]);
  }
  PipeSource(const PipeSource &) = delete;
  PipeSource &operator=(const PipeSource &) = delete;

  std::string Fingerprint() const override {
    char byte = 0;
    while (read(ends_[0], &byte, 1) == 1) count_ += byte;
    return std::to_string(count_);
  }
  int ChangeDescriptor() const override { return ends_[0]; }
  // Bytes of 0 leave the fingerprint as it was: other nodes in the folder.
  void Write(char byte) const { ASSERT_EQ(write(ends_[1], &byte, 1), 1); }
  void Change() const { Write(1); }

 private:
  int ends_[2];
  mutable int count_ = 0;
};

// A source that does not signal its changes.
class SilentSource final : public ChangeSource {
 public:
  std::string Fingerprint() const override { return ""; }
};

}  // namespace tarnwick::testing
