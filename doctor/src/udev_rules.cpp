#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "linux_parts.h"

namespace tarnwick::doctor {
namespace {

// Where udev reads rules from, the one that wins for a file name first.
constexpr std::array<std::string_view, 5> kRuleFolders{"etc/udev/rules.d", "run/udev/rules.d",
                                                       "usr/local/lib/udev/rules.d",
                                                       "usr/lib/udev/rules.d", "lib/udev/rules.d"};
// systemd's rule that turns the uaccess tag into an access list for the seat's user.
constexpr std::string_view kSeatRules = "73-seat-late.rules";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool IsOurRule(const std::string &text) {
  const std::string lower = Lower(text);
  return lower.find("idvendor}==\"7c2e\"") != std::string::npos &&
         lower.find("uaccess") != std::string::npos;
}

// An empty file or a link to /dev/null of the same name in an earlier folder hides the rule.
bool Masks(SystemFiles &files, const fs::path &path) {
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(path, error))) {
    return fs::read_symlink(path, error) == "/dev/null";
  }
  return files.Read(path) == "";
}

}  // namespace

RuleFinding FindUdevRule(SystemFiles &files) {
  const fs::path &root = files.root();
  std::vector<std::pair<std::string, RuleFinding>> found;  // by file name, as udev sorts them
  for (size_t folder = 0; folder < kRuleFolders.size(); ++folder) {
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(root / kRuleFolders[folder], error)) {
      const std::string name = entry.path().filename().string();
      if (entry.path().extension() != ".rules") continue;
      const std::optional<std::string> text = files.Read(entry.path());
      if (!text || !IsOurRule(*text)) continue;
      RuleFinding rule;
      rule.path = "/" + (fs::path(kRuleFolders[folder]) / name).string();
      rule.beforeSeatRules = name < kSeatRules;
      for (size_t earlier = 0; earlier < folder; ++earlier) {
        const fs::path other = root / kRuleFolders[earlier] / name;
        if (Masks(files, other))
          rule.maskedBy = "/" + (fs::path(kRuleFolders[earlier]) / name).string();
      }
      found.emplace_back(name, rule);
    }
  }
  if (found.empty()) return {};
  // The one that works, if any does: not hidden, and early enough.
  std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
    const auto rank = [](const RuleFinding &r) {
      return (r.maskedBy.empty() ? 0 : 2) + (r.beforeSeatRules ? 0 : 1);
    };
    return rank(a.second) < rank(b.second) ||
           (rank(a.second) == rank(b.second) && a.first < b.first);
  });
  return found.front().second;
}

}  // namespace tarnwick::doctor
