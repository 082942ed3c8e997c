#pragma once
// Making a key pair and signing a file, for vendors who do not use minisign.
// The secret key is kept as minisign -G -W keeps it: not encrypted, so its
// file must be readable by its owner only.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tarnwick/signing/minisign.h"

namespace tarnwick::signing {

struct SecretKey {
  KeyId id{};
  // libsodium's Ed25519 secret key: the seed, then the public key.
  std::array<uint8_t, 64> key{};
};

struct KeyPair {
  PublicKey publicKey;
  SecretKey secretKey;
};

KeyPair GenerateKeyPair();

// minisign's secret key file, unencrypted; minisign -S -W signs with it too.
std::string SecretKeyText(const SecretKey &key);
// Reads an unencrypted minisign secret key file; an encrypted one is refused.
Parsed<SecretKey> ParseSecretKey(std::string_view text);

// A prehashed ("ED") signature of the bytes, with the trusted comment given.
SignatureFile Sign(std::span<const uint8_t> data, const SecretKey &key, std::string trustedComment);

// minisign's own trusted comment: "timestamp:<seconds>\tfile:<name>\thashed".
std::string DefaultTrustedComment(int64_t unixSeconds, std::string_view fileName);

}  // namespace tarnwick::signing
