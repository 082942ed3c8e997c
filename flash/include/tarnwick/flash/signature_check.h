#pragma once
// tarnwick-flash's signature check: a signature beside the file (or named with
// --signature) is checked whenever it is there, --require-signature asks for
// one. Over the very bytes that are then written, before any device is touched.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <tarnwick/signing/minisign.h>
#include <tarnwick/signing/verify.h>

namespace tarnwick::flash {

struct SignatureOptions {
  std::vector<signing::PublicKey> trustedKeys;
  std::string signatureFile;  // --signature FILE; empty: FILE.minisig beside the file
  bool required = false;      // --require-signature
};

struct SignatureCheck {
  signing::Verification verification;
  std::string refusal;  // empty: the file may be written
};

// fileName as the user named it ("-": standard input, which has a signature
// only when signatureFile names one).
SignatureCheck CheckSignature(std::span<const uint8_t> bytes, const std::string &fileName,
                              const SignatureOptions &options);

// "signed by key 0123456789ABCDEF (trusted comment: ...)"; empty for none.
std::string SignerText(const signing::Verification &verification);

}  // namespace tarnwick::flash
