#pragma once
// A stand-in for the hidapi calls of tarnwick::HidApi, over the devices of one
// process-wide current bus (hidapi's own functions take no context either).
// Set the bus before a front starts and clear it after every thread that
// uses the table has been joined.
//
// Paths are "sim:<index on the bus>"; enumeration lists devices present in
// bootloader mode. hid_read_timeout never waits: with no response pending it
// returns 0 at once, as a timeout. hid_write expects report ID 0 first.

#include <tarnwick/updater/hid_api.h>

#include "simulated_bus.h"

namespace tarnwick::sim {

void SetCurrentSimulatedBus(SimulatedBus *bus);
SimulatedBus *CurrentSimulatedBus();

const HidApi &SimulatedHidApi();

}  // namespace tarnwick::sim
