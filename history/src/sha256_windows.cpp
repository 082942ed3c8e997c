#include <windows.h>
#include <bcrypt.h>

#include "tarnwick/history/history.h"

namespace tarnwick::history {

// Windows' own SHA-256 (bcrypt.dll ships with it), so the Windows build
// carries no crypto library of its own for the history.
std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
  unsigned char digest[32];
  if (!BCRYPT_SUCCESS(BCryptHash(BCRYPT_SHA256_ALG_HANDLE, nullptr, 0,
                                 const_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(bytes.size()),
                                 digest, sizeof digest))) {
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : digest) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

}  // namespace tarnwick::history
