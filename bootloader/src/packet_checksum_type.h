#pragma once

#include <cstdint>

#include "bootload_session.h"

namespace tarnwick::bootloader {

// The checksum type of the CyBtldr_ functions' session, which the
// CyBtldr_Create...Cmd builders follow: for tests and benchmarks that build
// packets through the C interface. The library's own code asks its session.
inline void SetPacketChecksumType(int32_t type) { ProcessSession().setChecksumType(type); }

inline int32_t GetPacketChecksumType() { return ProcessSession().checksumType(); }

}  // namespace tarnwick::bootloader
