/*
 * Defines one process-wide atomic checksum type, which starts at 0.
 */
#include "packet_checksum_type.h"

namespace tarnwick::bootloader {

std::atomic<int32_t> PacketChecksumType{0};

}  // namespace tarnwick::bootloader
