#pragma once
// Whether a program may flash a file, from what its signature check found.

#include "tarnwick/signing/verify.h"

namespace tarnwick::signing {

enum class SignaturePolicy {
  // The console and the window: a signature is required once any trusted key is installed.
  RequiredWhenKeysInstalled,
  // tarnwick-flash: an unsigned file is flashed; a signature that is there must verify.
  CheckedWhenPresent,
  // tarnwick-flash --require-signature.
  Required,
};

// A signature that is there but does not verify always refuses.
bool MayFlash(SignaturePolicy policy, const Verification &verification, bool anyTrustedKey);

}  // namespace tarnwick::signing
