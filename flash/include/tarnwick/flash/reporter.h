#pragma once
// How a run of program, verify or erase tells the user what happens: plain
// text with a progress bar on a terminal, or JSON lines (--json).

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tarnwick::flash {

struct RunStart {
  std::string action;  // "program", "verify", "erase"
  std::string file;
  std::string device;  // the HID path
  uint32_t rows = 0;
  std::string port;  // where it sits on the bus
};

struct RunEnd {
  std::string action;
  int exitCode = 0;
  std::optional<int32_t> result;    // the library's BootloadResult, once the runner ran
  std::string resultText;           // CyBtldr_ResultText of it
  std::string message;              // what happened, in a sentence
  std::optional<uint16_t> version;  // the firmware the device runs, once back after program
};

class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual void Start(const RunStart &start) = 0;
  virtual void Progress(uint32_t done, uint32_t total) = 0;
  // Along the way: waiting for a restarted device, and the like.
  virtual void Note(const std::string &text) = 0;
  virtual void Finish(const RunEnd &end) = 0;
};

// Notes and failures on err, the outcome on out; the bar on out when it is a terminal.
class TextReporter final : public Reporter {
 public:
  // quiet: only a failure is said.
  TextReporter(std::ostream &out, std::ostream &err, bool progressBar, bool quiet = false)
      : out_(out), err_(err), progressBar_(progressBar), quiet_(quiet) {}
  void Start(const RunStart &start) override;
  void Progress(uint32_t done, uint32_t total) override;
  void Note(const std::string &text) override;
  void Finish(const RunEnd &end) override;

 private:
  std::ostream &out_;
  std::ostream &err_;
  bool progressBar_;
  bool quiet_;
  bool barShown_ = false;
  std::chrono::steady_clock::time_point started_;  // of the run, for the rate
};

// One JSON object per line on out, and nothing else there. Runs side by side
// share out through lock, and each event names its run's device by port.
class JsonReporter final : public Reporter {
 public:
  explicit JsonReporter(std::ostream &out) : out_(out) {}
  JsonReporter(std::ostream &out, std::mutex &lock, std::string port)
      : out_(out), lock_(&lock), port_(std::move(port)) {}
  void Start(const RunStart &start) override;
  void Progress(uint32_t done, uint32_t total) override;
  void Note(const std::string &text) override;
  void Finish(const RunEnd &end) override;

 private:
  void Write(nlohmann::json json, bool flush);

  std::ostream &out_;
  std::mutex *lock_ = nullptr;
  std::string port_;
};

}  // namespace tarnwick::flash
