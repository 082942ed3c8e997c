#pragma once
// The updater's own texts, shared by every front end.

#include <tarnwick/device/model_names.h>

namespace tarnwick::texts {

inline constexpr const char *kInstallDriver =
    "Please install the update driver, then plug in " TARNWICK_MODEL_NAMES_OR ".";
// The line while no device is found. Linux needs no driver (the kernel's own
// and the udev rule serve the devices), so there it only asks for the device.
#ifdef _WIN32
inline constexpr const char *kNoDevice = kInstallDriver;
#else
inline constexpr const char *kNoDevice = "Plug in " TARNWICK_MODEL_NAMES_OR ".";
#endif
// Only a platform that tells a refused device from an absent one (Linux, where
// the udev rule grants access) shows this in place of kInstallDriver.
inline constexpr const char *kNoPermission =
    "The device is plugged in, but this user may not open it. Install the udev rule (from the "
    "package or cmake --install), then plug the device in again.";
// Windows, where WinUSB lets one program at a time open the device; the search
// goes on, so closing the other program is enough.
inline constexpr const char *kDeviceInUse =
    "Another program is using the device. Close that program, and the updater will go on.";
inline constexpr const char *kUpdating = "Updating device...";
inline constexpr const char *kUpToDateFormat = "Device with version %d.%d.%d is up to date!";
inline constexpr const char *kUpdateFailed = "Firmware update failed";
inline constexpr const char *kDeviceUnreachable =
    "The device could not be read. Unplug it, plug it in again and start the updater again.";
inline constexpr const char *kNoBootloader =
    "The device did not restart for the update. Unplug it, plug it in again and start the "
    "updater again.";
inline constexpr const char *kNoApplication =
    "The device did not start its new firmware. Unplug it, plug it in again and start the "
    "updater again: it will finish the update.";
// The windows' line once the question was answered Cancel; their File menu asks again.
inline constexpr const char *kPostponed =
    "The update was postponed. Choose File > Check again to be asked again.";
inline constexpr const char *kUpdateQuestion =
    "Device update available\nClick OK to start updating";
inline constexpr const char *kUpdateCaption = "Update Available";
// Asked when a window is closed while an update runs.
inline constexpr const char *kCloseDuringUpdate =
    "The update is still running; closing now leaves the device in its bootloader until the "
    "updater runs again.";
inline constexpr const char *kWindowTitle = TARNWICK_WINDOW_TITLE;

}  // namespace tarnwick::texts
