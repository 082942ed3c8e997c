#include <tarnwick/flash/station.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/flash/json_line.h>
#include <tarnwick/updater/worker_context.h>

namespace tarnwick::flash {
namespace {

// Passes a run's events on but keeps its end, which the station tells once
// the run's line is recorded: a result on the screen is a line in the report.
// The end wakes the station, whose clock for a device gone since its run
// starts then.
class EndKeeper final : public Reporter {
 public:
  EndKeeper(std::unique_ptr<Reporter> inner, std::atomic<bool> &done, Sleeper &station)
      : inner_(std::move(inner)), done_(done), station_(station) {}
  void Start(const RunStart &start) override { inner_->Start(start); }
  void Progress(uint32_t done, uint32_t total) override { inner_->Progress(done, total); }
  void Note(const std::string &text) override { inner_->Note(text); }
  void Finish(const RunEnd &end) override {
    end_ = end;
    done_ = true;
    station_.Wake();
  }
  // After the run's thread has been joined.
  const RunEnd &end() const { return end_; }
  void Tell() { inner_->Finish(end_); }

 private:
  std::unique_ptr<Reporter> inner_;
  std::atomic<bool> &done_;
  Sleeper &station_;
  RunEnd end_;
};

// One arrival at a port, from its run's start until the device has gone.
struct Arrival {
  BootloaderEntry device;
  std::optional<uint16_t> versionBefore;
  std::string started;
  std::unique_ptr<EndKeeper> reporter;
  std::thread thread;
  std::atomic<bool> done{false};
  int exitCode = kExitSuccess;
  bool recorded = false;  // joined, its line written and its result told
  bool seenSinceDone = false;
  bool takenAway = false;                // by the station's operator, once recorded
  std::chrono::milliseconds goneFor{0};  // since the run was recorded, while not seen
};

class Station {
 public:
  Station(const FlashPlatform &platform, const FlashRequest &request,
          const ReporterFactory &reporterFor, const StationOptions &options,
          frontend::Interruption *interruption)
      : platform_(platform),
        request_(request),
        reporterFor_(reporterFor),
        options_(options),
        interruption_(interruption) {
    if (!options_.now) options_.now = UtcNow;
    if (interruption_ != nullptr) {
      listener_ = interruption_->AddListener([&sleeper = platform_.sleeper] { sleeper.Wake(); });
    }
  }
  ~Station() {
    if (interruption_ != nullptr) interruption_->RemoveListener(listener_);
  }
  Station(const Station &) = delete;
  Station &operator=(const Station &) = delete;

  StationEnd Watch() {
    while (!Interrupted() && !Counted() && end_.reportProblem.empty()) {
      RecordEnded();
      if (!end_.reportProblem.empty()) break;
      Scan();
      if (Counted()) break;
      const std::chrono::milliseconds waited =
          platform_.sleeper.WaitForDevices(DeviceWait::Bootloader, kPollPeriod, NextDeadline());
      for (auto &[port, arrival] : arrivals_) {
        if (arrival->recorded && !arrival->seenSinceDone) arrival->goneFor += waited;
      }
    }
    for (auto &[port, arrival] : arrivals_) {
      if (!arrival->recorded) Record(*arrival);
    }
    return end_;
  }

 private:
  bool Interrupted() const {
    return interruption_ != nullptr && interruption_->signalNumber() != 0;
  }
  // Until the first port to free, of a device gone since its run; none: no limit.
  std::chrono::milliseconds NextDeadline() const {
    std::chrono::milliseconds next = kForever;
    for (const auto &[port, arrival] : arrivals_) {
      if (!arrival->recorded || arrival->seenSinceDone) continue;
      next = std::min(next, kApplicationWaitLimit - arrival->goneFor);
    }
    return next;
  }

  bool Counted() const {
    return options_.count > 0 && started_ >= static_cast<size_t>(options_.count);
  }

  void RecordEnded() {
    for (auto &[port, arrival] : arrivals_) {
      if (arrival->done && !arrival->recorded) Record(*arrival);
    }
  }

