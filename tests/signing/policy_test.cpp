// Which signature check results let each program flash.
#include "tarnwick/signing/policy.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tarnwick::signing;

// One verdict, with or without a trusted key installed, and the answer expected under each of the
// three policies.
struct PolicyCase {
  const char *name;
  Verdict verdict;
  bool anyTrustedKey;
  bool whenKeysInstalled;  // the console and the window
  bool whenPresent;        // tarnwick-flash
  bool required;           // tarnwick-flash --require-signature
};

class PolicyTest : public testing::TestWithParam<PolicyCase> {};

// Only the verdict is filled in and the rest of the Verification keeps its defaults, so the answer
// must follow from the verdict, the policy and whether there is a key.
TEST_P(PolicyTest, MayFlash_OnlyWhatThePolicyLets) {
  const PolicyCase &c = GetParam();
  Verification verification;
  verification.verdict = c.verdict;
  EXPECT_EQ(MayFlash(SignaturePolicy::RequiredWhenKeysInstalled, verification, c.anyTrustedKey),
            c.whenKeysInstalled);
  EXPECT_EQ(MayFlash(SignaturePolicy::CheckedWhenPresent, verification, c.anyTrustedKey),
            c.whenPresent);
  EXPECT_EQ(MayFlash(SignaturePolicy::Required, verification, c.anyTrustedKey), c.required);
}

// The policies differ only on an unsigned file. Without a key, RequiredWhenKeysInstalled lets it
// flash; with one it refuses, while CheckedWhenPresent still allows it and Required refuses both
// times. Good passes everywhere, and a signature that is there but fails is refused everywhere.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, PolicyTest,
    testing::Values(
        PolicyCase{"Good", Verdict::Good, true, true, true, true},
        PolicyCase{"NotSignedNoKey", Verdict::NotSigned, false, true, true, false},
        PolicyCase{"NotSignedWithAKey", Verdict::NotSigned, true, false, true, false},
        // Present but not verifying: refused, with or without keys.
        PolicyCase{"UntrustedKeyNoKey", Verdict::UntrustedKey, false, false, false, false},
        PolicyCase{"UntrustedKey", Verdict::UntrustedKey, true, false, false, false},
        PolicyCase{"FileChanged", Verdict::FileChanged, true, false, false, false},
        PolicyCase{"Damaged", Verdict::SignatureDamaged, true, false, false, false},
        PolicyCase{"DamagedNoKey", Verdict::SignatureDamaged, false, false, false, false},
        PolicyCase{"TrustedCommentChanged", Verdict::TrustedCommentNotVerified, true, false, false,
                   false}),
    [](const testing::TestParamInfo<PolicyCase> &param) { return std::string(param.param.name); });

}  // namespace
