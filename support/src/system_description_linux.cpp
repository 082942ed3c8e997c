#include <sys/utsname.h>

#include <fstream>

#include <tarnwick/support/support_report.h>

namespace tarnwick::support {

std::string SystemDescription() {
  std::string text = "Linux";
  struct utsname names {};
  if (uname(&names) == 0)
    text = std::string(names.sysname) + " " + names.release + " " + names.machine;
  std::ifstream release("/etc/os-release");
  std::string line;
  while (std::getline(release, line)) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    std::string name = line.substr(12);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
      name = name.substr(1, name.size() - 2);
    text += ", " + name;
  }
  return text;
}

}  // namespace tarnwick::support
