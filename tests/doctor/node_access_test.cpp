#include <gtest/gtest.h>

#include "linux_parts.h"

namespace tarnwick::doctor {
namespace {

struct AccessCase {
  const char *name;
  uint32_t mode;
  std::vector<AclEntry> acl;
  Credentials user;
  bool may;
};
void PrintTo(const AccessCase &c, std::ostream *out) { *out << c.name; }

class NodeAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(NodeAccess, FollowsPosixAccessLists) {
  NodeFacts node;
  node.present = true;
  node.uid = 0;
  node.gid = 46;
  node.mode = GetParam().mode;
  node.acl = GetParam().acl;
  EXPECT_EQ(MayReadWrite(node, GetParam().user), GetParam().may);
}

const std::vector<AclEntry> kUserEntry{{"owner", {}, "rw-"},
                                       {"user", 1000, "rw-"},
                                       {"owning group", {}, "---"},
                                       {"mask", {}, "rw-"},
                                       {"other", {}, "---"}};
const std::vector<AclEntry> kMaskedUserEntry{{"owner", {}, "rw-"},
                                             {"user", 1000, "rw-"},
                                             {"owning group", {}, "---"},
                                             {"mask", {}, "r--"},
                                             {"other", {}, "---"}};
const std::vector<AclEntry> kGroupEntry{{"owner", {}, "rw-"},
                                        {"owning group", {}, "---"},
                                        {"group", 20, "rw-"},
                                        {"mask", {}, "rw-"},
                                        {"other", {}, "rw-"}};

INSTANTIATE_TEST_SUITE_P(
    Linux, NodeAccess,
    ::testing::Values(AccessCase{"Root", 0600, {}, {0, {0}}, true},
                      AccessCase{"OwnerOnly", 0600, {}, {1000, {1000}}, false},
                      AccessCase{"OwningGroup", 0660, {}, {1000, {1000, 46}}, true},
                      AccessCase{"OwningGroupReadOnly", 0640, {}, {1000, {46}}, false},
                      AccessCase{"Others", 0666, {}, {1000, {1000}}, true},
                      AccessCase{"UserEntry", 0660, kUserEntry, {1000, {1000}}, true},
                      AccessCase{
                          "UserEntryLimitedByMask", 0640, kMaskedUserEntry, {1000, {1000}}, false},
                      AccessCase{"OtherUserNotInList", 0660, kUserEntry, {1001, {1001}}, false},
                      AccessCase{"GroupEntry", 0666, kGroupEntry, {1000, {20}}, true},
                      // A matching group that grants nothing denies, whatever others may do.
                      AccessCase{"MatchingGroupDenies", 0606, {}, {1000, {46}}, false}),
    [](const ::testing::TestParamInfo<AccessCase> &param) { return param.param.name; });

TEST(NodeAccess, MissingNodeCannotBeOpened) { EXPECT_FALSE(MayReadWrite(NodeFacts{}, {0, {0}})); }

}  // namespace
}  // namespace tarnwick::doctor
