#pragma once
// The public keys the programs trust: minisign public key files (*.pub) in the
// system's key folders, and files the caller names. No key is built in.

#include <string>
#include <vector>

#include "tarnwick/signing/minisign.h"

namespace tarnwick::signing {

// The key folders of a program in programFolder (ending in a separator, or
// empty for the current folder). Linux: <prefix>/share/tarnwick/keys/ beside
// the firmware data folder, and /etc/tarnwick/keys/. Windows: keys\ beside the program.
std::vector<std::string> KeyFolders(const std::string &programFolder);

struct TrustedKey {
  PublicKey key;
  std::string path;
};

struct KeyProblem {
  std::string path;
  std::string problem;
};

struct TrustedKeys {
  std::vector<TrustedKey> keys;
  // Key files that could not be used; a folder that does not exist is none.
  std::vector<KeyProblem> problems;

  std::vector<PublicKey> PublicKeys() const;
};

// Every *.pub file in the folders (in name order), then each named file.
TrustedKeys LoadTrustedKeys(const std::vector<std::string> &folders,
                            const std::vector<std::string> &keyFiles);

// What a program in programFolder trusts: its system's key folders, then the
// files given with --key.
TrustedKeys LoadProgramKeys(const std::string &programFolder,
                            const std::vector<std::string> &keyFiles);

}  // namespace tarnwick::signing
