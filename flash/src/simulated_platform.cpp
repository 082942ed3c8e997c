#include <tarnwick/flash/simulated_platform.h>

#include <tarnwick/flash/simulated_app_mode_lister.h>
#include <tarnwick/frontend/simulated_session.h>

namespace tarnwick::flash {

int RunOnSimulatedDevice(const console::SimulationOptions &simulation, Sleeper &sleeper,
                         const PlatformBody &body) {
  console::SimulatedSession session(simulation);
  SimulatedAppModeLister lister(session.setup().bus);
  int code = 0;
  try {
    code = body(session.appDevice(), lister, session.hid(), sleeper);
  } catch (...) {
    session.Save();
    throw;
  }
  session.Save();
  return code;
}

}  // namespace tarnwick::flash
