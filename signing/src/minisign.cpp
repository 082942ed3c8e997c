/*
 * Converts minisign public keys and signatures between their text files and their fields, and
 * builds the bytes that a signature covers. Parsing splits the text into lines, decodes each
 * base64 line to an exact size and copies the fields out at fixed offsets; writing joins the same
 * fields in the same order. A failed parse returns a problem text and no value. No signature is
 * verified here: a parsed one is only well formed.
 */
#include "tarnwick/signing/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "file_lines.h"

namespace tarnwick::signing {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// Called at the start of each function that needs libsodium; repeated calls are harmless, as
// sodium_init then returns 1.
void InitSodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
}

// Exactly size bytes of standard base64 with padding, and nothing beside them.
std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text, size_t size) {
  std::vector<uint8_t> bytes(size);
  size_t written = 0;
  const char *end = nullptr;
  // Too many bytes make the call itself fail, too few show in written. Because end is passed,
  // libsodium accepts trailing characters and only reports where it stopped, so end must be
  // compared with the end of the text.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &written,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      written != size || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return bytes;
}

std::string EncodeBase64(std::span<const uint8_t> bytes) {
  // The length macro counts the terminating 0: 42 bytes need 56 characters, so it gives 57.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating 0
  return text;
}

// The caller must make sure that bytes holds at least from + N bytes; nothing is checked here. The
// parsers rely on the exact size that DecodeBase64 enforces.
template <size_t N>
void CopyOut(const std::vector<uint8_t> &bytes, size_t from, std::array<uint8_t, N> &out) {
  std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(from + N), out.begin());
}

}  // namespace

std::string KeyIdText(const KeyId &id) {
  std::string text;
  // The ID is stored lowest byte first, so it is printed from the back: bytes 01 02 03 04 05 06 07
  // 08 give 0807060504030201.
  for (auto byte = id.rbegin(); byte != id.rend(); ++byte) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", *byte);
    text += digits;
  }
  return text;
}

Parsed<PublicKey> ParsePublicKey(std::string_view text) {
  InitSodium();
  const std::vector<std::string_view> lines = FileLines(text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) {
    return {std::nullopt, "not a minisign public key file (a comment line, then the key)"};
  }
  // Two algorithm letters, the 8-byte key ID at offset 2 and the 32-byte key at offset 10.
  const auto bytes = DecodeBase64(lines[1], 2 + 8 + 32);
  if (!bytes) return {std::nullopt, "the key line is not a minisign public key"};
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    return {std::nullopt, "the key is not an Ed25519 key"};
  }
  PublicKey key;
  CopyOut(*bytes, 2, key.id);
  CopyOut(*bytes, 10, key.key);
  return {key, {}};
}

// Checks the lines in file order, so a truncated file is reported by the first part it lacks. Four
// lines are expected: untrusted comment, signature, trusted comment and global signature.
Parsed<SignatureFile> ParseSignatureFile(std::string_view text) {
  InitSodium();
  const std::vector<std::string_view> lines = FileLines(text);
  if (lines.empty() || !lines[0].starts_with(kUntrustedPrefix)) {
    return {std::nullopt, "the first line is not minisign's untrusted comment"};
  }
  if (lines.size() < 2) return {std::nullopt, "the signature line is missing"};
  const auto bytes = DecodeBase64(lines[1], 2 + 8 + 64);
  if (!bytes) return {std::nullopt, "the signature line is not a minisign signature"};
  SignatureFile signature;
  if ((*bytes)[0] == 'E' && (*bytes)[1] == 'd') {
    signature.algorithm = SignatureAlgorithm::Legacy;
  } else if ((*bytes)[0] == 'E' && (*bytes)[1] == 'D') {
    signature.algorithm = SignatureAlgorithm::Prehashed;
  } else {
    return {std::nullopt, "unknown signature algorithm"};
  }
  CopyOut(*bytes, 2, signature.keyId);
  CopyOut(*bytes, 10, signature.signature);
  if (lines.size() < 3 || !lines[2].starts_with(kTrustedPrefix)) {
    return {std::nullopt, "the trusted comment line is missing"};
  }
  // Kept byte for byte, spaces included, because the global signature covers this text.
  signature.trustedComment = std::string(lines[2].substr(kTrustedPrefix.size()));
  if (lines.size() < 4) return {std::nullopt, "the trusted comment's signature is missing"};
  const auto global = DecodeBase64(lines[3], 64);
  if (!global) return {std::nullopt, "the trusted comment's signature is not valid base64"};
  CopyOut(*global, 0, signature.globalSignature);
  if (lines.size() > 4) return {std::nullopt, "text after the signature"};
  return {signature, {}};
}

std::string PublicKeyText(const PublicKey &key) {
  InitSodium();
  std::vector<uint8_t> bytes = {'E', 'd'};
  bytes.insert(bytes.end(), key.id.begin(), key.id.end());
  bytes.insert(bytes.end(), key.key.begin(), key.key.end());
  return std::string(kUntrustedPrefix) + "minisign public key " + KeyIdText(key.id) + "\n" +
         EncodeBase64(bytes) + "\n";
}

// Neither comment may contain a line break, since ParseSignatureFile finds each part by its line
// number.
std::string SignatureFileText(const SignatureFile &signature, std::string_view untrustedComment) {
  InitSodium();
  std::vector<uint8_t> bytes = {
      'E', static_cast<uint8_t>(signature.algorithm == SignatureAlgorithm::Legacy ? 'd' : 'D')};
  bytes.insert(bytes.end(), signature.keyId.begin(), signature.keyId.end());
  bytes.insert(bytes.end(), signature.signature.begin(), signature.signature.end());
  return std::string(kUntrustedPrefix) + std::string(untrustedComment) + "\n" +
         EncodeBase64(bytes) + "\n" + std::string(kTrustedPrefix) + signature.trustedComment +
         "\n" + EncodeBase64(signature.globalSignature) + "\n";
}

std::string SignedMessage(SignatureAlgorithm algorithm, std::span<const uint8_t> data) {
  InitSodium();
  if (algorithm == SignatureAlgorithm::Legacy) return std::string(data.begin(), data.end());
  // The hash length is a BLAKE2b parameter that changes the whole result, so signer and verifier
  // must both use the full 64 bytes. The null key makes it a plain, unkeyed hash.
  std::string hash(crypto_generichash_BYTES_MAX, '\0');
  crypto_generichash(reinterpret_cast<unsigned char *>(hash.data()), hash.size(), data.data(),
                     data.size(), nullptr, 0);
  return hash;
}

}  // namespace tarnwick::signing
