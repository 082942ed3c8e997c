#pragma once
// What carries the bootloader's packets on the host side: the HID link, the
// simulated device, test fakes. The library's C++ interface defines it.

#include <tarnwick/cybtldr.hpp>

namespace tarnwick {

using PacketTransport = cybtldr::Transport;

}  // namespace tarnwick
