/*
 * Checks a file against its minisign signature and the trusted keys. The signature text is parsed,
 * keys are picked by ID, the file's signature is checked and then the global signature over the
 * trusted comment. The first step that fails sets the verdict and ends the check, so Good means
 * that both signatures held under the same key.
 */
#include "tarnwick/signing/verify.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

#include "bounded_file.h"

namespace tarnwick::signing {
namespace {

bool VerifyDetached(const std::array<uint8_t, 64> &signature, std::string_view message,
                    const PublicKey &key) {
  return crypto_sign_verify_detached(signature.data(),
                                     reinterpret_cast<const unsigned char *>(message.data()),
                                     message.size(), key.key.data()) == 0;
}

}  // namespace

Verification Verify(std::span<const uint8_t> data, std::optional<std::string_view> signatureText,
                    std::span<const PublicKey> trusted) {
  Verification result;
  if (!signatureText) return result;
  const Parsed<SignatureFile> parsed = ParseSignatureFile(*signatureText);
  if (!parsed.value) {
    result.verdict = Verdict::SignatureDamaged;
    result.problem = parsed.problem;
    return result;
  }
  const SignatureFile &signature = *parsed.value;
  // Set before any key is looked up, so the later verdicts can name the signer; a damaged
  // signature file leaves it empty.
  result.keyId = signature.keyId;
  std::vector<const PublicKey *> candidates;
  for (const PublicKey &key : trusted) {
    // Several trusted keys may share an ID, so all of them are kept. The pointers refer into the
    // caller's span.
    if (key.id == signature.keyId) candidates.push_back(&key);
  }
  if (candidates.empty()) {
    result.verdict = Verdict::UntrustedKey;
    return result;
  }
  // A legacy signature covers the bytes themselves: no copy of a large image for it.
  const std::string hash = signature.algorithm == SignatureAlgorithm::Prehashed
                               ? SignedMessage(signature.algorithm, data)
                               : std::string();
  // Only a view, into `hash` or into the caller's data, so `hash` has to live as long as the
  // checks below.
  const std::string_view message =
      signature.algorithm == SignatureAlgorithm::Prehashed
          ? std::string_view(hash)
          : std::string_view(reinterpret_cast<const char *>(data.data()), data.size());
  // Key IDs are not secret: a key that only copies the ID must not hide the one that signed.
  const auto key = std::find_if(candidates.begin(), candidates.end(), [&](const PublicKey *k) {
    return VerifyDetached(signature.signature, message, *k);
  });
  if (key == candidates.end()) {
    // A key with the right ID is trusted, but none of the candidates verifies the signature over
    // these bytes.
    result.verdict = Verdict::FileChanged;
    return result;
  }
  // Must match what Sign builds: 64 signature bytes, then the comment. It is checked with the key
  // that verified the file, not with another candidate.
  std::string global(signature.signature.begin(), signature.signature.end());
  global += signature.trustedComment;
  if (!VerifyDetached(signature.globalSignature, global, **key)) {
    result.verdict = Verdict::TrustedCommentNotVerified;
    return result;
  }
  result.verdict = Verdict::Good;
  // The comment is handed out only once verified; the other verdicts leave it unset.
  result.trustedComment = signature.trustedComment;
  return result;
}

Verification VerifyWithSignatureFile(std::span<const uint8_t> data,
                                     const std::string &signaturePath,
                                     std::span<const PublicKey> trusted) {
  const BoundedRead read = ReadBoundedFile(signaturePath, kMaxSignatureFileSize);
  // Only a missing file counts as unsigned. One that exists but cannot be read, or breaks the size
  // limit, is reported as damaged, because MayFlash can let unsigned files through but refuses
  // damaged signatures.
  if (read.status == BoundedRead::Status::Missing) return Verify(data, std::nullopt, trusted);
  if (read.status != BoundedRead::Status::Read) {
    Verification result;
    result.verdict = Verdict::SignatureDamaged;
    result.problem = signaturePath + ": " + BoundedReadProblem(read.status, kMaxSignatureFileSize);
    return result;
  }
  return Verify(data, read.text, trusted);
}

// Appended to the whole name, extension included: "a.cyacd" gives "a.cyacd.minisig".
std::string SignaturePathFor(const std::string &firmwarePath) { return firmwarePath + ".minisig"; }

std::string VerificationText(const Verification &verification) {
  // The ID is absent when no signature was parsed; the texts for those verdicts do not use it.
  const std::string key = verification.keyId ? KeyIdText(*verification.keyId) : std::string();
  switch (verification.verdict) {
    case Verdict::Good:
      return "good signature by key " + key + ", trusted comment: " + verification.trustedComment;
    case Verdict::NotSigned:
      return "the file is not signed";
    case Verdict::UntrustedKey:
      return "signed by key " + key + ", which this program does not trust";
    case Verdict::FileChanged:
      return "the file was changed after signing, or the signature is another file's";
    case Verdict::SignatureDamaged:
      return "the signature file is damaged: " + verification.problem;
    case Verdict::TrustedCommentNotVerified:
      return "the signature's trusted comment was changed after signing";
  }
  // Reached only by a value outside the enum, since each listed case returns.
  return {};
}

}  // namespace tarnwick::signing
