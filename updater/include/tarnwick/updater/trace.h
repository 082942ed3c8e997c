#pragma once
// The window tests' view into a front end (--trace): one record per change of
// what the user sees, "what: detail", in the same format on every platform.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// "what: detail" and a line break; a line break inside detail is written as
// \n, so that one record is always one line.
std::string TraceRecord(std::string_view what, std::string_view detail);

class Trace {
 public:
  // Takes each whole record; may be called from any thread.
  using Sink = std::function<void(std::string_view record)>;

  // Off: records go nowhere.
  Trace() = default;
  explicit Trace(Sink sink) : sink_(std::move(sink)) {}
  // Standard output, flushed after each record so a watching script sees it at once.
  static Trace ToStandardOutput();

  void Line(std::string_view what, std::string_view detail) const;

 private:
  Sink sink_;
};

// The "status" record of a window: written on the first paint, then only when
// a paint shows a line different from the last one.
class StatusLineTrace {
 public:
  explicit StatusLineTrace(Trace trace) : trace_(std::move(trace)) {}
  void Painted(const std::string &line);

 private:
  Trace trace_;
  std::optional<std::string> shown_;
};

// The "progress" record of a window's progress bar, "done/total": written
// when the bar shows a value different from the last one it showed.
class ProgressTrace {
 public:
  explicit ProgressTrace(Trace trace) : trace_(std::move(trace)) {}
  void Shown(int32_t rowsDone, int32_t rowsTotal);

 private:
  Trace trace_;
  int32_t done_ = -1;
  int32_t total_ = -1;
};

}  // namespace tarnwick
