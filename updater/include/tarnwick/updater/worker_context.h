#pragma once
// Everything a worker thread (monitor, poll, prompt) reaches.

#include <chrono>
#include <string>

#include <tarnwick/cybtldr.hpp>
#include <tarnwick/transport/hid_api.h>

#include "app_mode_device.h"
#include "firmware_store.h"
#include "run_failure.h"
#include "shared_state.h"
#include "sleeper.h"
#include "user_interface.h"

namespace tarnwick {

inline constexpr std::chrono::milliseconds kPollPeriod{100};
// A device restarts in a few seconds; the bootloader's first appearance on
// Windows may wait for its driver to be installed. 30 s covers both while
// someone is still watching, and then the run says what to do.
inline constexpr std::chrono::milliseconds kBootloaderWaitLimit{30'000};
inline constexpr std::chrono::milliseconds kApplicationWaitLimit{30'000};

struct WorkerContext {
  SharedState &state;
  AppModeDevice &appDevice;
  const HidApi &hid;
  Sleeper &sleeper;
  UserInterface &ui;
  // The models' images, read once for the question and the job.
  FirmwareStore &firmware;
  // The library context of the update job's run; any thread may abort it.
  cybtldr::Context &bootload;
  // How the program was started: the failure's message repeats its options.
  const CommandLine &command;
};

}  // namespace tarnwick
