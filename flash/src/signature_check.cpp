/*
 * Decides whether a firmware file may be written, judging by its signature. CheckSignature finds
 * the signature file, has the bytes verified against the trusted keys and lets the policy decide;
 * an empty refusal means go ahead, otherwise it is the text for the user. SignerText names the
 * signer of a good verification.
 */
#include <tarnwick/flash/signature_check.h>

#include <filesystem>

#include <tarnwick/signing/policy.h>

namespace tarnwick::flash {

SignatureCheck CheckSignature(std::span<const uint8_t> bytes, const std::string &fileName,
                              const SignatureOptions &options) {
  SignatureCheck check;
  std::string path = options.signatureFile;
  // Standard input has no name to derive a signature path from, so the path stays empty unless the
  // user gave one.
  if (path.empty() && fileName != "-") path = signing::SignaturePathFor(fileName);
  std::error_code error;
  // A signature file the user named must exist, even when signatures are not required. The
  // error_code form returns false on a file system error instead of throwing.
  if (!options.signatureFile.empty() && !std::filesystem::is_regular_file(path, error)) {
    check.verification.verdict = signing::Verdict::SignatureDamaged;
    check.refusal = "the signature file " + path + " cannot be read. Nothing was written";
    return check;
  }
  if (!path.empty()) {
    check.verification = signing::VerifyWithSignatureFile(bytes, path, options.trustedKeys);
  }
  const signing::SignaturePolicy policy = options.required
                                              ? signing::SignaturePolicy::Required
                                              : signing::SignaturePolicy::CheckedWhenPresent;
  // The verdict alone doesn't decide: the policy and whether there are any trusted keys count too.
  // The verification is returned either way.
  if (signing::MayFlash(policy, check.verification, !options.trustedKeys.empty())) return check;
  const std::string shown = fileName == "-" ? std::string("standard input") : fileName;
  switch (check.verification.verdict) {
    case signing::Verdict::NotSigned:
      check.refusal = shown + " is not signed" + (path.empty() ? "" : " (no " + path + ")") +
                      ", and --require-signature asks for a signature. Nothing was written";
      break;
    case signing::Verdict::UntrustedKey:
      check.refusal = shown + ": " + signing::VerificationText(check.verification) +
                      ". Nothing was written; --key FILE adds a key to trust";
      break;
    default:
      check.refusal =
          shown + ": " + signing::VerificationText(check.verification) + ". Nothing was written";
      break;
  }
  return check;
}

std::string SignerText(const signing::Verification &verification) {
  // Both are needed: a verification that isn't good must not name a signer, and without a key id
  // there is none to name.
  if (!verification.good() || !verification.keyId) return {};
  return "signed by key " + signing::KeyIdText(*verification.keyId) +
         " (trusted comment: " + verification.trustedComment + ")";
}

}  // namespace tarnwick::flash
