#pragma once
// Why a search opened nothing although a supported device is present: each
// reason has its own status line in place of the install line.

namespace tarnwick {

enum class SearchRefusal {
  None,          // opened, nothing supported present, or a failure without a line of its own
  NoPermission,  // this user may not open it (Linux without the udev rule)
  InUse,         // another program has it open (WinUSB serves one program at a time)
};

}  // namespace tarnwick
