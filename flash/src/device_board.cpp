#include <tarnwick/flash/device_board.h>

#include <ostream>
#include <sstream>

#include <tarnwick/frontend/progress_bar.h>

#include "text_format.h"

namespace tarnwick::flash {

class BoardReporter final : public Reporter {
 public:
  BoardReporter(DeviceBoard &board, size_t row) : board_(board), row_(row) {}
  void Start(const RunStart &start) override { board_.Start(row_, start); }
  void Progress(uint32_t done, uint32_t total) override { board_.Progress(row_, done, total); }
  void Note(const std::string &text) override { board_.Note(row_, text); }
  void Finish(const RunEnd &end) override { board_.Finish(row_, end); }

 private:
  DeviceBoard &board_;
  size_t row_;
};

namespace {

constexpr int kBarWidth = 24;
// Cursor movement and erasing a line, as every terminal emulator takes them.
constexpr const char *kEraseLine = "\x1b[2K";

}  // namespace

DeviceBoard::DeviceBoard(std::ostream &out, std::ostream &err, std::vector<std::string> ports,
                         bool live, Clock clock)
    : out_(out), err_(err), live_(live), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
  for (std::string &port : ports) rows_.push_back({std::move(port), "", "waiting", 101, {}});
  if (!live_) return;
  for (size_t i = 0; i < rows_.size(); ++i) out_ << rows_[i].port << "  waiting\n";
  out_.flush();
}

std::unique_ptr<Reporter> DeviceBoard::ReporterFor(size_t row) {
  return std::make_unique<BoardReporter>(*this, row);
}

size_t DeviceBoard::AddRow(const std::string &port) {
  std::lock_guard lock(mutex_);
  for (size_t row = 0; row < rows_.size(); ++row) {
    if (rows_[row].port != port) continue;
    rows_[row] = {port, "", port + "  waiting", 101, {}};
    if (live_) Draw(row);
    return row;
  }
  rows_.push_back({port, "", "waiting", 101, {}});
  if (live_) out_ << port << "  waiting\n" << std::flush;
  return rows_.size() - 1;
}

std::string DeviceBoard::ProgressLine(const std::string &port, const std::string &action,
                                      uint32_t done, uint32_t total, double rowsPerSecond) {
  std::ostringstream line;
  line << port << "  " << action << "  "
       << console::ProgressBar(static_cast<int32_t>(done), static_cast<int32_t>(total), kBarWidth)
       << "  " << (total == 0 ? 100 : done * 100 / total) << "%";
  if (rowsPerSecond > 0) line << "  " << static_cast<int64_t>(rowsPerSecond + 0.5) << " rows/s";
  return line.str();
}

void DeviceBoard::Start(size_t row, const RunStart &start) {
  std::lock_guard lock(mutex_);
  Row &r = rows_[row];
  r.action = start.action;
  r.started = clock_();
  const std::string text = start.action + ": " + start.file + " (" + std::to_string(start.rows) +
                           " rows) on " + start.device;
  r.text = r.port + "  " + text;
  if (live_) return Draw(row);
  err_ << r.port << ": " << text << '\n' << std::flush;
}

void DeviceBoard::Progress(size_t row, uint32_t done, uint32_t total) {
  if (!live_) return;
  std::lock_guard lock(mutex_);
  Row &r = rows_[row];
  const uint32_t percent = total == 0 ? 100 : done * 100 / total;
  if (percent == r.percent) return;
  r.percent = percent;
  const double seconds = std::chrono::duration<double>(clock_() - r.started).count();
  r.text = ProgressLine(r.port, r.action, done, total, seconds > 0 ? done / seconds : 0);
  Draw(row);
}

void DeviceBoard::Note(size_t row, const std::string &text) {
  std::lock_guard lock(mutex_);
  Row &r = rows_[row];
  r.text = r.port + "  " + text;
  if (live_) return Draw(row);
  err_ << r.port << ": " << text << '\n' << std::flush;
}

void DeviceBoard::Finish(size_t row, const RunEnd &end) {
  std::lock_guard lock(mutex_);
  Row &r = rows_[row];
  std::string text = end.action + ": " + end.message;
  if (end.version) text += "; the device runs firmware " + VersionText(*end.version);
  r.text = r.port + "  " + text;
  if (live_) return Draw(row);
  (end.exitCode == 0 ? out_ : err_) << r.port << ": " << text << '\n' << std::flush;
}

void DeviceBoard::Draw(size_t row) {
  // Up to the row, rewrite it, and back below the last row.
  const size_t up = rows_.size() - row;
  out_ << "\x1b[" << up << "A\r" << kEraseLine << rows_[row].text << "\r\x1b[" << up << "B"
       << std::flush;
}

}  // namespace tarnwick::flash
