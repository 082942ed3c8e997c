#pragma once

#include <tarnwick/cybtldr.h>

#include <atomic>
#include <cstdint>

#include "exchange.h"
#include "line_reader.h"
#include "row_range.h"

namespace tarnwick::bootloader {

// Everything one bootload keeps between calls: the current transport, the
// packet checksum type, the row ranges, the abort request, and the data file
// that CyBtldr_OpenDataFile and the runner read. The CyBtldr_ functions work
// on ProcessSession(); the library's own code and its tests may make others.
//
// What another thread may touch (CyBtldr_Abort, or a look at the transport or
// the checksum type while a run goes on) is a relaxed atomic; the data file is
// for the thread of the bootload only.
class BootloadSession {
 public:
  constexpr BootloadSession() = default;
  BootloadSession(const BootloadSession &) = delete;
  BootloadSession &operator=(const BootloadSession &) = delete;

  // The plain transport of the bootload in progress, or none.
  const BootloaderTransport *transport() const {
    return transport_.load(std::memory_order_relaxed);
  }
  // The transport with a context of the bootload in progress, or none.
  const CyBtldr_Transport *contextTransport() const {
    return contextTransport_.load(std::memory_order_relaxed);
  }

  // Selects the packet checksum: 1 is CRC-16, anything else the byte sum. The
  // runner sets it from each firmware header; every command built for this
  // session, and the CyBtldr_Create...Cmd builders for ProcessSession(), use it.
  int32_t checksumType() const { return checksumType_.load(std::memory_order_relaxed); }
  void setChecksumType(int32_t type) { checksumType_.store(type, std::memory_order_relaxed); }

  const RowRangeTable &rowRanges() const { return rowRanges_; }

  // CyBtldr_Abort: a run on this session stops before its next row. A run
  // clears the request when it starts.
  void RequestAbort() { abortRequested_.store(true, std::memory_order_relaxed); }
  void ClearAbortRequest() { abortRequested_.store(false, std::memory_order_relaxed); }
  // CyBtldr_AbortContext: as RequestAbort, but the request holds until a run
  // ends, so one asked before the run starts is not lost.
  void HoldAbort() { abortHeld_.store(true, std::memory_order_relaxed); }
  void ReleaseHeldAbort() { abortHeld_.store(false, std::memory_order_relaxed); }
  bool abortHeld() const { return abortHeld_.load(std::memory_order_relaxed); }
  bool abortRequested() const {
    return abortRequested_.load(std::memory_order_relaxed) ||
           abortHeld_.load(std::memory_order_relaxed);
  }

  LineReader &dataFile() { return dataFile_; }

  // The bootload operations as cybtldr.h describes their CyBtldr_ functions,
  // with this session's transport, checksum type and row ranges.
  BootloadResult Start(const BootloaderTransport *comm, uint32_t expSiId, uint8_t expSiRev,
                       uint32_t *blVersion);
  BootloadResult Start(const CyBtldr_Transport *comm, uint32_t expSiId, uint8_t expSiRev,
                       uint32_t *blVersion);
  BootloadResult GetApplicationStatus(uint8_t appId, uint8_t *isValid, uint8_t *isActive);
  BootloadResult SetApplicationStatus(uint8_t appId);
  BootloadResult ProgramRow(uint8_t arrayId, uint16_t rowNum, const uint8_t *buf, uint16_t size);
  BootloadResult EraseRow(uint8_t arrayId, uint16_t rowNum);
  BootloadResult VerifyRow(uint8_t arrayId, uint16_t rowNum, uint8_t checksum);
  BootloadResult VerifyApplication();
  BootloadResult End();

  // Back to the state of a new session without sending anything: no
  // transport, checksum type 0, no row ranges, no abort request, no data
  // file. For tests of the C front, which all share ProcessSession().
  void Reset();

 private:
  BootloadResult StartWith(TransportRef comm, uint32_t expSiId, uint8_t expSiRev,
                           uint32_t *blVersion);
  void SetTransport(TransportRef comm);
  // The current transport and checksum type, and whether the transport is
  // usable (see TransportRef::Validate).
  BootloadResult UsableLink(Link *link) const;

  std::atomic<const BootloaderTransport *> transport_{nullptr};
  std::atomic<const CyBtldr_Transport *> contextTransport_{nullptr};
  std::atomic<int32_t> checksumType_{0};
  RowRangeTable rowRanges_;
  std::atomic<bool> abortRequested_{false};
  std::atomic<bool> abortHeld_{false};
  LineReader dataFile_;
};

// The session behind the CyBtldr_ functions without a context (defined in
// c_front.cpp).
BootloadSession &ProcessSession();

}  // namespace tarnwick::bootloader
