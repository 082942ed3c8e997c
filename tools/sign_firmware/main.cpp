// sign-firmware: makes a minisign key pair and signs firmware files into
// FILE.minisig, for vendors who do not use minisign itself.
#include <CLI/CLI.hpp>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "secret_file.h"
#include "tarnwick/signing/minisign.h"
#include "tarnwick/signing/signer.h"
#include "tarnwick/signing/verify.h"

namespace {

namespace signing = tarnwick::signing;

// An empty file gives an empty string, not nullopt, so callers can tell it from a failure; problem
// is set only on failure.
std::optional<std::string> ReadFile(const std::string &path, std::string &problem) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem = path + ": cannot be opened";
    return std::nullopt;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    problem = path + ": cannot be read";
    return std::nullopt;
  }
  return bytes;
}

// Binary mode keeps the line breaks of text as they are on every platform, and any file already at
// path is replaced.
bool WriteFile(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing first flushes the buffer, so a write that fails only at that point still shows in the
  // stream state returned below.
  out.close();
  return static_cast<bool>(out);
}

// Returns the process exit code: 0 when both files are written, 1 otherwise.
int Generate(const std::string &publicPath, const std::string &secretPath, bool force) {
  std::error_code ignored;
  // Checked before a pair is made, so a refusal here leaves both paths untouched. WriteSecretFile
  // makes the same check for the secret key.
  if (!force && std::filesystem::exists(publicPath, ignored)) {
    std::cerr << "sign-firmware: " << publicPath << " exists: --force replaces it\n";
    return 1;
  }
  const signing::KeyPair pair = signing::GenerateKeyPair();
  // The secret key goes first: if it is refused or fails, the public key file has not been
  // touched, and no public key is left whose secret was never stored.
  if (const std::string error =
          WriteSecretFile(secretPath, signing::SecretKeyText(pair.secretKey), force);
      !error.empty()) {
    std::cerr << "sign-firmware: " << error << "\n";
    return 1;
  }
  if (!WriteFile(publicPath, signing::PublicKeyText(pair.publicKey))) {
    std::cerr << "sign-firmware: " << publicPath << ": cannot be written\n";
    return 1;
  }
  std::cout << "Key " << signing::KeyIdText(pair.publicKey.id) << ": public key in " << publicPath
            << ", secret key (not encrypted, keep it private) in " << secretPath << "\n";
  return 0;
}

// Signs the files in order and stops at the first failure with 1; signatures written before it
// stay on disk. An empty signaturePath or trustedComment means a default worked out for each file.
int SignFiles(const std::string &secretPath, const std::vector<std::string> &files,
              const std::string &signaturePath, const std::string &trustedComment) {
  std::string problem;
  const auto secretText = ReadFile(secretPath, problem);
  if (!secretText) {
    std::cerr << "sign-firmware: " << problem << "\n";
    return 1;
  }
  // Parsed once, ahead of the loop, so an unusable key ends the run before any signature is
  // written.
  const signing::Parsed<signing::SecretKey> key = signing::ParseSecretKey(*secretText);
  if (!key.value) {
    std::cerr << "sign-firmware: " << secretPath << ": " << key.problem << "\n";
    return 1;
  }
  for (const std::string &file : files) {
    const auto bytes = ReadFile(file, problem);
    if (!bytes) {
      std::cerr << "sign-firmware: " << problem << "\n";
      return 1;
    }
    // The default comment takes the time at which this file is signed and its name without
    // folders: build/fw.cyacd is recorded as fw.cyacd.
    const std::string comment =
        trustedComment.empty()
            ? signing::DefaultTrustedComment(static_cast<int64_t>(std::time(nullptr)),
                                             std::filesystem::path(file).filename().string())
            : trustedComment;
    // A view into bytes, not a copy: bytes must outlive the Sign call below.
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t *>(bytes->data()),
                                        bytes->size());
    const std::string out = signaturePath.empty() ? signing::SignaturePathFor(file) : signaturePath;
    const std::string text = signing::SignatureFileText(
        signing::Sign(data, *key.value, comment),
        "signature from sign-firmware, key " + signing::KeyIdText(key.value->id));
    // Replaces an existing signature without asking; --force applies only to key files.
    if (!WriteFile(out, text)) {
      std::cerr << "sign-firmware: " << out << ": cannot be written\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  CLI::App app{
      "Signs firmware files in minisign's format (FILE.minisig, as minisign -S writes it, "
      "checked by minisign -V), and makes the key pair to sign with. The secret key file is not "
      "encrypted: it is written readable by its owner only; keep it off shared disks."};
  bool generate = false;
  bool force = false;
  std::string publicPath;
  std::string secretPath;
  std::string signaturePath;
  std::string trustedComment;
  std::vector<std::string> files;
  // CLI11 fills these variables during the parse, so they hold their defaults until then and must
  // outlive it.
  app.add_flag("-G,--generate", generate, "Make a key pair: --public-key and --secret-key");
  app.add_option("-p,--public-key", publicPath, "Public key file to write (with --generate)");
  // Required in both modes: --generate writes this file, signing reads it.
  app.add_option("-s,--secret-key", secretPath, "Secret key file")->required();
  app.add_flag("-f,--force", force, "With --generate, replace existing key files");
  app.add_option("-x,--signature", signaturePath,
                 "Signature file to write (default FILE.minisig; one FILE only)");
  app.add_option("-t,--trusted-comment", trustedComment,
                 "Trusted comment (default timestamp:SECONDS<TAB>file:NAME<TAB>hashed)");
  // One option under two spellings: files may follow -m or stand alone as positional arguments.
  app.add_option("-m,FILE", files, "Files to sign");
  // Paths starting with '/' are files, under Wine as well.
  app.allow_windows_style_options(false);
  // The macro returns from main itself, after --help as well as after a bad argument, so the
  // checks below see only parsed options.
  CLI11_PARSE(app, argc, argv);

  if (generate) {
    if (publicPath.empty() || !files.empty()) {
      std::cerr << "sign-firmware: --generate takes --public-key and --secret-key, no FILE\n";
      return 1;
    }
    return Generate(publicPath, secretPath, force);
  }
  // Each file would overwrite the one signature path: with -x out.minisig and two files, only the
  // second signature would remain.
  if (files.empty() || (!signaturePath.empty() && files.size() > 1)) {
    std::cerr << "sign-firmware: name the file to sign (one file with --signature); --help "
                 "shows how\n";
    return 1;
  }
  // The comment fills one line of the signature file; a break in it would shift the lines that
  // follow.
  if (trustedComment.find_first_of("\r\n") != std::string::npos) {
    std::cerr << "sign-firmware: the trusted comment must be one line\n";
    return 1;
  }
  return SignFiles(secretPath, files, signaturePath, trustedComment);
}
