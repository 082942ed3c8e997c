// Each verdict of a firmware file's signature, made by our signer, by
// Debian's minisign (fixtures) and by hand for the legacy form.
#include "tarnwick/signing/verify.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "signing_fixtures.h"
#include "tarnwick/signing/signer.h"
#include "temp_file.h"

namespace {

using namespace tarnwick::signing;
using tarnwick::testing::Bytes;

// Made on first use and kept for the whole run, so each call gives the same pair and a signature
// made in one place verifies with the public key fetched in another.
const KeyPair &Vendor() {
  static const KeyPair pair = GenerateKeyPair();
  return pair;
}

// A second valid pair, for a key that did not sign.
const KeyPair &Other() {
  static const KeyPair pair = GenerateKeyPair();
  return pair;
}

// The legacy "Ed" form, which our signer does not write: over the bytes themselves.
SignatureFile LegacySignature(std::string_view data, const SecretKey &key, std::string comment) {
  SignatureFile signature;
  signature.algorithm = SignatureAlgorithm::Legacy;
  signature.keyId = key.id;
  // Legacy signs the data itself, where the prehashed form signs a hash of it.
  crypto_sign_detached(signature.signature.data(), nullptr, Bytes(data).data(), data.size(),
                       key.key.data());
  signature.trustedComment = std::move(comment);
  // The global signature covers the signature bytes followed by the trusted comment, so it must be
  // made last. It is what ties the comment to this signature.
  std::string global(signature.signature.begin(), signature.signature.end());
  global += signature.trustedComment;
  crypto_sign_detached(signature.globalSignature.data(), nullptr, Bytes(global).data(),
                       global.size(), key.key.data());
  return signature;
}

// The three inputs of Verify. The data is a small firmware text; a signature without a value
// stands for a file that has none.
struct Signed {
  std::string data = ":0000000100\n:000000000402AABBCCDD00\n";
  std::optional<std::string> signature;
  std::vector<PublicKey> trusted;
};

// The change is applied to a correctly signed file, so the expected verdict is the effect of that
// one change.
struct VerdictCase {
  const char *name;
  std::function<void(Signed &)> change;
  Verdict verdict;
};

// Every case runs for both algorithms, which makes 24 tests out of 12 cases.
class VerdictTest : public testing::TestWithParam<std::tuple<SignatureAlgorithm, VerdictCase>> {};

// Signs the data with the vendor's key, lets the case spoil one of the inputs, then verifies. Data
// changed at that point no longer fits its signature, as nothing is signed again.
TEST_P(VerdictTest, Verify_NamesTheCause) {
  const auto &[algorithm, c] = GetParam();
  Signed file;
  const SignatureFile signature =
      algorithm == SignatureAlgorithm::Prehashed
          ? Sign(Bytes(file.data), Vendor().secretKey, "timestamp:1\tfile:x.cyacd\thashed")
          : LegacySignature(file.data, Vendor().secretKey, "file:x.cyacd");
  file.signature = SignatureFileText(signature, "test");
  // The vendor's key comes second, so even the unchanged file verifies only if the search goes
  // past the first key.
  file.trusted = {Other().publicKey, Vendor().publicKey};
  c.change(file);

  const Verification result = Verify(Bytes(file.data), file.signature, file.trusted);
  EXPECT_EQ(result.verdict, c.verdict) << VerificationText(result);
  if (c.verdict == Verdict::Good) {
    EXPECT_EQ(result.trustedComment, signature.trustedComment);
  } else {
    EXPECT_TRUE(result.trustedComment.empty()) << "an unverified comment must not be shown";
  }
  // The text must name the key that signed, so the user can tell which one is not trusted.
  if (c.verdict == Verdict::UntrustedKey) {
    ASSERT_TRUE(result.keyId);
    EXPECT_NE(VerificationText(result).find(KeyIdText(Vendor().publicKey.id)), std::string::npos)
        << VerificationText(result);
  }
}

// The 18 is the length of the searched text, so at is the comment's first character: "timestamp"
// becomes "fimestamp" and "file" becomes "gile". The leading line break matters, as "untrusted
// comment: " in the first line holds the same words.
std::string ChangeTrustedComment(std::string text) {
  const size_t at = text.find("\ntrusted comment: ") + 18;
  text[at] = text[at] == 'f' ? 'g' : 'f';
  return text;
}

// Byte 13 of the data is the first digit of the second line: 11 characters and a line break come
// first, then the colon at 12. Flipping its lowest bit turns 0 into 1, still a hex digit, so only
// the signature can tell.
INSTANTIATE_TEST_SUITE_P(
    Files, VerdictTest,
    testing::Combine(
        testing::Values(SignatureAlgorithm::Prehashed, SignatureAlgorithm::Legacy),
        testing::Values(
            VerdictCase{"Good", [](Signed &) {}, Verdict::Good},
            VerdictCase{"OneByteChanged", [](Signed &f) { f.data[13] ^= 0x01; },
                        Verdict::FileChanged},
            VerdictCase{"ByteAppended", [](Signed &f) { f.data += '\n'; }, Verdict::FileChanged},
            VerdictCase{"AnotherFilesSignature",
                        [](Signed &f) {
                          // A sound signature by the trusted vendor key, but over other data, so
                          // the verdict is about the file and not about the key.
                          f.signature = SignatureFileText(
                              Sign(Bytes(":0000000100\n"), Vendor().secretKey, "file:y.cyacd"),
                              "test");
                        },
                        Verdict::FileChanged},
            VerdictCase{"KeyNotTrusted", [](Signed &f) { f.trusted = {Other().publicKey}; },
                        Verdict::UntrustedKey},
            VerdictCase{"NoKeyAtAll", [](Signed &f) { f.trusted.clear(); }, Verdict::UntrustedKey},
            // A key ID can be copied: the key behind it must still have made the signature.
            VerdictCase{"AnotherKeyWithTheSameId",
                        [](Signed &f) {
                          // The ID matches, so the key counts as known, but the check against its
                          // bytes fails. That looks the same as changed data, hence FileChanged
                          // and not UntrustedKey.
                          PublicKey impostor = Other().publicKey;
                          impostor.id = Vendor().publicKey.id;
                          f.trusted = {impostor};
                        },
                        Verdict::FileChanged},
            VerdictCase{"ImpostorKeyFirst",
                        [](Signed &f) {
                          // The first key with the right ID fails and the second one fits, so one
                          // failed match must not end the search.
                          PublicKey impostor = Other().publicKey;
                          impostor.id = Vendor().publicKey.id;
                          f.trusted = {impostor, Vendor().publicKey};
                        },
                        Verdict::Good},
            VerdictCase{"NotSigned", [](Signed &f) { f.signature.reset(); }, Verdict::NotSigned},
            VerdictCase{"NotSignedNoKey",
                        [](Signed &f) {
                          // With both missing, the absent signature decides: NotSigned, not
                          // UntrustedKey.
                          f.signature.reset();
                          f.trusted.clear();
                        },
                        Verdict::NotSigned},
            VerdictCase{"Truncated",
                        [](Signed &f) { f.signature->resize(f.signature->size() / 2); },
                        Verdict::SignatureDamaged},
            VerdictCase{"TrustedCommentChanged",
                        [](Signed &f) { f.signature = ChangeTrustedComment(*f.signature); },
                        Verdict::TrustedCommentNotVerified})),
    [](const auto &param) {
      // The prefix keeps the names apart between the two algorithms, as in ED_Good and Ed_Good.
      return std::string(std::get<0>(param.param) == SignatureAlgorithm::Prehashed ? "ED_"
                                                                                   : "Ed_") +
             std::get<1>(param.param).name;
    });

TEST(Verify, MinisignsOwnSignaturesVerifyAndAChangedFileDoesNot) {
  const auto key = ParsePublicKey(tarnwick::testing::kMinisignPublicKey).value;
  ASSERT_TRUE(key);
  const std::vector<PublicKey> trusted = {*key};
  for (std::string_view signature : {tarnwick::testing::kMinisignPrehashedSignature,
                                     tarnwick::testing::kMinisignLegacySignature}) {
    const Verification good =
        Verify(Bytes(tarnwick::testing::kMinisignSignedText), signature, trusted);
    EXPECT_EQ(good.verdict, Verdict::Good) << VerificationText(good);
    EXPECT_EQ(KeyIdText(*good.keyId), tarnwick::testing::kMinisignKeyId);
    // One letter in the other case, with the length unchanged.
    EXPECT_EQ(Verify(Bytes("hellO\n"), signature, trusted).verdict, Verdict::FileChanged);
  }
}

// Covers the step before Verify, reading the signature from a path, where the kind and size of
// what is found there already settle some verdicts.
TEST(Verify, VerifyWithSignatureFile_ReadsASmallRegularFileOnly) {
  tarnwick::testing::TempFolder folder;
  const std::string data = ":0000000100\n";
  const std::string signature = SignatureFileText(Sign(Bytes(data), Vendor().secretKey, "c"), "t");
  const std::vector<PublicKey> trusted = {Vendor().publicKey};
  // Writes a file and returns its path. The unnamed stream is closed at the end of its statement,
  // so the text is on disk before the path is used.
  const auto write = [&](const std::string &name, const std::string &text) {
    std::ofstream((folder.path() / name).string(), std::ios::binary) << text;
    return (folder.path() / name).string();
  };
  // A signature file padded to a megabyte is not read whole: it is damaged.
  const std::string padded = write("padded.minisig", signature + std::string(1 << 20, '\n'));
  // Something is at this path but can't be read as a signature, so it must count as damaged.
  // NotSigned is kept for a path with nothing there, a difference that matters because some
  // policies let an unsigned file flash.
  std::filesystem::create_directory(folder.path() / "folder.minisig");
  struct Case {
    std::string path;
    Verdict verdict;
  };
  for (const Case &c :
       {Case{write("good.minisig", signature), Verdict::Good},
        Case{(folder.path() / "missing.minisig").string(), Verdict::NotSigned},
        Case{padded, Verdict::SignatureDamaged},
        Case{(folder.path() / "folder.minisig").string(), Verdict::SignatureDamaged}}) {
    const Verification result = VerifyWithSignatureFile(Bytes(data), c.path, trusted);
    EXPECT_EQ(result.verdict, c.verdict) << c.path << ": " << VerificationText(result);
  }
}

}  // namespace
