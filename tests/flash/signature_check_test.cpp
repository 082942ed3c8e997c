// tarnwick-flash program checks a signature that is there, and with
// --require-signature asks for one; a refusal leaves the device untouched.

#include <tarnwick/flash/signature_check.h>

#include <fstream>

#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/signing/signer.h>

#include "flash_fixture.h"

namespace tarnwick::flash {
namespace {

// What lies beside the image. The last two kinds are made with the trusted key, so the key alone
// cannot get them accepted: one is cut in half, the other covers a different image.
enum class Signed { None, Good, ByAnotherKey, Truncated, OtherFilesSignature };

struct SignatureCase {
  const char *name;
  Signed signature;
  bool byteChanged;  // after signing
  bool required;
  bool standardInput;   // the file as "-", its signature named with --signature
  const char *refusal;  // a part of the refusal; null: written
};

// Takes the parameter through WithParamInterface, because FlashTest already brings GoogleTest's
// Test as a base and TestWithParam would add a second one.
class SignatureCheckTest : public FlashTest, public ::testing::WithParamInterface<SignatureCase> {
 protected:
  // Binary mode keeps line ends as they are, so the file holds exactly the bytes that were signed.
  void WriteText(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  const signing::KeyPair trusted_ = signing::GenerateKeyPair();
  const signing::KeyPair other_ = signing::GenerateKeyPair();
};

// Sets up the image and its signature, then changes the image if the case asks for it, and only
// then runs the program. An accepted case must leave the image in flash; a refused one must leave
// each of its rows as it was.
TEST_P(SignatureCheckTest, Program_WritesOnlyWhatTheSignaturePolicyAllows) {
  const SignatureCase &c = GetParam();
  const std::string file = WriteImage(DemoImage(), "fw.cyacd");
  std::string text = tools::CyacdText(DemoImage());
  // A copy taken before any change, so the signature covers the original text even when the file
  // is altered later.
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  const std::string signaturePath = file + ".minisig";
  // The rows as they are before the run, kept to show that a refusal wrote nothing.
  std::vector<std::vector<uint8_t>> before;
  for (const tools::ImageRow &row : tools::CyacdRows(DemoImage())) {
    before.push_back(setup_.device.Row(row.arrayId, row.rowNum));
  }
  // The trusted comment given here is looked for again in the note about the signer.
  const auto sign = [&](std::span<const uint8_t> data, const signing::SecretKey &key) {
    return signing::SignatureFileText(signing::Sign(data, key, "file:fw.cyacd"), "test");
  };
  switch (c.signature) {
    case Signed::None:
      break;
    case Signed::Good:
      WriteText(signaturePath, sign(bytes, trusted_.secretKey));
      break;
    case Signed::ByAnotherKey:
      WriteText(signaturePath, sign(bytes, other_.secretKey));
      break;
    case Signed::Truncated: {
      const std::string whole = sign(bytes, trusted_.secretKey);
      WriteText(signaturePath, whole.substr(0, whole.size() / 2));
      break;
    }
    case Signed::OtherFilesSignature: {
      const std::string another = tools::CyacdText(DemoImage(2));
      // Valid in itself and made by the trusted key, but for the second image's bytes.
      WriteText(signaturePath,
                sign(std::vector<uint8_t>(another.begin(), another.end()), trusted_.secretKey));
      break;
    }
  }
  if (c.byteChanged) {
    // A hexadecimal digit in the other case: the file still passes its check.
    const size_t at = text.find_first_of("ABCDEF", text.find(':'));
    // The search starts at the first colon, so the header line stays as it is. A C becomes 'C' -
    // 'A' + 'a', which is c: the same value when parsed, but another byte for the signature.
    text[at] = static_cast<char>(text[at] - 'A' + 'a');
    WriteText(file, text);
  }
  FlashRequest request = Request(Action::Program, file);
  request.signature.trustedKeys = {trusted_.publicKey};
  request.signature.required = c.required;
  // Standard input has no name to look beside, so the bytes are handed over in the image and the
  // signature's path is given outright. The image is built from the text after any change to it.
  if (c.standardInput) {
    request.file = "-";
    request.image = cybtldr::Image(std::vector<uint8_t>(text.begin(), text.end()), "-");
    if (c.signature != Signed::None) request.signature.signatureFile = signaturePath;
  }
  const int code = Run(request);
  if (c.refusal == nullptr) {
    EXPECT_EQ(code, kExitSuccess) << Message();
    EXPECT_TRUE(FlashHolds(DemoImage()));
    if (c.signature == Signed::Good) {
      const std::string signer = "signed by key " + signing::KeyIdText(trusted_.publicKey.id) +
                                 " (trusted comment: file:fw.cyacd)";
      // The note may stand anywhere among the events. The event's kind is tested first, because
      // other events need not have a text.
      EXPECT_TRUE(std::any_of(events_.begin(), events_.end(), [&](const nlohmann::json &e) {
        return e["event"] == "note" &&
               e["text"].get<std::string>().find(signer) != std::string::npos;
      }));
    }
    return;
  }
  EXPECT_EQ(code, kExitBadFile);
  EXPECT_NE(Message().find(c.refusal), std::string::npos) << Message();
  EXPECT_NE(Message().find("Nothing was written"), std::string::npos) << Message();
  size_t i = 0;
  for (const tools::ImageRow &row : tools::CyacdRows(DemoImage())) {
    // The index relies on this loop visiting the rows in the same order as the one that saved
    // them.
    EXPECT_EQ(setup_.device.Row(row.arrayId, row.rowNum), before[i++]) << row.rowNum;
  }
}

// A missing signature is refused only where one is required, but a signature that is there and
// does not hold is refused even when it is optional.
const SignatureCase kCases[] = {
    {"Good", Signed::Good, false, false, false, nullptr},
    {"GoodRequired", Signed::Good, false, true, false, nullptr},
    {"OneByteChanged", Signed::Good, true, false, false, "the file was changed after signing"},
    {"AnotherKey", Signed::ByAnotherKey, false, false, false, "which this program does not trust"},
    {"NoSignature", Signed::None, false, false, false, nullptr},
    {"NoSignatureRequired", Signed::None, false, true, false, "fw.cyacd is not signed (no "},
    {"Truncated", Signed::Truncated, false, false, false, "the signature file is damaged"},
    {"AnotherFilesSignature", Signed::OtherFilesSignature, false, false, false,
     "or the signature is another file's"},
    {"StandardInputSigned", Signed::Good, false, true, true, nullptr},
    {"StandardInputUnsignedRequired", Signed::None, false, true, true,
     "standard input is not signed"},
    {"StandardInputChanged", Signed::Good, true, false, true, "the file was changed after signing"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SignatureCheckTest, ::testing::ValuesIn(kCases),
                         [](const auto &param) { return std::string(param.param.name); });

TEST(SignatureCheckTextTest, AnUntrustedKeyIsNamedByItsId) {
  const signing::KeyPair key = signing::GenerateKeyPair();
  const std::vector<uint8_t> bytes{'x'};
  testing::TempFolder folder;
  const std::string signature = (folder.path() / "x.minisig").string();
  std::ofstream(signature) << signing::SignatureFileText(signing::Sign(bytes, key.secretKey, "c"),
                                                         "u");
  // No key is trusted here, so an intact signature is still refused. The refusal has to give the
  // key's ID and the option that would make it trusted.
  const SignatureCheck check = CheckSignature(bytes, "x.cyacd", {{}, signature, false});
  EXPECT_NE(check.refusal.find(signing::KeyIdText(key.publicKey.id)), std::string::npos)
      << check.refusal;
  EXPECT_NE(check.refusal.find("--key FILE"), std::string::npos) << check.refusal;
  // A signature named on the command line that is not there refuses too.
  EXPECT_NE(
      CheckSignature(bytes, "-", {{}, signature + ".gone", false}).refusal.find("cannot be read"),
      std::string::npos);
}

}  // namespace
}  // namespace tarnwick::flash
