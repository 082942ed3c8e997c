#pragma once
// The updater's controller: owns the worker threads and decides the status
// line. Front ends (GTK, Win32, console) call Start once, StartDueWorkers and
// Paint from their UI thread whenever UserInterface::Invalidate asked for it,
// and StopWorkers on exit.

#include <cstdint>
#include <memory>
#include <string>

#include <tarnwick/transport/hid_api.h>

#include "app_mode_device.h"
#include "firmware_store.h"
#include "paint_view.h"
#include "run_failure.h"
#include "sleeper.h"
#include "user_interface.h"

namespace tarnwick {

struct Platform {
  AppModeDevice &appDevice;
  const HidApi &hid;
  Sleeper &sleeper;
  std::string programFolder;  // folder of the .cyacd files, with its trailing separator
  FirmwareStore::Opener openFirmware = {};  // reads a whole file; empty: from the file system
  CommandLine command = {};  // how the program was started, for the failure's message
};

// How a run ended, for the console's exit code. StillOutdated: the update ran
// but the device came back with a version that is not current.
enum class Outcome { Running, UpToDate, Updated, Declined, Failed, StillOutdated };

class Controller {
 public:
  Controller(Platform platform, UserInterface &ui);
  ~Controller();  // runs StopWorkers
  Controller(const Controller &) = delete;
  Controller &operator=(const Controller &) = delete;

  // Starts the monitor thread. The poll thread starts at the first StartDueWorkers.
  void Start();

  // UI thread, before each Paint: starts what the state calls for, the poll
  // thread (at the first call, and again for a device restarted after it
  // ended) and the update question for an outdated device. Nothing once the
  // stop has been requested.
  void StartDueWorkers();

  // Any thread: what to draw, and nothing else.
  PaintView Paint() const;

  // The stop sequence; safe to run twice. Never waits for a device.
  void StopWorkers();

  // UI thread: after the question was answered Cancel, the next Paint asks it
  // again (the window's File > Check again). False when there is nothing to ask.
  bool OfferAgain();

  // The stop sequence's first step, which waits for nothing: from then on
  // StartDueWorkers starts no thread, so a UI thread may go on painting while
  // another thread runs StopWorkers.
  void RequestStop();

  // Any thread: a flash under way ends before its next row, with Exit Bootloader
  // sent; a flash that starts later ends before its first row.
  void AbortUpdate();

  Outcome outcome() const;
  // What ended a Failed run; kind None otherwise.
  RunFailure failure() const;
  const CommandLine &command() const;
  ProgressView progress() const;
  // The device was restarted for the update or its bootloader was found: a
  // run that ends now leaves it for the next run to finish.
  bool deviceTouched() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tarnwick
