/*
 * Turns events into one-line text records for an optional sink. The status and progress tracers
 * remember what they last wrote and pass on only changes.
 */
#include <tarnwick/updater/trace.h>

#include <cstdio>
#include <string>

namespace tarnwick {

std::string TraceRecord(std::string_view what, std::string_view detail) {
  std::string record(what);
  record += ": ";
  // Only detail is escaped, so a break inside it cannot split the record; what must hold none
  // itself.
  for (char c : detail) {
    if (c == '\n') {
      record += "\\n";
    } else {
      record += c;
    }
  }
  record += '\n';
  return record;
}

Trace Trace::ToStandardOutput() {
  // One fwrite per record: stdio's lock keeps records from different threads whole.
  return Trace([](std::string_view record) {
    std::fwrite(record.data(), 1, record.size(), stdout);
    std::fflush(stdout);
  });
}

void Trace::Line(std::string_view what, std::string_view detail) const {
  // Without a sink, no record is built.
  if (sink_) sink_(TraceRecord(what, detail));
}

void StatusLineTrace::Painted(const std::string &line) {
  if (shown_ == line) return;
  trace_.Line("status", line);
  shown_ = line;
}

void ProgressTrace::Shown(int32_t rowsDone, int32_t rowsTotal) {
  if (rowsDone == done_ && rowsTotal == total_) return;
  trace_.Line("progress", std::to_string(rowsDone) + "/" + std::to_string(rowsTotal));
  done_ = rowsDone;
  total_ = rowsTotal;
}

}  // namespace tarnwick
