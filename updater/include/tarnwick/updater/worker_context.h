#pragma once
// Everything a worker thread (monitor, poll, prompt) reaches.

#include <chrono>
#include <string>

#include <tarnwick/transport/hid_api.h>

#include "app_mode_device.h"
#include "shared_state.h"
#include "sleeper.h"
#include "user_interface.h"

namespace tarnwick {

inline constexpr std::chrono::milliseconds kPollPeriod{100};

struct WorkerContext {
  SharedState &state;
  AppModeDevice &appDevice;
  const HidApi &hid;
  Sleeper &sleeper;
  UserInterface &ui;
  std::string programFolder;  // with its trailing separator, or empty for the current directory
};

}  // namespace tarnwick
