// Reading and writing minisign's key and signature files, against files
// Debian's minisign wrote, and every way a signature file can be damaged.
#include "tarnwick/signing/minisign.h"

#include <gtest/gtest.h>

#include <string>

#include "signing_fixtures.h"
#include "tarnwick/signing/signer.h"

namespace {

using namespace tarnwick::signing;
using tarnwick::testing::kMinisignKeyId;
using tarnwick::testing::kMinisignLegacySignature;
using tarnwick::testing::kMinisignPrehashedSignature;
using tarnwick::testing::kMinisignPublicKey;
using tarnwick::testing::kMinisignSecretKey;

// Copies the text line by line with line number index, counted from 0, swapped for the given one.
// In a signature file 1 is the signature and 2 the trusted comment. The text must end with a line
// break; an index past the last line changes nothing.
std::string ReplaceLine(std::string_view text, size_t index, std::string_view line) {
  std::string result;
  size_t start = 0;
  for (size_t i = 0; start < text.size(); ++i) {
    const size_t end = text.find('\n', start);
    result += i == index ? std::string(line) : std::string(text.substr(start, end - start));
    result += '\n';
    start = end + 1;
  }
  return result;
}

TEST(Minisign, ParsePublicKey_ReadsMinisignsKeyAndItsIdAsMinisignPrintsIt) {
  const Parsed<PublicKey> key = ParsePublicKey(kMinisignPublicKey);
  ASSERT_TRUE(key.value) << key.problem;
  EXPECT_EQ(KeyIdText(key.value->id), kMinisignKeyId);
  // The comment line of the file names the key ID, so writing the key back must rebuild that line
  // from the ID as well as the base64 line.
  EXPECT_EQ(PublicKeyText(*key.value), kMinisignPublicKey);
}

TEST(Minisign, ParseSignatureFile_ReadsBothAlgorithmsAndWritesThemBackTheSame) {
  struct Case {
    std::string_view text;
    SignatureAlgorithm algorithm;
    std::string trustedComment;
  };
  for (const Case &c : {Case{kMinisignPrehashedSignature, SignatureAlgorithm::Prehashed,
                             "timestamp:1799093919\tfile:f.txt\thashed"},
                        Case{kMinisignLegacySignature, SignatureAlgorithm::Legacy, "my trusted"}}) {
    const Parsed<SignatureFile> parsed = ParseSignatureFile(c.text);
    ASSERT_TRUE(parsed.value) << parsed.problem;
    EXPECT_EQ(parsed.value->algorithm, c.algorithm);
    EXPECT_EQ(KeyIdText(parsed.value->keyId), kMinisignKeyId);
    EXPECT_EQ(parsed.value->trustedComment, c.trustedComment);
    // The untrusted comment is passed in, without its "untrusted comment: " prefix; everything
    // else comes from the parsed value, so an equal text shows that parsing lost nothing.
    EXPECT_EQ(SignatureFileText(*parsed.value, "signature from minisign secret key"), c.text);
  }
}

// Three harmless variants of one file must give the same signature, trusted comment and global
// signature as the original. A carriage return left on the trusted comment would show here, and
// would also break the global signature, which covers that comment.
TEST(Minisign, ParseSignatureFile_TakesWindowsLineEndsNoLastLineBreakAndBlankLinesAtTheEnd) {
  std::string crlf;
  for (char c : kMinisignPrehashedSignature)
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string unterminated(kMinisignPrehashedSignature);
  // Drops the final line break, so the global signature ends at the end of the text.
  unterminated.pop_back();
  const auto expected = ParseSignatureFile(kMinisignPrehashedSignature).value;
  ASSERT_TRUE(expected);
  for (const std::string &text :
       {crlf, unterminated, std::string(kMinisignPrehashedSignature) + "\n\r\n"}) {
    const Parsed<SignatureFile> parsed = ParseSignatureFile(text);
    ASSERT_TRUE(parsed.value) << parsed.problem;
    EXPECT_EQ(parsed.value->signature, expected->signature);
    EXPECT_EQ(parsed.value->trustedComment, expected->trustedComment);
    EXPECT_EQ(parsed.value->globalSignature, expected->globalSignature);
  }
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must differ from the others.
struct DamagedCase {
  const char *name;
  std::string text;
};

class DamagedSignatureTest : public testing::TestWithParam<DamagedCase> {};

// A refusal must bring a reason with it, since an empty problem would leave the user with nothing
// to act on.
TEST_P(DamagedSignatureTest, ParseSignatureFile_RefusesAndSaysWhy) {
  const Parsed<SignatureFile> parsed = ParseSignatureFile(GetParam().text);
  EXPECT_FALSE(parsed.value);
  EXPECT_FALSE(parsed.problem.empty());
}

const std::string kGood(kMinisignPrehashedSignature);
const std::string kSignatureLine =
    "RURG0ol3oKITmCqEEsPWRmv2bY2AAmd+4XsZzctpY6f2SVN9YKzbUgKRUO8b7YxT"
    "7FxaMmvOauMepOBHvFjeOUxYrVKR513OQQQ=";

// Each case spoils one thing in a good file. Cutting at the first line break plus 40 keeps 39
// characters of the signature line; cutting after "hashed\n", 7 characters long, ends the text
// right behind the trusted comment. The algorithm case swaps four base64 characters for four
// others, so the length stays right and only the algorithm can be refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, DamagedSignatureTest,
    testing::Values(
        DamagedCase{"Empty", ""}, DamagedCase{"CommentOnly", kGood.substr(0, kGood.find('\n') + 1)},
        DamagedCase{"TruncatedInTheSignature", kGood.substr(0, kGood.find('\n') + 40)},
        DamagedCase{"TruncatedBeforeTheGlobalSignature",
                    kGood.substr(0, kGood.find("hashed\n") + 7)},
        DamagedCase{"TruncatedInTheGlobalSignature", kGood.substr(0, kGood.size() - 10)},
        DamagedCase{"NoUntrustedCommentPrefix", ReplaceLine(kGood, 0, "signature from minisign")},
        DamagedCase{"NoTrustedCommentPrefix", ReplaceLine(kGood, 2, "timestamp:1799093919")},
        // "EX" in place of "ED".
        DamagedCase{"UnknownAlgorithm", ReplaceLine(kGood, 1, "RVhG" + kSignatureLine.substr(4))},
        DamagedCase{"NotBase64", ReplaceLine(kGood, 1, "!" + kSignatureLine.substr(1))},
        DamagedCase{"SignatureTooLong", ReplaceLine(kGood, 1, kSignatureLine + "AAAA")},
        DamagedCase{"SpaceAfterTheSignature", ReplaceLine(kGood, 1, kSignatureLine + " ")},
        DamagedCase{"TextAfterTheGlobalSignature", kGood + "more\n"}),
    [](const testing::TestParamInfo<DamagedCase> &param) { return std::string(param.param.name); });

// In order: nothing, a key without its comment line, a line too many, a key cut short, another
// algorithm and a signature file. The 40 characters kept of the cut key are still whole base64
// groups, giving 30 bytes instead of 42, so the length must be checked after decoding.
TEST(Minisign, ParsePublicKey_RefusesWhatIsNotAnEd25519KeyFile) {
  const std::string key(kMinisignPublicKey);
  const std::string keyLine = "RWRG0ol3oKITmD1SYaqGaDAWjtTHYBAIkGSY/vtoH4ZTZRlpz+sQLbTq";
  for (const std::string &text :
       {std::string(), keyLine + "\n", key + "extra\n", ReplaceLine(key, 1, keyLine.substr(0, 40)),
        ReplaceLine(key, 1, "RXhG" + keyLine.substr(4)),
        std::string(kMinisignPrehashedSignature)}) {
    EXPECT_FALSE(ParsePublicKey(text).value) << text;
  }
}

TEST(Minisign, ParseSecretKey_ReadsMinisignsUnencryptedKeyAndRefusesAnEncryptedOrAlteredOne) {
  const Parsed<SecretKey> key = ParseSecretKey(kMinisignSecretKey);
  ASSERT_TRUE(key.value) << key.problem;
  EXPECT_EQ(KeyIdText(key.value->id), kMinisignKeyId);
  // minisign's own secret key signs what its public key verifies.
  const auto publicKey = ParsePublicKey(kMinisignPublicKey).value;
  ASSERT_TRUE(publicKey);
  // libsodium's 64-byte Ed25519 secret key is the 32-byte seed followed by the public key, so the
  // half from byte 32 must equal the public key file's.
  EXPECT_TRUE(
      std::equal(publicKey->key.begin(), publicKey->key.end(), key.value->key.begin() + 32));

  // Bytes 2 and 3 name the key derivation: "Sc" is a password's scrypt.
  std::string encrypted(kMinisignSecretKey);
  encrypted.replace(encrypted.find("RWQAAEIy"), 8, "RWRTY0Iy");
  const Parsed<SecretKey> refused = ParseSecretKey(encrypted);
  EXPECT_FALSE(refused.value);
  // The message must name the cause, as an encrypted key is a sound file that only can't be used
  // here.
  EXPECT_NE(refused.problem.find("encrypted"), std::string::npos) << refused.problem;

  // Ours carries a checksum; a changed key no longer matches it.
  std::string ours = SecretKeyText(*key.value);
  // Parses unaltered first, so the refusal below can only come from the altered character.
  ASSERT_TRUE(ParseSecretKey(ours).value);
  // Lands on the 80th character of the base64 line. Swapping A and B always changes it and keeps
  // it valid base64, so decoding succeeds and the checksum has to catch it.
  const size_t at = ours.find('\n') + 80;
  ours[at] = ours[at] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(ParseSecretKey(ours).value);
}

}  // namespace
