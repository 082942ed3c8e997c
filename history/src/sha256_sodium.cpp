/*
 * Hashes bytes with libsodium's SHA-256 and returns the 32-byte digest as 64 lower-case
 * hexadecimal digits.
 */
#include <sodium.h>

#include "tarnwick/history/history.h"

namespace tarnwick::history {

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, bytes.data(), bytes.size());
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

}  // namespace tarnwick::history
