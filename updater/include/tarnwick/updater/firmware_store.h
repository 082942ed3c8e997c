#pragma once
// The models' firmware images, each read and checked once: the question's
// check before the restart and the update job program from the same bytes,
// so the file cannot differ between them and no file handle is shared.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <tarnwick/cybtldr.hpp>
#include <tarnwick/device/device_descriptor.h>
#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/signing/minisign.h>

#include "run_failure.h"

namespace tarnwick {

struct CheckedImage {
  cybtldr::Image image;  // named by its path
  cybtldr::ImageSummary summary;
  // The bcdDevice of the application's device descriptor, which Ostrel's
  // images carry at the start of array 0's lowest row; none without one.
  std::optional<uint16_t> version;
};

// The application's device descriptor, which Ostrel's images carry at the
// start of array 0's lowest row; none for a file without one there.
std::optional<DeviceDescriptor> ApplicationDescriptorOf(const cybtldr::Image &image);
std::optional<uint16_t> ApplicationVersionOf(const cybtldr::Image &image);

// The model with this application product ID; null for none of ours.
const OstrelModel *ModelOfApplication(uint16_t appProductId);

class FirmwareStore {
 public:
  // Reads a whole file; the tests count and vary the reads through it.
  using Opener =
      std::function<std::optional<cybtldr::Image>(const std::string &path, cybtldr::Failure *)>;

  // programFolder ends with its separator (or is empty: the current directory).
  // Once any key is trusted (those of the program's key folders unless
  // given), only a file with a good signature by one of them is taken.
  explicit FirmwareStore(std::string programFolder, Opener opener = {},
                         std::optional<std::vector<signing::PublicKey>> trusted = std::nullopt);

  // The image for a bootloader product ID, read and checked on first use.
  // Null, with *failure saying why, for a file that cannot be read or fails the
  // check; a later call reads it again.
  std::shared_ptr<const CheckedImage> Get(uint16_t productId, RunFailure *failure);

 private:
  std::shared_ptr<const CheckedImage> Load(uint16_t productId, RunFailure *failure) const;

  const std::string programFolder_;
  const Opener opener_;
  const std::vector<signing::PublicKey> trusted_;
  std::mutex mutex_;
  std::map<uint16_t, std::shared_ptr<const CheckedImage>> images_;
};

}  // namespace tarnwick
