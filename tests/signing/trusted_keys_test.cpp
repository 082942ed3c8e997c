// The keys the programs trust: *.pub files of the key folders and named files.
#include "tarnwick/signing/trusted_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "signing_fixtures.h"
#include "tarnwick/signing/signer.h"
#include "temp_file.h"

namespace {

using namespace tarnwick::signing;
namespace fs = std::filesystem;

void Write(const fs::path &path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Two folders stand in for the package's and the administrator's keys, a third is never made, and
// two files are named directly, one of them missing. What loads and what is reported are then
// compared as ordered lists.
TEST(TrustedKeys, LoadTrustedKeys_TakesThePubFilesInNameOrderThenTheNamedOnesAndNamesTheBadOnes) {
  tarnwick::testing::TempFolder root;
  const fs::path package = root.path() / "share";
  const fs::path admin = root.path() / "etc";
  fs::create_directories(package);
  fs::create_directories(admin);
  const KeyPair a = GenerateKeyPair();
  const KeyPair b = GenerateKeyPair();
  const KeyPair named = GenerateKeyPair();
  // Written before a.pub, so the expected order can't come from the order of creation.
  Write(package / "b.pub", PublicKeyText(b.publicKey));
  Write(package / "a.pub", PublicKeyText(a.publicKey));
  Write(package / "readme.txt", PublicKeyText(named.publicKey));  // not a .pub file
  Write(admin / "damaged.pub", "untrusted comment: minisign public key\nRWRG0ol3\n");
  // The line breaks alone reach kMaxKeyFileSize, so with the key in front the file is over the
  // limit.
  Write(admin / "large.pub", PublicKeyText(named.publicKey) + std::string(kMaxKeyFileSize, '\n'));
  // A file named directly is taken whatever its ending; the .pub rule holds for folders only.
  Write(root.path() / "named.key", PublicKeyText(named.publicKey));

  const TrustedKeys loaded = LoadTrustedKeys(
      {package.string(), admin.string(), (root.path() / "none").string()},
      {(root.path() / "named.key").string(), (root.path() / "missing.pub").string()});

  std::vector<std::string> ids;
  for (const TrustedKey &key : loaded.keys) ids.push_back(KeyIdText(key.key.id));
  EXPECT_EQ(ids, (std::vector<std::string>{KeyIdText(a.publicKey.id), KeyIdText(b.publicKey.id),
                                           KeyIdText(named.publicKey.id)}));
  std::vector<std::string> problems;
  for (const KeyProblem &problem : loaded.problems) {
    // Only file names are compared, as the folder's path is temporary.
    problems.push_back(fs::path(problem.path).filename().string());
    EXPECT_FALSE(problem.problem.empty());
  }
  // A key folder that does not exist is no problem: most systems have no /etc/tarnwick/keys.
  EXPECT_EQ(problems, (std::vector<std::string>{"damaged.pub", "large.pub", "missing.pub"}));
  // The plain key list must match the loaded keys: a, b and named.
  EXPECT_EQ(loaded.PublicKeys().size(), 3u);
}

}  // namespace
