#include "tarnwick/updater/status_line.h"

#include <array>
#include <cstdio>

#include <tarnwick/device/firmware_version.h>

#include "tarnwick/updater/identities.h"
#include "tarnwick/updater/texts.h"
#include "tarnwick/updater/user_interface.h"

namespace tarnwick {
namespace {

const char *SearchLine(SearchRefusal refusal) {
  switch (refusal) {
    case SearchRefusal::NoPermission:
      return texts::kNoPermission;
    case SearchRefusal::InUse:
      return texts::kDeviceInUse;
    case SearchRefusal::None:
      break;
  }
  return texts::kNoDevice;
}

}  // namespace

std::string UpToDateLine(uint16_t version) {
  const std::array<int, 3> parts = FirmwareVersionParts(version);
  char line[64];
  std::snprintf(line, sizeof line, texts::kUpToDateFormat, parts[0], parts[1], parts[2]);
  return line;
}

std::string VersionText(uint16_t version) { return FirmwareVersionText(version); }

std::string UpdateOffer::Line() const {
  // An older file is offered too (a step back is the user's to take), but said so.
  return model + ": firmware " + VersionText(version) + " \u2192 " +
         (newVersion ? VersionText(*newVersion) + (*newVersion < version ? " (older)" : "")
                     : std::string("the version of its firmware file"));
}

PaintView DecideStatus(const StateSnapshot &state, const CommandLine &command) {
  const ProgressView progress{state.rowsDone, state.rowsTotal};
  // A failure stays on screen even when the device comes back current (all rows written, a later
  // step failed), so the line agrees with the run's outcome.
  if (state.updateStarted && state.failure.failed()) {
    return {ViewKind::Failed, DescribeFailure(state.failure, command).text, progress};
  }
  // The up-to-date rule comes next, so the line changes from "Updating
  // device..." as soon as a pass after the update reads a current version.
  if (state.deviceState == 0 && IsCurrentFirmwareVersion(state.deviceVersion)) {
    return {ViewKind::UpToDate, UpToDateLine(state.deviceVersion), progress};
  }
  if (state.updateStarted) return {ViewKind::Updating, texts::kUpdating, progress};
  if (state.deviceState == 0 && state.updateDeclined && !state.promptOpen) {
    return {ViewKind::Postponed, texts::kPostponed, progress};
  }
  if (state.deviceState == 0) return {ViewKind::Question, "", progress};
  return {ViewKind::Searching, SearchLine(state.searchRefusal), progress};
}

}  // namespace tarnwick
