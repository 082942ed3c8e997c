/*
 * Collects trusted public keys from folders and from single files, keeping each with the path it
 * came from. A file or folder that fails is noted in the problems list and loading goes on, so one
 * bad key file does not block the rest.
 */
#include "tarnwick/signing/trusted_keys.h"

#include <algorithm>
#include <filesystem>

#include "bounded_file.h"

namespace tarnwick::signing {
namespace {

void LoadKeyFile(const std::string &path, TrustedKeys &into) {
  const BoundedRead read = ReadBoundedFile(path, kMaxKeyFileSize);
  if (read.status != BoundedRead::Status::Read) {
    into.problems.push_back({path, BoundedReadProblem(read.status, kMaxKeyFileSize)});
    return;
  }
  Parsed<PublicKey> parsed = ParsePublicKey(read.text);
  if (!parsed.value) {
    into.problems.push_back({path, parsed.problem});
    return;
  }
  into.keys.push_back({*parsed.value, path});
}

}  // namespace

// Drops the paths but keeps the load order.
std::vector<PublicKey> TrustedKeys::PublicKeys() const {
  std::vector<PublicKey> result;
  for (const TrustedKey &trusted : keys) result.push_back(trusted.key);
  return result;
}

TrustedKeys LoadTrustedKeys(const std::vector<std::string> &folders,
                            const std::vector<std::string> &keyFiles) {
  TrustedKeys result;
  for (const std::string &folder : folders) {
    std::error_code error;
    std::vector<std::filesystem::path> files;
    // The error_code overloads report failures without throwing. An error ends the listing, but
    // files found before it are still loaded.
    for (auto entry = std::filesystem::directory_iterator(folder, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
      if (entry->path().extension() == ".pub") files.push_back(entry->path());
    }
    // A key folder that does not exist is normal and is not reported.
    if (error && error != std::errc::no_such_file_or_directory) {
      result.problems.push_back({folder, "the key folder cannot be read"});
    }
    // Directory order is unspecified; sorting makes the order of keys and problems repeatable.
    std::sort(files.begin(), files.end());
    for (const auto &file : files) LoadKeyFile(file.string(), result);
  }
  for (const std::string &file : keyFiles) LoadKeyFile(file, result);
  return result;
}

TrustedKeys LoadProgramKeys(const std::string &programFolder,
                            const std::vector<std::string> &keyFiles) {
  return LoadTrustedKeys(KeyFolders(programFolder), keyFiles);
}

}  // namespace tarnwick::signing
