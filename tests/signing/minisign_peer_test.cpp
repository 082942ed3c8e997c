// Debian's minisign and our signer and verifier as peers, run as programs:
// minisign's keys and signatures (prehashed and legacy) verify with ours,
// and sign-firmware's with minisign -V, each failing where it must.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tarnwick/signing/minisign.h"
#include "tarnwick/signing/verify.h"
#include "temp_file.h"

namespace {

using namespace tarnwick::signing;
namespace fs = std::filesystem;

// Returns what std::system gives, 0 for success. Input comes from /dev/null, so a program that
// asks for a password reads end of file instead of stopping the test run.
int RunCommand(const std::string &command) {
  return std::system((command + " >/dev/null 2>&1 </dev/null").c_str());
}

// Single quotes keep spaces in a path from splitting the shell's arguments; the path itself must
// hold no single quote.
std::string Quoted(const fs::path &path) { return "'" + path.string() + "'"; }

std::string Read(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Write(const fs::path &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A function that returns a value can't use ASSERT, so a bad key file is recorded as a failure and
// an empty key goes back; the caller's later checks then run against that.
PublicKey KeyFrom(const fs::path &path) {
  const Parsed<PublicKey> key = ParsePublicKey(Read(path));
  EXPECT_TRUE(key.value) << path << ": " << key.problem;
  return key.value.value_or(PublicKey{});
}

// One key pair of each kind, made once: minisign's and sign-firmware's.
class MinisignPeer : public testing::Test {
 protected:
  // Runs once before the first test. The folder must exist before any call of Path, which reads
  // it.
  static void SetUpTestSuite() {
    folder_ = new tarnwick::testing::TempFolder("tarnwick-minisign");
    ASSERT_EQ(RunCommand(std::string(MINISIGN_PATH) + " -G -W -p " + Quoted(Path("minisign.pub")) +
                         " -s " + Quoted(Path("minisign.key"))),
              0);
    ASSERT_EQ(RunCommand(std::string(SIGN_FIRMWARE_PATH) + " --generate -p " +
                         Quoted(Path("ours.pub")) + " -s " + Quoted(Path("ours.key"))),
              0);
    // Two seeds, because the tests need two firmware files that differ: a signature of other.cyacd
    // must not fit image.cyacd.
    ASSERT_EQ(
        RunCommand(std::string(CYACD_GEN_PATH) + " --seed 5 -o " + Quoted(Path("image.cyacd"))), 0);
    ASSERT_EQ(
        RunCommand(std::string(CYACD_GEN_PATH) + " --seed 6 -o " + Quoted(Path("other.cyacd"))), 0);
  }
  static void TearDownTestSuite() { delete folder_; }

  static fs::path Path(const std::string &name) { return folder_->path() / name; }

  // Null until SetUpTestSuite has run, and shared by the tests of the suite, so files one test
  // writes are there for the next.
  inline static tarnwick::testing::TempFolder *folder_ = nullptr;
};

// The key field is a file name stem: "ours" stands for ours.key to sign with, ours.pub to verify
// with and ours.minisig for the result.
struct Signer {
  const char *name;
  const char *key;      // minisign or ours
  std::string command;  // signs %IN into %OUT with %KEY
};

// Puts quoted paths in place of the three marks, such as -s %KEY becoming -s '/tmp/x/ours.key'.
// Only the first of each mark is replaced, and each must be present: for a missing one find gives
// npos and replace throws.
std::string Fill(std::string command, const fs::path &in, const fs::path &out,
                 const fs::path &key) {
  for (const auto &[mark, value] : {std::pair{"%IN", in}, {"%OUT", out}, {"%KEY", key}}) {
    command.replace(command.find(mark), std::string_view(mark).size(), Quoted(value));
  }
  return command;
}

// Each signer signs both images with its program. Our verifier then judges the first signature
// under seven conditions, and last minisign itself checks the same signature against the good and
// the changed file.
TEST_F(MinisignPeer, SignaturesOfEachSigner_VerifyWithOursAndFailWhereTheyMust) {
  const std::vector<Signer> signers = {
      {"minisign -S (prehashed)", "minisign",
       std::string(MINISIGN_PATH) + " -S -W -s %KEY -m %IN -x %OUT"},
      {"minisign -S -l (legacy)", "minisign",
       std::string(MINISIGN_PATH) + " -S -l -W -s %KEY -m %IN -x %OUT"},
      {"sign-firmware", "ours", std::string(SIGN_FIRMWARE_PATH) + " -s %KEY -x %OUT %IN"},
      // Each signs with the other's secret key file too.
      {"minisign -S with sign-firmware's key", "ours",
       std::string(MINISIGN_PATH) + " -S -W -s %KEY -m %IN -x %OUT"},
      {"sign-firmware with minisign's key", "minisign",
       std::string(SIGN_FIRMWARE_PATH) + " -s %KEY -x %OUT %IN"},
  };
  const std::string image = Read(Path("image.cyacd"));
  for (const Signer &signer : signers) {
    SCOPED_TRACE(signer.name);
    // Named after the key, not the signer, so three signers write minisign.minisig and two write
    // ours.minisig in turn. Both programs must therefore replace an existing signature file, and
    // each round reads its own result before the next one starts.
    const fs::path signature = Path(std::string(signer.key) + ".minisig");
    const fs::path otherSignature = Path(std::string(signer.key) + ".other.minisig");
    ASSERT_EQ(RunCommand(Fill(signer.command, Path("image.cyacd"), signature,
                              Path(std::string(signer.key) + ".key"))),
              0);
    ASSERT_EQ(RunCommand(Fill(signer.command, Path("other.cyacd"), otherSignature,
                              Path(std::string(signer.key) + ".key"))),
              0);
    const PublicKey key = KeyFrom(Path(std::string(signer.key) + ".pub"));
    // The public half of the other pair: well formed, but not the one that signed.
    const PublicKey stranger =
        KeyFrom(Path(std::string(signer.key) == "ours" ? "minisign.pub" : "ours.pub"));
    std::string changed = image;
    // Flips a single bit in the middle, so the length stays the same and only the content can give
    // the change away.
    changed[changed.size() / 2] ^= 0x04;
    const std::string text = Read(signature);
    struct Case {
      const char *name;
      std::string data;
      std::optional<std::string> signature;
      std::vector<PublicKey> trusted;
      Verdict verdict;
    };
    // The good case lists the stranger first, so verifying must go on past a key that does not
    // fit. Cutting 30 characters leaves 59 of the last line's 89 (88 of base64 and a line break),
    // so the global signature is incomplete while the lines before it are whole.
    for (const Case &c : std::vector<Case>{
             {"good", image, text, {stranger, key}, Verdict::Good},
             {"one byte changed", changed, text, {key}, Verdict::FileChanged},
             {"another key", image, text, {stranger}, Verdict::UntrustedKey},
             {"truncated",
              image,
              text.substr(0, text.size() - 30),
              {key},
              Verdict::SignatureDamaged},
             {"another file's signature", image, Read(otherSignature), {key}, Verdict::FileChanged},
             {"not signed", image, std::nullopt, {key}, Verdict::NotSigned},
             {"not signed, no key", image, std::nullopt, {}, Verdict::NotSigned},
         }) {
      const Verification result =
          Verify(std::span(reinterpret_cast<const uint8_t *>(c.data.data()), c.data.size()),
                 c.signature, c.trusted);
      EXPECT_EQ(result.verdict, c.verdict) << c.name << ": " << VerificationText(result);
    }
    // minisign agrees on the good one and on the changed file.
    EXPECT_EQ(RunCommand(std::string(MINISIGN_PATH) + " -V -p " +
                         Quoted(Path(std::string(signer.key) + ".pub")) + " -m " +
                         Quoted(Path("image.cyacd")) + " -x " + Quoted(signature)),
              0);
    // minisign reads files, so the changed image goes to disk under its own name; image.cyacd must
    // stay as signed for the next signer.
    Write(Path("changed.cyacd"), changed);
    EXPECT_NE(RunCommand(std::string(MINISIGN_PATH) + " -V -p " +
                         Quoted(Path(std::string(signer.key) + ".pub")) + " -m " +
                         Quoted(Path("changed.cyacd")) + " -x " + Quoted(signature)),
              0);
    // Stops here if the text does not parse, as the next line dereferences the value.
    ASSERT_TRUE(ParseSignatureFile(text).value);
    EXPECT_EQ(KeyIdText(ParseSignatureFile(text).value->keyId), KeyIdText(key.id));
  }
}

// Without -x the signature goes next to the firmware file, with .minisig added to its full name.
TEST_F(MinisignPeer, SignFirmware_WritesFileMinisigWithMinisignsTrustedCommentAndAPrivateKey) {
  ASSERT_EQ(RunCommand(std::string(SIGN_FIRMWARE_PATH) + " -s " + Quoted(Path("ours.key")) + " " +
                       Quoted(Path("image.cyacd"))),
            0);
  const Parsed<SignatureFile> signature = ParseSignatureFile(Read(Path("image.cyacd.minisig")));
  ASSERT_TRUE(signature.value) << signature.problem;
  EXPECT_EQ(signature.value->algorithm, SignatureAlgorithm::Prehashed);
  EXPECT_TRUE(signature.value->trustedComment.starts_with("timestamp:"));
  // The program was given a full path, yet the comment names the file alone.
  EXPECT_TRUE(signature.value->trustedComment.ends_with("\tfile:image.cyacd\thashed"));
  // Masking with perms::all leaves the mode bits, which must be exactly read and write for the
  // owner: 0600.
  EXPECT_EQ(fs::status(Path("ours.key")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // A key pair is never replaced unasked.
  EXPECT_NE(RunCommand(std::string(SIGN_FIRMWARE_PATH) + " --generate -p " +
                       Quoted(Path("ours.pub")) + " -s " + Quoted(Path("ours.key"))),
            0);
  // Read after the refused --generate: had it written a new pair, ours.pub would carry another ID
  // than the signature made before.
  EXPECT_EQ(KeyFrom(Path("ours.pub")).id, signature.value->keyId);
}

}  // namespace
