#include "tarnwick/signing/trusted_keys.h"

namespace tarnwick::signing {

// The installer puts everything the program reads beside it.
std::vector<std::string> KeyFolders(const std::string &programFolder) {
  return {programFolder + "keys\\"};
}

}  // namespace tarnwick::signing
