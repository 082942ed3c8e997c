/*
 * Reads a device node's owner, mode and access list, and works out from them whether a user may
 * both read and write it. ReadNode decodes the kernel's binary list into entries with a tag word
 * and text such as "rw-", which the doctor's output also prints. MayReadWrite turns that text back
 * into bits and follows the POSIX.1e order, so the answer comes from the stored facts and the node
 * is never opened.
 */
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <sstream>

#include "linux_parts.h"

namespace tarnwick::doctor {
namespace {

// The access list as the kernel stores it (linux/posix_acl_xattr.h): a 4-byte
// version 2, then 8-byte entries of tag, permissions and id, little-endian.
constexpr uint32_t kAclVersion = 2;
constexpr uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10,
                   kOther = 0x20;
// The values of the r and w bits in one octal digit of a mode, so the same constants serve for
// mode bits and list entries.
constexpr uint32_t kRead = 4, kWrite = 2;

struct RawEntry {
  uint16_t tag;
  uint16_t permissions;
  uint32_t id;
};

// Starts at the last byte, the most significant one: 02 00 00 00 gives 2.
uint32_t LittleEndian(const unsigned char *bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

std::vector<RawEntry> ReadRawAcl(const fs::path &path) {
  std::array<unsigned char, 4096> bytes{};
  const ssize_t size =
      lgetxattr(path.c_str(), "system.posix_acl_access", bytes.data(), bytes.size());
  // A failed read returns -1 and so ends here as an empty list, the usual case for a node without
  // an access list. A list of five entries is 4 + 5 * 8 = 44 bytes.
  if (size < 4 || (size - 4) % 8 != 0 || LittleEndian(bytes.data(), 4) != kAclVersion) return {};
  std::vector<RawEntry> entries;
  for (ssize_t at = 4; at < size; at += 8) {
    const unsigned char *e = bytes.data() + at;
    entries.push_back({static_cast<uint16_t>(LittleEndian(e, 2)),
                       static_cast<uint16_t>(LittleEndian(e + 2, 2)), LittleEndian(e + 4, 4)});
  }
  return entries;
}

std::string PermissionText(uint32_t bits) {
  std::string text = "---";
  if (bits & kRead) text[0] = 'r';
  if (bits & kWrite) text[1] = 'w';
  if (bits & 1) text[2] = 'x';
  return text;
}

// The inverse of PermissionText for read and write; execute is dropped because no check here asks
// for it. "rw-" gives 6 and "r--" gives 4.
uint32_t PermissionBits(const std::string &text) {
  uint32_t bits = 0;
  if (text.size() > 0 && text[0] == 'r') bits |= kRead;
  if (text.size() > 1 && text[1] == 'w') bits |= kWrite;
  return bits;
}

// The tag words are matched elsewhere by their text: MayReadWrite looks for "user", "group",
// "mask" and "owning group", so a changed word here has to change there too.
AclEntry Entry(const RawEntry &raw) {
  switch (raw.tag) {
    case kUserObj:
      return {"owner", std::nullopt, PermissionText(raw.permissions)};
    case kUser:
      return {"user", raw.id, PermissionText(raw.permissions)};
    case kGroupObj:
      return {"owning group", std::nullopt, PermissionText(raw.permissions)};
    case kGroup:
      return {"group", raw.id, PermissionText(raw.permissions)};
    case kMask:
      return {"mask", std::nullopt, PermissionText(raw.permissions)};
    case kOther:
      return {"other", std::nullopt, PermissionText(raw.permissions)};
    default:
      return {"unknown", raw.id, PermissionText(raw.permissions)};
  }
}

// The name of an id in /etc/passwd or /etc/group of root, or the number.
std::string NameOf(SystemFiles &files, const fs::path &table, uint32_t id) {
  std::istringstream in(files.Read(table).value_or(""));
  std::string line;
  while (std::getline(in, line)) {
    const size_t first = line.find(':');
    const size_t second = line.find(':', first + 1);
    const size_t third = line.find(':', second + 1);
    if (third == std::string::npos) continue;
    // In both tables the id is the third field: "plugdev:x:46:" names group 46. The ids are
    // compared as text.
    if (line.substr(second + 1, third - second - 1) == std::to_string(id)) {
      return line.substr(0, first);
    }
  }
  return std::to_string(id);
}

const AclEntry *Find(const std::vector<AclEntry> &acl, const std::string &tag) {
  const auto it =
      std::find_if(acl.begin(), acl.end(), [&](const AclEntry &e) { return e.tag == tag; });
  return it == acl.end() ? nullptr : &*it;
}

bool InGroups(const Credentials &user, uint32_t gid) {
  return std::find(user.gids.begin(), user.gids.end(), gid) != user.gids.end();
}

}  // namespace

NodeFacts ReadNode(SystemFiles &files, const std::string &path) {
  const fs::path &root = files.root();
  NodeFacts node;
  node.path = path;
  // Appending an absolute path would discard root, so the leading slash is removed first. With
  // root /tmp/copy, /dev/hidraw0 becomes /tmp/copy/dev/hidraw0.
  const fs::path local = root / fs::path(path).relative_path();
  struct stat info {};
  // The path is kept when the node is missing, so that the report can name it.
  if (stat(local.c_str(), &info) != 0) return node;
  node.present = true;
  node.uid = info.st_uid;
  node.gid = info.st_gid;
  node.mode = info.st_mode & 07777;
  node.owner = NameOf(files, root / "etc/passwd", node.uid);
  node.group = NameOf(files, root / "etc/group", node.gid);
  for (const RawEntry &raw : ReadRawAcl(local)) node.acl.push_back(Entry(raw));
  return node;
}

// The first class that fits the user decides, in the order owner, named user, groups, others, and
// a refusal there is not made good by a later class.
bool MayReadWrite(const NodeFacts &node, const Credentials &user) {
  constexpr uint32_t kWanted = kRead | kWrite;
  if (!node.present) return false;
  if (user.uid == 0) return true;
  if (user.uid == node.uid) return ((node.mode >> 6) & kWanted) == kWanted;
  const AclEntry *mask = Find(node.acl, "mask");
  // The mask caps named users and all groups, but neither the owner nor others. With an entry of
  // rw- and a mask of r--, 6 & 4 leaves 4, so writing is refused.
  const uint32_t limit = mask != nullptr ? PermissionBits(mask->permissions) : kWanted;
  for (const AclEntry &e : node.acl) {
    if (e.tag == "user" && e.id == user.uid) {
      return (PermissionBits(e.permissions) & limit & kWanted) == kWanted;
    }
  }
  // Without an access list the group bits are the owning group's; with one, they are its mask.
  bool groupMatched = false;
  if (InGroups(user, node.gid)) {
    groupMatched = true;
    const AclEntry *owning = Find(node.acl, "owning group");
    const uint32_t bits =
        owning != nullptr ? PermissionBits(owning->permissions) & limit : (node.mode >> 3) & 7;
    // One group must grant both bits by itself: reading through one group and writing through
    // another does not add up.
    if ((bits & kWanted) == kWanted) return true;
  }
  for (const AclEntry &e : node.acl) {
    if (e.tag != "group" || !e.id || !InGroups(user, *e.id)) continue;
    groupMatched = true;
    if ((PermissionBits(e.permissions) & limit & kWanted) == kWanted) return true;
  }
  // A member of a matching group is refused even where others are let in: with mode 0606 and no
  // list, the owning group gets nothing while strangers may read and write.
  if (groupMatched) return false;
  return (node.mode & kWanted) == kWanted;
}

}  // namespace tarnwick::doctor
