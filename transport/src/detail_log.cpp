#include <tarnwick/transport/detail_log.h>

#include <iostream>
#include <mutex>
#include <utility>

namespace tarnwick {
namespace {

// The one sink of the process; the mutex also keeps lines from two threads whole.
std::mutex sinkMutex;
DetailSink sink;

}  // namespace

void SetDetailSink(DetailSink newSink) {
  std::lock_guard lock(sinkMutex);
  sink = std::move(newSink);
}

void WriteDetail(std::string_view line) {
  std::lock_guard lock(sinkMutex);
  if (sink) {
    sink(line);
  } else {
    std::cerr << line << std::endl;
  }
}

}  // namespace tarnwick
