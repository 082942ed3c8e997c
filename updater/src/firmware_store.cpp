#include "tarnwick/updater/firmware_store.h"

#include <utility>

#include "tarnwick/updater/firmware_path.h"
#include "tarnwick/updater/update_error.h"

namespace tarnwick {
namespace {

std::optional<cybtldr::Image> ReadFile(const std::string &path, cybtldr::Failure *failure) {
  return cybtldr::Image::Load(path, failure);
}

// "Could not open file: <path>" for a file that cannot be opened (the
// system's reason is in the failure's text); else the path, the line and
// the problem.
std::string FileText(const std::string &path, const cybtldr::Failure &failure) {
  if (failure.problem == CyBtldr_ImageUnreadable) return "Could not open file: " + path;
  return failure.InFile(path);
}

}  // namespace

FirmwareStore::FirmwareStore(std::string programFolder, Opener opener)
    : programFolder_(std::move(programFolder)), opener_(opener ? std::move(opener) : ReadFile) {}

std::shared_ptr<const CheckedImage> FirmwareStore::Get(uint16_t productId) {
  std::lock_guard lock(mutex_);
  auto &image = images_[productId];
  if (image == nullptr) image = Load(productId);
  return image;
}

std::shared_ptr<const CheckedImage> FirmwareStore::Load(uint16_t productId) const {
  const std::string path = BuildFirmwarePath(programFolder_, productId);
  cybtldr::Failure failure;
  std::optional<cybtldr::Image> image = opener_(path, &failure);
  auto checked = std::make_shared<CheckedImage>();
  if (image) failure = image->Check(&checked->summary);
  if (!image || failure.failed()) {
    throw UpdateError(FailureSite::FirmwareFile, FileText(path, failure), failure);
  }
  checked->image = std::move(*image);
  return checked;
}

}  // namespace tarnwick
