#include "bootload_session.h"

#include "transport_check.h"

namespace tarnwick::bootloader {

BootloadResult BootloadSession::UsableLink(Link *link) const {
  link->transport = transport();
  link->checksumType = checksumType();
  return ValidateTransport(link->transport);
}

void BootloadSession::Reset() {
  transport_.store(nullptr, std::memory_order_relaxed);
  setChecksumType(0);
  rowRanges_.Clear();
  ClearAbortRequest();
  dataFile_.Close();
}

}  // namespace tarnwick::bootloader