  // Joins the run's thread, writes its line, then tells its result.
  void Record(Arrival &arrival) {
    arrival.thread.join();
    arrival.recorded = true;
    const RunEnd &end = arrival.reporter->end();
    // Its run saw it back in application mode: gone from now on, it has left.
    if (end.version) arrival.seenSinceDone = true;
    WriteLine(arrival);
    arrival.reporter->Tell();
    arrival.reporter.reset();
    ++end_.runs;
    end_.worst = WorstExitCode(end_.worst, arrival.exitCode);
    const DeviceRun run{arrival.device, arrival.exitCode};
    if (options_.ended) options_.ended(run);
    if (platform_.stationOperator != nullptr) {
      arrival.takenAway = platform_.stationOperator->TakeAway(run.device.port);
    }
  }

  void WriteLine(const Arrival &arrival) {
    if (!options_.report) return;
    const RunEnd &end = arrival.reporter->end();
    nlohmann::json line{{"port", arrival.device.port},
                        {"model", ModelName(arrival.device.productId)},
                        {"product_id", arrival.device.productId},
                        {"exit_code", arrival.exitCode},
                        {"message", end.message},
                        {"start", arrival.started},
                        {"end", options_.now()}};
    line["version_before"] =
        arrival.versionBefore ? nlohmann::json(*arrival.versionBefore) : nlohmann::json(nullptr);
    line["version_after"] = end.version ? nlohmann::json(*end.version) : nlohmann::json(nullptr);
    const std::string problem = options_.report(JsonLine(line) + '\n');
    if (!problem.empty() && end_.reportProblem.empty()) end_.reportProblem = problem;
  }

  // Starts a run for each device at a port without one; forgets the ports
  // whose device has gone since its run, so that the next arrival there runs.
  void Scan() {
    std::map<std::string, std::pair<BootloaderEntry, std::optional<uint16_t>>> present;
    for (const BootloaderEntry &device :
         ListBootloaderDevices(platform_.hid, platform_.appDevice)) {
      // Where places can be told, one that cannot is leaving as it is listed (its run
      // just ended); taken by its path it would be a second arrival of that device.
      if (platform_.appDevice.CanRestartAt() && !platform_.appDevice.LocationOf(device.path))
        continue;
      if (Matches(request_.selector, device))
        present.try_emplace(device.port, device, std::nullopt);
    }
    for (const AppModeEntry &app : platform_.appDevice.List()) {
      if (!options_.appModeArrivals || !Matches(request_.selector, app)) continue;
      present.try_emplace(app.location,
                          BootloaderEntry{"", app.vendorId, app.productId, app.location},
                          app.version);
    }
    for (auto it = arrivals_.begin(); it != arrivals_.end();) {
      Arrival &arrival = *it->second;
      const bool here = present.contains(it->first);
      if (arrival.recorded && here) arrival.seenSinceDone = true;
      // A device that never comes back frees its port after the longest wait for one.
      const bool gone = arrival.takenAway ||
                        (arrival.recorded && !here &&
                         (arrival.seenSinceDone || arrival.goneFor >= kApplicationWaitLimit));
      it = gone ? arrivals_.erase(it) : std::next(it);
    }
    for (const auto &[port, found] : present) {
      if (Counted()) return;
      if (!arrivals_.contains(port)) Start(found.first, found.second);
    }
  }

  void Start(const BootloaderEntry &device, std::optional<uint16_t> versionBefore) {
    auto arrival = std::make_unique<Arrival>();
    arrival->device = device;
    arrival->versionBefore = versionBefore;
    arrival->started = options_.now();
    arrival->reporter =
        std::make_unique<EndKeeper>(reporterFor_(device.port), arrival->done, platform_.sleeper);
    Arrival *a = arrival.get();
    arrival->thread = std::thread([this, a] {
      a->exitCode =
          RunFlash(platform_, RequestFor(request_, a->device), *a->reporter, interruption_);
    });
    arrivals_[device.port] = std::move(arrival);
    ++started_;
  }

  const FlashPlatform &platform_;
  const FlashRequest &request_;
  const ReporterFactory &reporterFor_;
  StationOptions options_;
  frontend::Interruption *interruption_;
  uint64_t listener_ = 0;
  // By port, from a run's start until its device has gone after it.
  std::map<std::string, std::unique_ptr<Arrival>> arrivals_;
  size_t started_ = 0;
  StationEnd end_;
};

}  // namespace

std::string UtcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

StationEnd RunStation(const FlashPlatform &platform, const FlashRequest &request,
                      const ReporterFactory &reporterFor, const StationOptions &options,
                      frontend::Interruption *interruption) {
  return Station(platform, request, reporterFor, options, interruption).Watch();
}

}  // namespace tarnwick::flash
