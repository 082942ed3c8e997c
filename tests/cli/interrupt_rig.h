#pragma once
// An update over the simulated device interrupted at a chosen step, and the
// time from the interrupt to the end of the run: virtual time for the tests
// (waits return at once, and only those after the interrupt are counted),
// real time for the benchmark.

#include <chrono>
#include <filesystem>
#include <string>

#include <tarnwick/sim/simulated_setup.h>
#include <tarnwick/tools/cyacd_writer.h>

namespace tarnwick::console::rig {

enum class Step {
  Question,
  Restart,
  WaitForBootloader,
  EnterBootloader,
  SendData,
  ProgramRow,
  VerifyRow,
  SilentRead,
  VerifyChecksum,
  Exit,
  WaitForApplication,
};

struct NamedStep {
  Step step;
  const char *name;
};

inline constexpr NamedStep kSteps[] = {
    {Step::Question, "the question"},
    {Step::Restart, "the restart request"},
    {Step::WaitForBootloader, "waiting for the bootloader"},
    {Step::EnterBootloader, "Enter Bootloader"},
    {Step::SendData, "a row's Send Data"},
    {Step::ProgramRow, "Program Row"},
    {Step::VerifyRow, "Verify Row"},
    {Step::SilentRead, "a read waiting on a silent device"},
    {Step::VerifyChecksum, "Verify Checksum"},
    {Step::Exit, "Exit Bootloader"},
    {Step::WaitForApplication, "waiting for the application"},
};

enum class Time { Virtual, Real };

struct InterruptedRun {
  int exitCode = -1;
  std::string output;
  bool raised = false;  // the step was reached and the interrupt sent
  std::chrono::microseconds latency{0};
};

class InterruptRig {
 public:
  InterruptRig(Time time, const std::filesystem::path &folder);

  // One run from the device as it is, with SIGINT at the step.
  InterruptedRun RunInterruptedAt(Step step);
  // One run to its end, the update accepted; returns the exit code.
  int RunToTheEnd(std::string &output);

  bool FlashEqualsImage() const;
  sim::SimulatedSetup &setup() { return setup_; }

 private:
  Time time_;
  std::string folder_;
  tools::CyacdOptions image_;
  // Away long enough after a restart that the threads wait for it to come back.
  sim::SimulatedSetup setup_{{.absentEnumerations = 8}};
};

}  // namespace tarnwick::console::rig
