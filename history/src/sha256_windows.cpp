#include <windows.h>
#include <bcrypt.h>

#include "tarnwick/history/history.h"

namespace tarnwick::history {

// Windows' own SHA-256 (bcrypt.dll ships with it), so the Windows build
// carries no crypto library of its own for the history.
std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
  unsigned char digest[32];
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(
          BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    return {};
  }
  NTSTATUS status = BCryptHash(algorithm, nullptr, 0, const_cast<PUCHAR>(bytes.data()),
                               static_cast<ULONG>(bytes.size()), digest, sizeof digest);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!BCRYPT_SUCCESS(status)) {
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
