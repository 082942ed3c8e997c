/*
 * Builds the exception for a failed update: the text becomes what(), carried with the site,
 * bootloader failure and link failure.
 */
#include "tarnwick/updater/update_error.h"

#include <utility>

namespace tarnwick {

UpdateError::UpdateError(FailureSite site, std::string text, cybtldr::Failure failure,
                         std::string linkFailure)
    : std::runtime_error(std::move(text)),
      site_(site),
      failure_(std::move(failure)),
      linkFailure_(std::move(linkFailure)) {}

}  // namespace tarnwick
