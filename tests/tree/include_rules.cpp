/*
 * Reads a source tree and reports includes that cross its top folders in ways a caller forbids.
 * ReadSources collects the files, and FindIncludes lists their include lines, each with the files
 * of the tree it may mean. FolderLoops, IncludesInto and SystemReaches work on that list without
 * touching the disk. Paths are relative to the root with forward slashes, and a path's first
 * folder decides which part of the tree it belongs to. An include with no target is one the tree
 * has no file for.
 */
#include "include_rules.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace tarnwick::tree {
namespace {

namespace fs = std::filesystem;

// The extension is compared as written, so case counts: "a.H" is not taken.
bool IsSourceFile(const fs::path &path) {
  static const std::set<std::string> kExtensions = {".c", ".cc", ".cpp", ".cxx",
                                                    ".h", ".hh", ".hpp", ".rc"};
  return kExtensions.contains(path.extension().string());
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which a plain char may hold; hence the unsigned
  // char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// "linux/hidraw.h" gives "hidraw.h"; a path without a slash comes back whole.
std::string FileName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Where(const Include &include) {
  return include.file + ":" + std::to_string(include.line) + " includes " + include.name;
}

// Adds the targets in brackets, as in: app/a.cpp:3 includes "x.h" (core/x.h). Callers pass
// includes that have at least one target.
std::string Arrow(const Include &include) {
  std::string text = Where(include) + " (";
  for (size_t i = 0; i < include.targets.size(); ++i) {
    text += (i == 0 ? "" : ", ") + include.targets[i];
  }
  return text + ")";
}

// The tree's files an include names, as the build's include folders would find them.
class Resolver {
 public:
  // Indexes the files by full path and by bare name. Lists under one name keep the order of the
  // files given, so sorted input gives sorted targets.
  explicit Resolver(const std::vector<SourceFile> &files) {
    for (const SourceFile &file : files) {
      paths_.insert(file.path);
      byName_[FileName(file.path)].push_back(file.path);
    }
  }

  std::vector<std::string> Targets(const std::string &includer, const std::string &written,
                                   bool quoted) const {
    if (quoted) {
      // A quoted include is first looked for beside its includer: "../c.h" in src/a/b.cpp becomes
      // src/c.h. An exact hit there ends the search.
      const std::string relative =
          (fs::path(includer).parent_path() / written).lexically_normal().generic_string();
      if (paths_.contains(relative)) return {relative};
    }
    const auto named = byName_.find(FileName(written));
    // An empty list marks a header from outside the tree, which SystemReaches depends on.
    if (named == byName_.end()) return {};
    std::vector<std::string> found;
    for (const std::string &path : named->second) {
      // The slash makes the match start at a folder's name: "x/log.h" fits include/x/log.h but not
      // include/ax/log.h.
      if (path == written || path.ends_with("/" + written)) found.push_back(path);
    }
    // A folder's own file of that name is the one its include folders put first.
    const std::string top = TopFolder(includer);
    std::vector<std::string> own;
    std::copy_if(found.begin(), found.end(), std::back_inserter(own),
                 [&](const std::string &path) { return TopFolder(path) == top; });
    // Without a file in the includer's own top folder every match is returned, so an include may
    // have several targets.
    return own.empty() ? found : own;
  }

 private:
  std::set<std::string> paths_;
  std::map<std::string, std::vector<std::string>> byName_;
};

// The string literals of C or C++ code, outside comments, with their lines.
std::vector<std::pair<int, std::string>> StringLiterals(std::string_view text) {
  std::vector<std::pair<int, std::string>> literals;
  int line = 1;
  size_t i = 0;
  // Every move forward goes through here, so that line stays the line of position i. It must not
  // go past the end of the text, which is why callers cap their target.
  auto advance = [&](size_t to) {
    line += static_cast<int>(std::count(text.begin() + i, text.begin() + to, '\n'));
    i = to;
  };
  while (i < text.size()) {
    if (text.compare(i, 2, "//") == 0) {
      advance(std::min(text.find('\n', i), text.size()));
    } else if (text.compare(i, 2, "/*") == 0) {
      const size_t end = text.find("*/", i + 2);
      advance(end == std::string_view::npos ? text.size() : end + 2);
    } else if (text[i] == '\'') {
      // Character literals are skipped so that '"' does not open a string. A backslash takes the
      // next character with it, which may carry j past the end; the min below caps it.
      size_t j = i + 1;
      while (j < text.size() && text[j] != '\'' && text[j] != '\n') j += text[j] == '\\' ? 2 : 1;
      advance(std::min(j + 1, text.size()));
    } else if (text[i] == '"' && i > 0 && text[i - 1] == 'R') {
      const size_t open = text.find('(', i);
      if (open == std::string_view::npos) break;
      // The delimiter between quote and bracket belongs to the closing mark: R"x( is closed by )x"
      // and by nothing shorter. Without a closing mark the literal runs to the end of the text.
      const std::string close = ")" + std::string(text.substr(i + 1, open - i - 1)) + "\"";
      const size_t end = text.find(close, open);
      const size_t stop = end == std::string_view::npos ? text.size() : end;
      // Stored before advancing, so a literal over several lines is reported at the line where it
      // starts.
      literals.emplace_back(line, std::string(text.substr(open + 1, stop - open - 1)));
      advance(std::min(stop + close.size(), text.size()));
    } else if (text[i] == '"') {
      std::string literal;
      size_t j = i + 1;
      while (j < text.size() && text[j] != '"' && text[j] != '\n') {
        // Escapes are kept undecoded, backslash and all; taking both characters at once keeps an
        // escaped quote from ending the literal.
        if (text[j] == '\\' && j + 1 < text.size()) literal += text[j++];
        literal += text[j++];
      }
      literals.emplace_back(line, literal);
      advance(std::min(j + 1, text.size()));
    } else {
      advance(i + 1);
    }
  }
  return literals;
}

// Compares the first folder alone: src/x.h is under "src", lib/src/x.h is not.
bool Under(std::string_view path, const std::vector<std::string> &folders) {
  return std::find(folders.begin(), folders.end(), TopFolder(path)) != folders.end();
}

}  // namespace

std::vector<SourceFile> ReadSources(const fs::path &root) {
  static const std::set<std::string> kThirdParty = {"third_party", "third-party", "external"};
  std::vector<SourceFile> files;
  for (auto entry = fs::recursive_directory_iterator(root); entry != fs::end(entry); ++entry) {
    const fs::path relative = entry->path().lexically_relative(root);
    const std::string name = entry->path().filename().string();
    // A build tree may lie anywhere (a package build's obj-*/): its generated
    // files, and the copies a package build installs under debian/, are not the tree's.
    if (entry->is_directory() && (name.starts_with(".") || kThirdParty.contains(name) ||
                                  (entry.depth() == 0 && (name == "build" || name == "debian")) ||
                                  fs::exists(entry->path() / "CMakeCache.txt"))) {
      // Without this the walk would still go down into the folder; continue skips just the
      // folder's own entry.
      entry.disable_recursion_pending();
      continue;
    }
    if (!entry->is_regular_file() || !IsSourceFile(entry->path())) continue;
    std::ifstream in(entry->path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // generic_string gives forward slashes on every platform, and the code that splits paths here
    // looks for those.
    files.push_back({relative.generic_string(), text.str()});
  }
  // Directories are walked in no fixed order; sorting keeps the findings, and the include chosen
  // to stand for an arrow, the same from run to run.
  std::sort(files.begin(), files.end(),
            [](const SourceFile &a, const SourceFile &b) { return a.path < b.path; });
  return files;
}

std::vector<Include> FindIncludes(const std::vector<SourceFile> &files) {
  // Group 1 is the opening mark, which tells quoted from angled; group 2 is the path between the
  // marks. Spaces around the # are allowed.
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  // Needs the complete list of files before the first include is looked up.
  const Resolver resolver(files);
  std::vector<Include> includes;
  for (const SourceFile &file : files) {
    std::istringstream lines(file.text);
    std::string text;
    for (int line = 1; std::getline(lines, text); ++line) {
      std::smatch match;
      // The plain search spares the much slower regex on lines that cannot match.
      if (text.find("include") == std::string::npos || !std::regex_search(text, match, kInclude)) {
        continue;
      }
      const bool quoted = match[1] == "\"";
      const std::string written = match[2];
      // The name keeps its quotes or angle brackets for the messages; SystemReaches strips them
      // again.
      includes.push_back({file.path, line, quoted ? "\"" + written + "\"" : "<" + written + ">",
                          resolver.Targets(file.path, written, quoted)});
    }
  }
  return includes;
}

// "src/a/b.h" gives "src"; a file directly in the root gives an empty string, which FolderLoops
// leaves out.
std::string TopFolder(std::string_view path) {
  const size_t slash = path.find('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::vector<std::string> FolderLoops(const std::vector<Include> &includes) {
  // One include that stands for each arrow between two folders.
  std::map<std::string, std::map<std::string, const Include *>> arrows;
  for (const Include &include : includes) {
    const std::string from = TopFolder(include.file);
    for (const std::string &target : include.targets) {
      const std::string to = TopFolder(target);
      // try_emplace keeps the first include found for a pair of folders. The pointer leads into
      // the caller's list, which outlives this map.
      if (!from.empty() && !to.empty() && from != to) arrows[from].try_emplace(to, &include);
    }
  }
  // The shortest way from `from` to `to`, both ends included; empty when there is none.
  auto shortestWay = [&](const std::string &from, const std::string &to) {
    // A breadth-first search: cameFrom holds the folder each one was first reached from and also
    // marks it as visited. The start has an empty entry, which ends the walk back.
    std::map<std::string, std::string> cameFrom{{from, ""}};
    std::vector<std::string> queue{from};
    for (size_t q = 0; q < queue.size() && !cameFrom.contains(to); ++q) {
      const auto out = arrows.find(queue[q]);
      if (out == arrows.end()) continue;
      for (const auto &arrow : out->second) {
        // The first arrival is by a shortest way, so later ones are ignored.
        if (cameFrom.try_emplace(arrow.first, queue[q]).second) queue.push_back(arrow.first);
      }
    }
    std::vector<std::string> way;
    if (!cameFrom.contains(to)) return way;
    for (std::string at = to; !at.empty(); at = cameFrom[at]) way.insert(way.begin(), at);
    return way;
  };
  // Folders that include each other, each set told once with its shortest loop.
  std::set<std::set<std::string>> told;
  std::vector<std::string> loops;
  for (const auto &[folder, ends] : arrows) {
    std::set<std::string> members{folder};
    for (const auto &[other, unused] : arrows) {
      // Two folders belong together when each can be reached from the other, directly or through
      // others. Trying just folders with outgoing arrows is enough, as one on a loop must have
      // one.
      if (!shortestWay(folder, other).empty() && !shortestWay(other, folder).empty()) {
        members.insert(other);
      }
    }
    // A folder alone is no loop. Every member of a set arrives at the same set, so told keeps it
    // from being reported once per member.
    if (members.size() < 2 || told.contains(members)) continue;
    std::vector<std::string> loop;
    for (const std::string &from : members) {
      for (const std::string &to : members) {
        if (from == to) continue;
        std::vector<std::string> round = shortestWay(from, to);
        const std::vector<std::string> back = shortestWay(to, from);
        // The way back starts with the folder where the way there ended, so its first entry is
        // dropped: a, b and b, a join to a, b, a.
        round.insert(round.end(), back.begin() + 1, back.end());
        if (loop.empty() || round.size() < loop.size()) loop = round;
      }
    }
    told.insert(members);
    std::string text;
    for (const std::string &member : members) text += (text.empty() ? "" : ", ") + member + "/";
    text += " include each other; the shortest loop: ";
    for (const std::string &step : loop) text += step + "/ -> ";
    // Cuts the last " -> ", four characters long.
    text.resize(text.size() - 4);
    for (size_t i = 0; i + 1 < loop.size(); ++i) {
      // Names one include for each step of the loop, so a reader sees which lines to change. The
      // entries exist, since the loop was built from these arrows.
      text += (i == 0 ? ": " : "; ") + Arrow(*arrows[loop[i]][loop[i + 1]]);
    }
    loops.push_back(text);
  }
  return loops;
}

std::vector<Finding> IncludesInto(const std::vector<Include> &includes, std::string_view from,
                                  const std::vector<std::string> &into) {
  std::vector<Finding> found;
  for (const Include &include : includes) {
    if (TopFolder(include.file) != from) continue;
    for (const std::string &target : include.targets) {
      if (Under(target, into)) {
        found.push_back({include.file, include.line, include.name, Arrow(include)});
        // One finding per include is enough, even when several of its targets lie in forbidden
        // folders.
        break;
      }
    }
  }
  return found;
}

std::vector<Finding> SystemReaches(const std::vector<SourceFile> &files,
                                   const std::vector<Include> &includes,
                                   const std::vector<std::string> &folders,
                                   const std::vector<std::string> &headers) {
  std::vector<Finding> found;
  for (const Include &include : includes) {
    // An include that has a target is the tree's own header, even if it shares its name with a
    // system one.
    if (!Under(include.file, folders) || !include.targets.empty()) continue;
    const std::string written = include.name.substr(1, include.name.size() - 2);
    // Only the last part of the path is compared, in lower case: <Windows.h> is looked up as
    // "windows.h". The names in headers must therefore be bare and in lower case.
    if (std::find(headers.begin(), headers.end(), Lower(FileName(written))) != headers.end()) {
      found.push_back({include.file, include.line, include.name, Where(include)});
    }
  }
  for (const SourceFile &file : files) {
    if (!Under(file.path, folders)) continue;
    for (const auto &[line, literal] : StringLiterals(file.text)) {
      // The slash keeps out strings such as "/system". Comments may mention sysfs freely, as
      // StringLiterals skips them.
      if (literal == "/sys" || literal.starts_with("/sys/")) {
        found.push_back(
            {file.path, line, literal,
             file.path + ":" + std::to_string(line) + " reads sysfs: \"" + literal + "\""});
      }
    }
  }
  return found;
}

}  // namespace tarnwick::tree
