#include <tarnwick/flash/firmware_match.h>

#include <tarnwick/device/ostrel_usb.h>

#include "firmware_identity.h"
#include "text_format.h"

namespace tarnwick::flash {
namespace {

std::string Shown(const std::string &fileName) {
  return fileName == "-" ? std::string("The file on standard input") : fileName;
}

std::string DeviceAt(const std::string &location) {
  return location.empty() ? std::string("the device") : "the device at " + location;
}

}  // namespace

MatchVerdict MatchFirmware(const std::optional<DeviceDescriptor> &file, const std::string &fileName,
                           const MatchTarget &target, MatchOverrides overrides) {
  MatchVerdict verdict;
  if (!file) {
    verdict.warning = Shown(fileName) +
                      " does not say which model it is for (no device descriptor in it); "
                      "writing it unchecked";
    return verdict;
  }
  if (file->productId != target.appProductId) {
    const std::string text =
        Shown(fileName) + " holds firmware for " + ApplicationModelName(file->productId) + "; " +
        DeviceAt(target.location) + " is a " + ApplicationModelName(target.appProductId) + ".";
    if (!overrides.force) {
      verdict.refusal = text + " Nothing was written; --force writes it anyway";
      return verdict;
    }
    verdict.warning = text + " Writing it anyway (--force)";
  }
  if (target.version && file->bcdDevice < *target.version) {
    const std::string text = Shown(fileName) + " holds firmware " + VersionText(file->bcdDevice) +
                             ", older than the " + VersionText(*target.version) + " on " +
                             DeviceAt(target.location) + ".";
    if (!overrides.allowOlder) {
      verdict.refusal = text + " Nothing was written; --allow-older writes it anyway";
      return verdict;
    }
    verdict.warning += (verdict.warning.empty() ? "" : ". ") + text + " Writing it anyway";
  }
  return verdict;
}

std::optional<uint16_t> AppProductIdOfBootloader(uint16_t bootloaderProductId) {
  for (const OstrelModel &model : kOstrelModels) {
    if (model.bootloaderProductId == bootloaderProductId) return model.appProductId;
  }
  return std::nullopt;
}

}  // namespace tarnwick::flash
