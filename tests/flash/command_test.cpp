// tarnwick-flash's run as main starts it, over --simulate, with the lines it prints.

#include <tarnwick/flash/command.h>

#include <sstream>
#include <ostream>

#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/flash/traffic_log.h>

#include "flash_fixture.h"

namespace tarnwick::flash {
namespace {

// Gives the last line without its newline, or an empty string when nothing was printed.
std::string LastLine(const std::string &text) {
  std::istringstream in(text);
  std::string last;
  for (std::string line; std::getline(in, line);) last = line;
  return last;
}

struct ProgramEndCase {
  const char *name;
  bool exitLost;  // --simulate-fault exit
  bool wait;      // no --no-wait
  int exitCode;
  const char *lastLine;  // on standard output for success, else on standard error
};
void PrintTo(const ProgramEndCase &c, std::ostream *out) { *out << c.name; }

class ProgramEndTest : public ::testing::TestWithParam<ProgramEndCase> {};

TEST_P(ProgramEndTest, SaysWhatTheDeviceRunsOrWhatToDo) {
  const ProgramEndCase &c = GetParam();
  testing::TempFolder temp;
  const std::string file = (temp.path() / "image.cyacd").string();
  tools::WriteCyacd(DemoImage(), file);
  Command command;
  command.subcommand = Subcommand::Flash;
  command.request.file = file;
  command.request.restart = true;  // the simulated device starts in application mode
  command.request.waitForApplication = c.wait;
  command.simulation.simulate = true;
  if (c.exitLost) command.simulation.faults = {"exit"};
  testing_support::YieldingSleeper sleeper;
  std::ostringstream out;
  std::ostringstream err;

  EXPECT_EQ(RunCommand(command, sleeper, out, err, nullptr), c.exitCode);
  EXPECT_EQ(LastLine((c.exitCode == kExitSuccess ? out : err).str()).rfind(c.lastLine, 0), 0u)
      << out.str() << err.str();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramEndTest,
    ::testing::Values(ProgramEndCase{"Back", false, true, kExitSuccess,
                                     "program: success; the device runs firmware 7.7.1"},
                      ProgramEndCase{
                          "StaysInBootloader", true, true, kExitStaysInBootloader,
                          "program: its new firmware did not start within 30 s. The simulated "
                          "device ends with this run; --simulate-device FILE keeps one from run "
                          "to run"},
                      ProgramEndCase{"NoWait", true, false, kExitSuccess, "program: success"}),
    [](const auto &test) { return std::string(test.param.name); });

struct Ended {
  int code;
  nlohmann::json result;  // the last --json line
};

// One run as main starts it, with --json, in the virtual time of the simulated device.
Ended RunJson(Command command) {
  command.json = true;
  testing_support::YieldingSleeper sleeper;
  std::ostringstream out;
  std::ostringstream err;
  const int code = RunCommand(command, sleeper, out, err, nullptr);
  return {code, nlohmann::json::parse(LastLine(out.str()))};
}

// Each fault kind at the first, a middle and the last packet, recorded and
// replayed: the replay ends as the run did, with its exit code, its result and
// its message (the cause, the row and the advice), the recording's packet numbers too.
TEST(ReplayTest, EveryFaultAtTheFirstMiddleAndLastPacket_ReplaysWithTheRunsEnd) {
  testing::TempFolder temp;
  const std::string file = (temp.path() / "image.cyacd").string();
  const std::string recording = (temp.path() / "run.jsonl").string();
  tools::WriteCyacd(DemoImage(), file);
  Command recorded;
  recorded.subcommand = Subcommand::Flash;
  recorded.request.file = file;
  recorded.request.restart = true;
  recorded.request.timeoutMs = 200;
  recorded.simulation.simulate = true;
  recorded.record = recording;
  Command replayed;
  replayed.subcommand = Subcommand::Flash;
  replayed.request.file = file;
  replayed.request.timeoutMs = 200;
  replayed.replay = recording;

  ASSERT_EQ(RunJson(recorded).code, kExitSuccess);
  size_t packets = 0;  // Enter Bootloader is the first, Exit Bootloader the last
  for (const TrafficRecord &r : ReadTrafficLog(recording)) packets += r.dir == "write" ? 1 : 0;
  ASSERT_GT(packets, 10u);
  std::vector<std::string> faults = {"exit"};
  for (const char *kind : {"read", "write", "garble", "status=0x0A", "silent"}) {
    for (size_t at : {size_t{1}, packets / 2, packets}) {
      faults.push_back(std::string(kind) + "@" + std::to_string(at));
    }
  }
  for (const std::string &fault : faults) {
    SCOPED_TRACE(fault);
    recorded.simulation.faults = {fault};
    const Ended run = RunJson(recorded);
    const Ended replay = RunJson(replayed);
    EXPECT_EQ(replay.code, run.code);
    for (const char *key : {"result", "version"}) {
      EXPECT_EQ(replay.result.value(key, nlohmann::json()), run.result.value(key, nlohmann::json()))
          << key;
    }
    // The same failure, and then what a replay is: no device, and the replay again.
    const std::string said = run.result.value("message", std::string());
    const std::string replaySaid = replay.result.value("message", std::string());
    if (run.code == kExitSuccess) {
      EXPECT_EQ(replaySaid, said);
    } else {
      const std::string what = said.substr(0, said.find(". "));
      EXPECT_EQ(replaySaid.rfind(
                    what + ". This was a replay of " + recording + ": there was no device; ", 0),
                0u)
          << replaySaid << "\nafter: " << said;
    }
    if (fault == "exit") {
      EXPECT_EQ(run.code, kExitStaysInBootloader);
    }
  }
}

// Another program holds the right to flash (Windows' lock): a flash says who
// and touches nothing; list needs no such right.
TEST(RunOnPlatformTest, AFlashIsRefusedWhileAnotherProgramHoldsTheRightToFlash) {
  constexpr const char *kRefusal = "tarnwick.exe is using the devices on this computer";
  const struct {
    const char *name;
    Subcommand subcommand;
    bool json;
    int exitCode;
    const char *out;  // the start of standard output
    const char *err;
  } cases[] = {
      {"Program", Subcommand::Flash, false, kExitNoDevice, "",
       "tarnwick-flash: tarnwick.exe is using the devices on this computer\n"},
      {"ProgramJson", Subcommand::Flash, true, kExitNoDevice,
       "{\"event\":\"error\",\"exit_code\":3,\"message\":\"tarnwick.exe is using", ""},
      {"List", Subcommand::List, false, kExitSuccess, "application  7c2e:", ""},
  };
  testing::TempFolder temp;
  const std::string file = (temp.path() / "image.cyacd").string();
  tools::WriteCyacd(DemoImage(), file);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimulatedSetup setup;
    testing_support::YieldingSleeper sleeper;
    testing_support::TestPlatform platform(setup.appDevice, setup.hid, sleeper);
    platform.refusal = kRefusal;
    Command command;
    command.subcommand = c.subcommand;
    command.json = c.json;
    command.request.file = file;
    command.request.restart = true;
    std::ostringstream out;
    std::ostringstream err;

    EXPECT_EQ(RunOnPlatform(command, platform, out, err, nullptr), c.exitCode);
    EXPECT_EQ(out.str().rfind(c.out, 0), 0u) << out.str();
    EXPECT_EQ(err.str(), c.err);
    const bool flashes = c.subcommand == Subcommand::Flash;
    EXPECT_EQ(platform.asked, flashes ? std::vector<std::string>{"tarnwick-flash.exe"}
                                      : std::vector<std::string>{});
    EXPECT_EQ(setup.appDevice.restartRequestsSent(), 0u);
    EXPECT_EQ(platform.saves, flashes ? 0 : 1) << "a refused run leaves nothing to keep";
  }
}

}  // namespace
}  // namespace tarnwick::flash
