#pragma once
// How runs side by side (--all) tell the user what happens without --json: on
// a terminal one line per device, redrawn in place (rows, percentage, rate),
// a line longer than the terminal wrapped onto the next ones; otherwise plain
// lines, each led by the device's port.

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <tarnwick/flash/reporter.h>

namespace tarnwick::flash {

class DeviceBoard {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // live: out is a terminal, columns wide. The clock gives the rate; steady_clock's when empty.
  DeviceBoard(std::ostream &out, std::ostream &err, std::vector<std::string> ports, bool live,
              Clock clock = {}, int columns = 80);
  DeviceBoard(const DeviceBoard &) = delete;
  DeviceBoard &operator=(const DeviceBoard &) = delete;

  // The reporter of the run on the device of that row; the board outlives it.
  std::unique_ptr<Reporter> ReporterFor(size_t row);
  // The row of a device that arrived: its port's row, redrawn, when the port
  // has had one already (a station's board grows with its ports, not its
  // devices); else a row below the others. Returns its number.
  size_t AddRow(const std::string &port);

  // Once the runs have ended, on a terminal: each failure's whole text, below the table.
  void PrintFailures();

  // text in the lines of at most columns characters a terminal wraps it into;
  // one line when columns < 1.
  static std::vector<std::string> Wrapped(const std::string &text, int columns);

  // "sim:0  program  [####      ] 64/256 rows  25%  40 rows/s"
  static std::string ProgressLine(const std::string &port, const std::string &action, uint32_t done,
                                  uint32_t total, double rowsPerSecond);

 private:
  friend class BoardReporter;
  struct Row {
    std::string port;
    std::string action;
    std::string text;        // the whole line, led by the port
    uint32_t percent = 101;  // none drawn yet
    std::chrono::steady_clock::time_point started;
    bool failed = false;
  };

  void Start(size_t row, const RunStart &start);
  void Progress(size_t row, uint32_t done, uint32_t total);
  void Note(size_t row, const std::string &text);
  void Finish(size_t row, const RunEnd &end);
  // The whole table again from its top, as the terminal wraps it: a row that
  // grows by a line moves the rows below it. With mutex_ held.
  void Redraw();

  std::ostream &out_;
  std::ostream &err_;
  bool live_;
  Clock clock_;
  int columns_;
  std::mutex mutex_;
  std::vector<Row> rows_;
  size_t drawnLines_ = 0;  // on the screen, from the table's top to the cursor
};

}  // namespace tarnwick::flash
