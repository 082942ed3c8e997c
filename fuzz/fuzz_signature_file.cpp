// minisign signature and public key files over arbitrary bytes: each is taken
// or refused with a reason, never anything else; a signature taken writes back
// as the signer writes it and reads again the same, and verifying it ends in a verdict.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <tarnwick/signing/minisign.h>
#include <tarnwick/signing/verify.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace tarnwick::signing;
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  const Parsed<PublicKey> key = ParsePublicKey(text);
  if (!key.value && key.problem.empty()) std::abort();
  const Parsed<SignatureFile> parsed = ParseSignatureFile(text);
  if (!parsed.value) {
    if (parsed.problem.empty()) std::abort();
    return 0;
  }
  // A "\r" that ends the comment is taken as part of its line break.
  if (!parsed.value->trustedComment.ends_with('\r')) {
    const Parsed<SignatureFile> again =
        ParseSignatureFile(SignatureFileText(*parsed.value, "fuzz"));
    if (!again.value || again.value->trustedComment != parsed.value->trustedComment ||
        again.value->signature != parsed.value->signature ||
        again.value->globalSignature != parsed.value->globalSignature ||
        again.value->keyId != parsed.value->keyId ||
        again.value->algorithm != parsed.value->algorithm) {
      std::abort();
    }
  }
  PublicKey trusted;
  trusted.id = parsed.value->keyId;
  const std::vector<PublicKey> keys = {trusted};
  const Verification result = Verify(std::span(data, size), text, keys);
  if (result.verdict == Verdict::NotSigned) std::abort();
  return 0;
}
