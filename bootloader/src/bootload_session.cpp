/*
 * Keeps the session's transport in two slots, one per kind, and hands it out as a single link
 * together with the checksum type.
 */
#include "bootload_session.h"

namespace tarnwick::bootloader {

BootloadResult BootloadSession::UsableLink(Link *link) const {
  const BootloaderTransport *plain = transport();
  // The plain transport wins; the one with a context is looked at only when the plain slot is
  // null.
  link->transport = plain != nullptr ? TransportRef(plain) : TransportRef(contextTransport());
  link->checksumType = checksumType();
  return link->transport.Validate();
}

void BootloadSession::SetTransport(TransportRef comm) {
  transport_.store(comm.plain(), std::memory_order_relaxed);
  contextTransport_.store(comm.withContext(), std::memory_order_relaxed);
}

void BootloadSession::Reset() {
  SetTransport({});
  setChecksumType(0);
  rowRanges_.Clear();
  ClearAbortRequest();
  ReleaseHeldAbort();
  dataFile_.Close();
}

}  // namespace tarnwick::bootloader
