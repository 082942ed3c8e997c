/*
 * Tells a run's start, progress, notes and end in one of two forms: text for a person, or one JSON
 * object a line for a program. The text form splits its output, with progress and success on one
 * stream and the rest on the other, and remembers whether a progress bar is still on the line. The
 * JSON form sends each event through one Write, which adds the port and keeps lines whole.
 */
#include <tarnwick/flash/reporter.h>

#include <ostream>

#include <nlohmann/json.hpp>

#include <tarnwick/flash/json_line.h>
#include <tarnwick/frontend/progress_bar.h>

#include "text_format.h"

namespace tarnwick::flash {

void TextReporter::Start(const RunStart &start) {
  started_ = std::chrono::steady_clock::now();
  if (quiet_) return;
  err_ << start.action << ": " << start.file << " (" << start.rows << " rows) on " << start.device
       << '\n';
}

void TextReporter::Progress(uint32_t done, uint32_t total) {
  if (!progressBar_ || quiet_) return;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  // The carriage return draws over the previous bar, and the three spaces cover what a slightly
  // longer one left behind.
  out_ << '\r'
       << frontend::ProgressLine(static_cast<int32_t>(done), static_cast<int32_t>(total), seconds)
       << "   " << std::flush;
  barShown_ = true;
}

void TextReporter::Note(const std::string &text) {
  if (!quiet_) err_ << text << '\n';
}

void TextReporter::Finish(const RunEnd &end) {
  // The bar has no line end of its own, so the result would otherwise run on behind it.
  if (barShown_) out_ << '\n';
  barShown_ = false;
  if (quiet_ && end.exitCode == 0) return;
  std::ostream &line = end.exitCode == 0 ? out_ : err_;
  line << end.action << ": " << end.message;
  if (end.version) line << "; the device runs firmware " << VersionText(*end.version);
  line << '\n';
}

void JsonReporter::Write(nlohmann::json json, bool flush) {
  if (!port_.empty()) json["port"] = port_;
  const std::string line = JsonLine(json);
  // An empty lock holds nothing, which serves a reporter without a shared mutex.
  std::unique_lock<std::mutex> lock;
  if (lock_ != nullptr) lock = std::unique_lock(*lock_);
  out_ << line << '\n';
  // Progress lines may wait in the buffer; the next start, note or result pushes them out.
  if (flush) out_.flush();
}

void JsonReporter::Start(const RunStart &start) {
  nlohmann::json json{{"event", "start"},
                      {"action", start.action},
                      {"file", start.file},
                      {"device", start.device},
                      {"rows", start.rows}};
  // A port_ of the reporter's own wins, because Write puts it in afterwards.
  if (port_.empty() && !start.port.empty()) json["port"] = start.port;
  Write(std::move(json), true);
}

void JsonReporter::Progress(uint32_t done, uint32_t total) {
  Write({{"event", "progress"}, {"done", done}, {"total", total}}, false);
}

void JsonReporter::Note(const std::string &text) {
  Write({{"event", "note"}, {"text", text}}, true);
}

void JsonReporter::Finish(const RunEnd &end) {
  nlohmann::json json{{"event", "result"},
                      {"action", end.action},
                      {"exit_code", end.exitCode},
                      {"message", end.message}};
  // The "result" key is present even without a result, as null, while "result_text" is then left
  // out.
  json["result"] = end.result ? nlohmann::json(*end.result) : nlohmann::json(nullptr);
  if (end.result) json["result_text"] = end.resultText;
  if (end.version) {
    json["version"] = *end.version;
    json["firmware"] = VersionText(*end.version);
  }
  Write(std::move(json), true);
}

}  // namespace tarnwick::flash
