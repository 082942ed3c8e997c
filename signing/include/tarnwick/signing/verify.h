#pragma once
// Whether a firmware file's bytes carry a good signature by a trusted key.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/signing/minisign.h"

namespace tarnwick::signing {

enum class Verdict {
  Good,
  NotSigned,
  UntrustedKey,               // signed, by a key none of the trusted ones has the ID of
  FileChanged,                // the signature does not match these bytes
  SignatureDamaged,           // malformed, truncated, unknown algorithm, unreadable
  TrustedCommentNotVerified,  // the file matches, the trusted comment was changed
};

struct Verification {
  Verdict verdict = Verdict::NotSigned;
  // The signature's key ID and trusted comment, as far as the signature file could be read.
  std::optional<KeyId> keyId;
  std::string trustedComment;
  // For a damaged signature: what is wrong with it.
  std::string problem;

  bool good() const { return verdict == Verdict::Good; }
};

// signatureText: the signature file's contents; nothing when there is none.
Verification Verify(std::span<const uint8_t> data, std::optional<std::string_view> signatureText,
                    std::span<const PublicKey> trusted);

// Reads the signature file (at most kMaxSignatureFileSize bytes; a missing one
// is NotSigned) and verifies as above.
Verification VerifyWithSignatureFile(std::span<const uint8_t> data,
                                     const std::string &signaturePath,
                                     std::span<const PublicKey> trusted);

// Where a file's detached signature lies: FILE.minisig.
std::string SignaturePathFor(const std::string &firmwarePath);

// One line that names the cause, for messages and logs.
std::string VerificationText(const Verification &verification);

}  // namespace tarnwick::signing
