#include "tarnwick/signing/trusted_keys.h"

namespace tarnwick::signing {

// The package's keys lie beside its firmware data folder, the administrator's in /etc.
std::vector<std::string> KeyFolders(const std::string &programFolder) {
  return {programFolder + "../share/tarnwick/keys/", "/etc/tarnwick/keys/"};
}

}  // namespace tarnwick::signing
