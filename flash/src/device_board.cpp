#include <tarnwick/flash/device_board.h>

#include <ostream>
#include <sstream>
#include <utility>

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
// Cursor movement and erasing to the end of the screen, as every terminal emulator takes them.
constexpr const char *kEraseBelow = "\x1b[J";

bool StartsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

DeviceBoard::DeviceBoard(std::ostream &out, std::ostream &err, std::vector<std::string> ports,
                         bool live, Clock clock, int columns)
    : out_(out), err_(err), live_(live), clock_(std::move(clock)), columns_(columns) {
  if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
  for (std::string &port : ports) {
    const std::string text = port + "  waiting";
    rows_.push_back({std::move(port), "", text, 101, {}, false});
  }
  if (!live_ || rows_.empty()) return;
  std::lock_guard lock(mutex_);
  Redraw();
}

std::unique_ptr<Reporter> DeviceBoard::ReporterFor(size_t row) {
  return std::make_unique<BoardReporter>(*this, row);
}

size_t DeviceBoard::AddRow(const std::string &port) {
  std::lock_guard lock(mutex_);
  size_t row = 0;
  while (row < rows_.size() && rows_[row].port != port) ++row;
  if (row == rows_.size()) rows_.emplace_back();
  rows_[row] = {port, "", port + "  waiting", 101, {}, false};
  if (live_) Redraw();
  return row;
}

std::vector<std::string> DeviceBoard::Wrapped(const std::string &text, int columns) {
  std::vector<std::string> lines{""};
  if (columns < 1) return {text};
  int used = 0;
  for (const char c : text) {
    if (StartsCharacter(c) && used == columns) {
      lines.emplace_back();
      used = 0;
    }
    if (StartsCharacter(c)) ++used;
    lines.back() += c;
  }
  return lines;
}

std::string DeviceBoard::ProgressLine(const std::string &port, const std::string &action,
                                      uint32_t done, uint32_t total, double rowsPerSecond) {
  std::ostringstream line;
  line << port << "  " << action << "  "
       << frontend::ProgressBar(static_cast<int32_t>(done), static_cast<int32_t>(total), kBarWidth)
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
  if (live_) return Redraw();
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
  Redraw();
}

void DeviceBoard::Note(size_t row, const std::string &text) {
  std::lock_guard lock(mutex_);
  Row &r = rows_[row];
  r.text = r.port + "  " + text;
  if (live_) return Redraw();
  err_ << r.port << ": " << text << '\n' << std::flush;
}

void DeviceBoard::Finish(size_t row, const RunEnd &end) {
  std::lock_guard lock(mutex_);
  Row &r = rows_[row];
  std::string text = end.action + ": " + end.message;
  if (end.version) text += "; the device runs firmware " + VersionText(*end.version);
  r.text = r.port + "  " + text;
  r.failed = end.exitCode != 0;
  if (live_) return Redraw();
  (end.exitCode == 0 ? out_ : err_) << r.port << ": " << text << '\n' << std::flush;
}

void DeviceBoard::Redraw() {
  std::string screen;
  if (drawnLines_ > 0) {
    // Line by line: erasing the whole screen from its top would push it into
    // the scrollback of some terminals (tmux's scroll-on-clear).
    screen += "\x1b[" + std::to_string(drawnLines_) + "A\r";
    for (size_t i = 0; i < drawnLines_; ++i)
      screen += i + 1 < drawnLines_ ? "\x1b[2K\x1b[B" : "\x1b[2K";
    if (drawnLines_ > 1) screen += "\x1b[" + std::to_string(drawnLines_ - 1) + "A";
  }
  size_t lines = 0;
  for (const Row &r : rows_) {
    // Wrapped by the terminal, so that a copied line is whole; a line of exactly
    // its width leaves the cursor on it until the line break.
    screen += r.text;
    screen += '\n';
    lines += Wrapped(r.text, columns_).size();
  }
  screen += kEraseBelow;  // below the table, whatever is left there
  drawnLines_ = lines;
  out_ << screen << std::flush;
}

void DeviceBoard::PrintFailures() {
  std::lock_guard lock(mutex_);
  if (!live_) return;  // each was written whole as it came
  bool first = true;
  for (const Row &r : rows_) {
    if (!r.failed) continue;
    if (std::exchange(first, false)) out_ << "\nFailed:\n";
    out_ << r.text << '\n';
  }
  out_ << std::flush;
  drawnLines_ = 0;  // the table is left as it is
}

}  // namespace tarnwick::flash
