/*
 * Turns a verdict into the decision to flash: a good signature passes under each policy, a bad one
 * under none, so the policy matters only for unsigned files.
 */
#include "tarnwick/signing/policy.h"

namespace tarnwick::signing {

bool MayFlash(SignaturePolicy policy, const Verification &verification, bool anyTrustedKey) {
  if (verification.verdict == Verdict::Good) return true;
  if (verification.verdict != Verdict::NotSigned) return false;
  switch (policy) {
    case SignaturePolicy::RequiredWhenKeysInstalled:
      return !anyTrustedKey;
    case SignaturePolicy::CheckedWhenPresent:
      return true;
    case SignaturePolicy::Required:
      break;
  }
  // Required ends here, as would a value outside the enum: unsigned is refused.
  return false;
}

}  // namespace tarnwick::signing
