#pragma once
// What the tree's #include lines say about its top-level folders. An include
// is matched to the tree's files by the path it writes (relative to the
// including file first, then as the end of a path, as the include folders of
// the build would find it); one that matches none is a system header.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::tree {

struct SourceFile {
  std::string path;  // relative to the tree's root, with '/'
  std::string text;
};

struct Include {
  std::string file;
  int line = 0;
  std::string name;                  // as written, with its quotes or brackets
  std::vector<std::string> targets;  // the tree's files it names; none for a system header
};

// One broken rule: where, and what it says there.
struct Finding {
  std::string file;
  int line = 0;
  std::string key;   // the include's path, or the sysfs path named
  std::string text;  // "flash/src/a.cpp:5 includes <libusb.h>"
};

// Every C and C++ source, header and resource script under root, but those in
// build trees (build/ or any folder with a CMakeCache.txt), in debian/, in
// hidden folders and in third-party ones.
std::vector<SourceFile> ReadSources(const std::filesystem::path &root);

std::vector<Include> FindIncludes(const std::vector<SourceFile> &files);

// "platform" for "platform/linux/src/a.cpp".
std::string TopFolder(std::string_view path);

// Each set of top-level folders that include each other, one line each, with
// the includes of its shortest loop: "sim/, tests/ include each other; the
// shortest loop: sim/ -> tests/ -> sim/: sim/a.cpp:8 includes "b.h" (tests/b.h); ..."
std::vector<std::string> FolderLoops(const std::vector<Include> &includes);

// Includes in files under folder `from` of the tree's files under any of `into`.
std::vector<Finding> IncludesInto(const std::vector<Include> &includes, std::string_view from,
                                  const std::vector<std::string> &into);

// Under any of `folders`: includes of the system headers named (by their file
// name, in any case) and string literals of code that name sysfs ("/sys", "/sys/...").
std::vector<Finding> SystemReaches(const std::vector<SourceFile> &files,
                                   const std::vector<Include> &includes,
                                   const std::vector<std::string> &folders,
                                   const std::vector<std::string> &headers);

}  // namespace tarnwick::tree
