/*
 * Finds, reads and checks the firmware image for a bootloader product ID, and keeps a good one for
 * later callers. Get holds the mutex while Load runs, so callers that ask at the same moment wait
 * instead of reading the file twice. Load goes from the folder search to the opener, the image's
 * own check and the signature policy, and reads the version out of the image only after all of
 * them pass.
 */
#include "tarnwick/updater/firmware_store.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

#include <tarnwick/device/device_descriptor.h>
#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/signing/policy.h>
#include <tarnwick/signing/trusted_keys.h>
#include <tarnwick/signing/verify.h>

#include "tarnwick/updater/firmware_path.h"

namespace tarnwick {
namespace {

std::optional<cybtldr::Image> ReadFile(const std::string &path, cybtldr::Failure *failure) {
  return cybtldr::Image::Load(path, failure);
}

}  // namespace

// Walks the image line by line, passing over the first line as the header, and keeps the data of
// the lowest row of array 0. Rows may therefore stand in the file in any order.
std::optional<DeviceDescriptor> ApplicationDescriptorOf(const cybtldr::Image &image) {
  const std::span<const uint8_t> bytes = image.bytes();
  std::optional<uint16_t> lowestRow;
  std::vector<uint8_t> lowest;
  uint8_t data[768];
  size_t start = 0;
  for (bool header = true; start < bytes.size(); header = false) {
    size_t end = start;
    while (end < bytes.size() && bytes[end] != '\n') ++end;
    size_t length = end - start;
    // Lines may end in CR LF; the CR must not reach the row parser.
    if (length > 0 && bytes[start + length - 1] == '\r') --length;
    uint8_t arrayId = 0;
    uint16_t rowNum = 0;
    uint16_t size = 0;
    uint8_t checksum = 0;
    const auto *line = reinterpret_cast<const char *>(bytes.data() + start);
    // A line that does not parse as a row is passed over, and of two lines with the same row
    // number the first is kept.
    if (!header &&
        CyBtldr_ParseRowData(static_cast<uint32_t>(length), line, &arrayId, &rowNum, data, &size,
                             &checksum) == Success &&
        arrayId == 0 && (!lowestRow || rowNum < *lowestRow)) {
      lowestRow = rowNum;
      lowest.assign(data, data + std::min<size_t>(size, sizeof data));
    }
    start = end + 1;
  }
  // Only a device descriptor (its length and type first) of Ostrel's counts: a
  // file without one has other bytes there.
  const std::optional<DeviceDescriptor> descriptor = ParseDeviceDescriptor(lowest);
  // The indexing relies on the test before it: the bytes are looked at only once the parse has
  // succeeded.
  if (!descriptor || lowest[0] != kDeviceDescriptorSize || lowest[1] != 1 ||
      descriptor->vendorId != kOstrelVendorId) {
    return std::nullopt;
  }
  return descriptor;
}

std::optional<uint16_t> ApplicationVersionOf(const cybtldr::Image &image) {
  const std::optional<DeviceDescriptor> descriptor = ApplicationDescriptorOf(image);
  if (!descriptor) return std::nullopt;
  return descriptor->bcdDevice;
}

const OstrelModel *ModelOfApplication(uint16_t appProductId) {
  for (const OstrelModel &model : kOstrelModels) {
    if (model.appProductId == appProductId) return &model;
  }
  return nullptr;
}

// An empty opener falls back to reading from disk. A list of keys that is given but empty stays
// empty; only a missing one loads the program's keys. That load reads programFolder_, which must
// therefore stay declared before trusted_.
FirmwareStore::FirmwareStore(std::string programFolder, Opener opener,
                             std::optional<std::vector<signing::PublicKey>> trusted)
    : programFolder_(std::move(programFolder)),
      opener_(opener ? std::move(opener) : ReadFile),
      trusted_(trusted ? std::move(*trusted)
                       : signing::LoadProgramKeys(programFolder_, {}).PublicKeys()) {}

std::shared_ptr<const CheckedImage> FirmwareStore::Get(uint16_t productId, RunFailure *failure) {
  std::lock_guard lock(mutex_);
  auto &image = images_[productId];
  // A failed load leaves the entry null, so the next call tries the file again.
  if (image == nullptr) image = Load(productId, failure);
  return image;
}

std::shared_ptr<const CheckedImage> FirmwareStore::Load(uint16_t productId,
                                                        RunFailure *failed) const {
  // The first folder that has the file; when none has, the program's own, whose
  // failure names every folder searched.
  const std::vector<std::string> folders = FirmwareFolders(programFolder_);
  std::string path;
  std::error_code ignored;
  for (const std::string &folder : folders) {
    path = BuildFirmwarePath(folder, productId);
    // With an error code, exists does not throw; a folder that cannot be looked into counts as one
    // without the file.
    if (std::filesystem::exists(path, ignored)) break;
    path.clear();
  }
  const bool found = !path.empty();
  if (!found) path = BuildFirmwarePath(programFolder_, productId);
  cybtldr::Failure failure;
  std::optional<cybtldr::Image> image = opener_(path, &failure);
  auto checked = std::make_shared<CheckedImage>();
  if (image) failure = image->Check(&checked->summary);
  if (!image || failure.failed()) {
    if (failed != nullptr) {
      *failed = FailureOfFile(failure, path);
      // The list is handed over only when no folder had the file, since FileProblem then names the
      // folders in place of the path.
      if (!found && failure.problem == CyBtldr_ImageUnreadable) failed->searched = folders;
    }
    return nullptr;
  }
  // Checked over the bytes that the job then programs.
  const signing::Verification signature =
      trusted_.empty() ? signing::Verification{}
                       : signing::VerifyWithSignatureFile(
                             image->bytes(), signing::SignaturePathFor(path), trusted_);
  if (!signing::MayFlash(signing::SignaturePolicy::RequiredWhenKeysInstalled, signature,
                         !trusted_.empty())) {
    // The file itself is fine: the problem names the signature.
    const cybtldr::Failure unsigned_ = cybtldr::Failure::OfFile(
        FileError, CyBtldr_ImageFine,
        signing::VerificationText(signature) + "; only a file signed by a trusted key is written");
    if (failed != nullptr) *failed = FailureOfFile(unsigned_, path);
    return nullptr;
  }
  // The image is moved only now because the signature check reads its bytes; from here on it must
  // be reached through checked.
  checked->image = std::move(*image);
  checked->version = ApplicationVersionOf(checked->image);
  return checked;
}

}  // namespace tarnwick
