/*
 * Makes minisign-format Ed25519 keys and signatures with libsodium. The two halves of a new key
 * pair share one random ID, and the secret half can be written as two lines of text and read back
 * through a parser that checks layout and checksum. Signing yields two signatures, the second
 * covering the first plus the trusted comment. The helpers in the unnamed namespace rely on their
 * public callers to have started libsodium.
 */
#include "tarnwick/signing/signer.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "file_lines.h"

namespace tarnwick::signing {
namespace {

// "Ed", no key derivation ("\0\0": not encrypted), BLAKE2b checksum "B2", an
// unused salt (32) and limits (8 + 8), then key ID (8), key (64), checksum (32).
constexpr size_t kSecretKeySize = 2 + 2 + 2 + 32 + 8 + 8 + 8 + 64 + 32;
// Adds up to byte 54 for the ID, 62 for the key and 126 for the checksum, whose 32 bytes end at
// the total of 158.
constexpr size_t kKeyIdOffset = 2 + 2 + 2 + 32 + 8 + 8;
constexpr size_t kKeyOffset = kKeyIdOffset + 8;
constexpr size_t kChecksumOffset = kKeyOffset + 64;

// sodium_init returns 1 when the library is already running, so repeated calls are fine and only a
// negative result is a failure.
void InitSodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
}

// Hashes 74 bytes, the algorithm mark, the ID and the key (2 + 8 + 64), without a hash key. The
// salt and limits are not covered. Writer and parser both use it, so a change here makes existing
// key files fail to load.
std::array<uint8_t, 32> Checksum(const SecretKey &key) {
  std::vector<uint8_t> covered = {'E', 'd'};
  covered.insert(covered.end(), key.id.begin(), key.id.end());
  covered.insert(covered.end(), key.key.begin(), key.key.end());
  std::array<uint8_t, 32> checksum{};
  crypto_generichash(checksum.data(), checksum.size(), covered.data(), covered.size(), nullptr, 0);
  return checksum;
}

std::array<uint8_t, 64> SignDetached(std::string_view message, const SecretKey &key) {
  std::array<uint8_t, 64> signature{};
  // The length output is null because an Ed25519 signature is always 64 bytes.
  crypto_sign_detached(signature.data(), nullptr,
                       reinterpret_cast<const unsigned char *>(message.data()), message.size(),
                       key.key.data());
  return signature;
}

}  // namespace

KeyPair GenerateKeyPair() {
  InitSodium();
  KeyPair pair;
  crypto_sign_keypair(pair.publicKey.key.data(), pair.secretKey.key.data());
  randombytes_buf(pair.publicKey.id.data(), pair.publicKey.id.size());
  // The ID is random, not derived from the key; Verify looks keys up by it, so both halves must
  // carry the same one.
  pair.secretKey.id = pair.publicKey.id;
  return pair;
}

std::string SecretKeyText(const SecretKey &key) {
  InitSodium();
  // The zero fill matters: bytes 2 and 3 stay zero, which ParseSecretKey reads as "not encrypted",
  // and so do the salt and limits.
  std::vector<uint8_t> bytes(kSecretKeySize, 0);
  bytes[0] = 'E';
  bytes[1] = 'd';
  bytes[4] = 'B';
  bytes[5] = '2';
  std::copy(key.id.begin(), key.id.end(), bytes.begin() + kKeyIdOffset);
  std::copy(key.key.begin(), key.key.end(), bytes.begin() + kKeyOffset);
  const auto checksum = Checksum(key);
  std::copy(checksum.begin(), checksum.end(), bytes.begin() + kChecksumOffset);
  // The macro counts the terminating zero: 158 bytes give 212 characters plus 1, and the resize
  // below drops that last one from the text.
  std::string base64(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(base64.data(), base64.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  base64.resize(base64.size() - 1);
  sodium_memzero(bytes.data(), bytes.size());
  return "untrusted comment: minisign secret key, not encrypted: keep this file private\n" +
         base64 + "\n";
}

Parsed<SecretKey> ParseSecretKey(std::string_view text) {
  InitSodium();
  const std::vector<std::string_view> lines = FileLines(text);
  if (lines.size() != 2 || !lines[0].starts_with("untrusted comment: ")) {
    return {std::nullopt, "not a minisign secret key file"};
  }
  std::vector<uint8_t> bytes(kSecretKeySize);
  size_t written = 0;
  const char *end = nullptr;
  // With an end pointer given, decoding stops at the first foreign character without failing, so
  // comparing `end` with the line's end is what rejects trailing text. A key that is too short is
  // caught by `written`.
  if (sodium_base642bin(bytes.data(), bytes.size(), lines[1].data(), lines[1].size(), nullptr,
                        &written, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      written != bytes.size() || end != lines[1].data() + lines[1].size() || bytes[0] != 'E' ||
      bytes[1] != 'd') {
    return {std::nullopt, "not a minisign Ed25519 secret key"};
  }
  // Tested before the checksum, so that a password-protected key gets this advice instead of a
  // checksum error.
  if (bytes[2] != 0 || bytes[3] != 0) {
    return {std::nullopt,
            "the secret key is encrypted with a password: sign with minisign, or make a key "
            "with --generate"};
  }
  SecretKey key;
  std::copy(bytes.begin() + kKeyIdOffset, bytes.begin() + kKeyOffset, key.id.begin());
  std::copy(bytes.begin() + kKeyOffset, bytes.begin() + kChecksumOffset, key.key.begin());
  const auto checksum = Checksum(key);
  const bool noChecksum = std::all_of(bytes.begin() + kChecksumOffset, bytes.end(),
                                      [](uint8_t byte) { return byte == 0; });
  // minisign -G -W leaves the checksum zero; one that is there must match.
  const bool matches = std::equal(checksum.begin(), checksum.end(),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(kChecksumOffset));
  // Wiped only after both checksum comparisons, which still read from the buffer.
  sodium_memzero(bytes.data(), bytes.size());
  if (!noChecksum && !matches) return {std::nullopt, "the secret key's checksum does not match"};
  return {key, {}};
}

SignatureFile Sign(std::span<const uint8_t> data, const SecretKey &key,
                   std::string trustedComment) {
  InitSodium();
  SignatureFile signature;
  signature.algorithm = SignatureAlgorithm::Prehashed;
  signature.keyId = key.id;
  signature.signature = SignDetached(SignedMessage(SignatureAlgorithm::Prehashed, data), key);
  signature.trustedComment = std::move(trustedComment);
  // The first signature's 64 raw bytes followed by the comment, so neither can be exchanged
  // without breaking the global signature. Verify rebuilds the same bytes in the same order.
  std::string global(signature.signature.begin(), signature.signature.end());
  global += signature.trustedComment;
  signature.globalSignature = SignDetached(global, key);
  return signature;
}

// For 5 and "a.cyacd" the result is "timestamp:5", "file:a.cyacd" and "hashed", separated by tabs;
// the last word fits the prehashed algorithm that Sign uses.
std::string DefaultTrustedComment(int64_t unixSeconds, std::string_view fileName) {
  return "timestamp:" + std::to_string(unixSeconds) + "\tfile:" + std::string(fileName) +
         "\thashed";
}

}  // namespace tarnwick::signing
