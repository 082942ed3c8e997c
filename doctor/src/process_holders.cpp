/*
 * Walks the numeric folders of proc under the root, compares each readable descriptor link with
 * the node path and returns the matching processes ordered by pid.
 */
#include <algorithm>

#include "linux_parts.h"

namespace tarnwick::doctor {

std::vector<Holder> FindHolders(SystemFiles &files, const std::string &nodePath) {
  std::vector<Holder> holders;
  std::error_code error;
  for (const auto &process : fs::directory_iterator(files.root() / "proc", error)) {
    const std::string name = process.path().filename().string();
    // Nine digits at most keep std::stoi below from overflowing: 999999999 still fits a 32-bit
    // int.
    if (name.empty() || name.size() > 9 ||
        name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::error_code fdError;
    // Other users' processes are not shown to us: only those /proc lets us read count.
    for (const auto &fd : fs::directory_iterator(process.path() / "fd", fdError)) {
      std::error_code linkError;
      if (fs::read_symlink(fd.path(), linkError) != nodePath) continue;
      holders.push_back({std::stoi(name), files.Read(process.path() / "comm").value_or("?")});
      // One matching descriptor is enough, so a process that opened the node twice is listed once.
      break;
    }
  }
  std::sort(holders.begin(), holders.end(),
            [](const Holder &a, const Holder &b) { return a.pid < b.pid; });
  return holders;
}

}  // namespace tarnwick::doctor
