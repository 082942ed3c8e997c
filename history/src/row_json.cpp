/*
 * Turns rows and their times into text for output and storage. UtcText and ParseUtcText are a
 * pair: the history stores what the first writes and reads it back with the second, so their
 * formats must change together. RowJson uses UtcText for its start and end.
 */
#include "tarnwick/history/history.h"

#include <cstdio>

namespace tarnwick::history {
namespace {

// Both arms are made json so that the conditional has one type; an unset value becomes null and
// its key stays in the object.
template <typename T>
nlohmann::json OrNull(const std::optional<T> &value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace

std::string UtcText(Time time) {
  // floor rounds towards the past, so the clock part is not negative before 1970 either: one
  // second before the epoch gives day -1 and 23:59:59.
  auto day = std::chrono::floor<std::chrono::days>(time);
  std::chrono::year_month_day date{day};
  std::chrono::hh_mm_ss clock{time - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

std::optional<Time> ParseUtcText(std::string_view text) {
  int year = 0;
  unsigned month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
  char zone = 0;
  // sscanf needs a terminating zero, which a string_view does not promise.
  std::string copy(text);
  if (std::sscanf(copy.c_str(), "%4d-%2u-%2uT%2d:%2d:%2d%c", &year, &month, &day, &hour, &minute,
                  &second, &zone) != 7 ||
      zone != 'Z' || copy.size() != 20) {
    return std::nullopt;
  }
  std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                   std::chrono::day(day)};
  // date.ok() refuses days such as 2027-02-30. The tests below zero are needed because %2d also
  // accepts a sign, and a leap second, 60, is refused.
  if (!date.ok() || hour > 23 || minute > 59 || second > 59 || hour < 0 || minute < 0 ||
      second < 0) {
    return std::nullopt;
  }
  return std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
         std::chrono::seconds(second);
}

nlohmann::json RowJson(const Row &row) {
  nlohmann::json file = nullptr;
  if (row.file) {
    file = {{"name", row.file->name}, {"size", row.file->size}, {"sha256", row.file->sha256}};
  }
  nlohmann::json failure = nullptr;
  if (row.failure) {
    failure = {{"where", row.failure->where},
               {"array", OrNull(row.failure->array)},
               {"row", OrNull(row.failure->row)},
               {"line", OrNull(row.failure->line)}};
  }
  return {{"schema", 1},
          {"event", "history"},
          {"id", row.id},
          {"start", UtcText(row.start)},
          {"end", UtcText(row.end)},
          {"duration_ms", row.duration.count()},
          {"program", row.program},
          {"program_version", row.programVersion},
          {"action", row.action},
          {"model", row.model},
          {"port", row.port},
          {"serial", OrNull(row.serial)},
          {"mode_before", OrNull(row.modeBefore)},
          {"version_before", OrNull(row.versionBefore)},
          {"version_after", OrNull(row.versionAfter)},
          {"file", file},
          {"signer", row.signer},
          {"exit_code", row.exitCode},
          {"exit_name", row.exitName},
          {"failure", failure}};
}

}  // namespace tarnwick::history
