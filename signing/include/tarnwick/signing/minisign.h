#pragma once
// minisign's key and signature files, as Debian's minisign tool reads and
// writes them: Ed25519 keys with an 8-byte key ID, and detached signatures
// over the file ("Ed", the legacy form) or over its BLAKE2b-512 hash ("ED").

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::signing {

using KeyId = std::array<uint8_t, 8>;

// The key ID as minisign prints it: the little-endian number, in 16 upper-case hex digits.
std::string KeyIdText(const KeyId &id);

struct PublicKey {
  KeyId id{};
  std::array<uint8_t, 32> key{};
};

enum class SignatureAlgorithm {
  Legacy,     // "Ed": the signature is over the file's bytes
  Prehashed,  // "ED": over the BLAKE2b-512 hash of the file's bytes
};

struct SignatureFile {
  SignatureAlgorithm algorithm = SignatureAlgorithm::Prehashed;
  KeyId keyId{};
  std::array<uint8_t, 64> signature{};
  std::string trustedComment;
  // Over signature || trustedComment, so that the comment cannot be changed alone.
  std::array<uint8_t, 64> globalSignature{};
};

// A parse either gives the value or says what is wrong with the text.
template <typename T>
struct Parsed {
  std::optional<T> value;
  std::string problem;
};

// Both files are a few lines; anything longer is not one of them.
inline constexpr size_t kMaxKeyFileSize = 4096;
inline constexpr size_t kMaxSignatureFileSize = 4096;

Parsed<PublicKey> ParsePublicKey(std::string_view text);
Parsed<SignatureFile> ParseSignatureFile(std::string_view text);

std::string PublicKeyText(const PublicKey &key);
std::string SignatureFileText(const SignatureFile &signature, std::string_view untrustedComment);

// What a signature of the algorithm covers: the bytes, or their BLAKE2b-512 hash.
std::string SignedMessage(SignatureAlgorithm algorithm, std::span<const uint8_t> data);

}  // namespace tarnwick::signing
