/*
 * Checks the two-step use of SearchGate: Begin returns the fingerprint to search under, or nothing
 * if the search can be skipped, and Searched records that fingerprint and whether the search came
 * up empty. A skip needs the same key, an empty result and an unchanged fingerprint.
 */
#include <tarnwick/platform/search_gate.h>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

struct FakeNodes final : ChangeSource {
  std::string nodes = "hidraw0:11\n";
  std::string Fingerprint() const override { return nodes; }
};

TEST(SearchGate, SkipsOnlyAnEmptySearchUnderUnchangedNodes) {
  FakeNodes nodes;
  SearchGate gate(nodes);
  auto fingerprint = gate.Begin(1);
  ASSERT_TRUE(fingerprint);  // never searched
  gate.Searched(1, *fingerprint, true);
  EXPECT_FALSE(gate.Begin(1));

  nodes.nodes += "hidraw1:12\n";  // a device arrived
  fingerprint = gate.Begin(1);
  ASSERT_TRUE(fingerprint);
  EXPECT_EQ(*fingerprint, nodes.nodes);
  gate.Searched(1, *fingerprint, true);
  EXPECT_FALSE(gate.Begin(1));

  // The text equals the first fingerprint, but the last empty search was made under the two-node
  // text, so it does not count.
  nodes.nodes = "hidraw0:11\n";  // and left: the earlier reading is no proof either
  EXPECT_TRUE(gate.Begin(1));
}

TEST(SearchGate, NeverSkipsASearchThatFoundSomething) {
  FakeNodes nodes;
  SearchGate gate(nodes);
  gate.Searched(1, *gate.Begin(1), true);
  gate.Searched(1, nodes.nodes, false);  // e.g. found, but could not open
  EXPECT_TRUE(gate.Begin(1));
  EXPECT_TRUE(gate.Begin(1));
}

TEST(SearchGate, KeysAreSkippedApart) {
  FakeNodes nodes;
  SearchGate gate(nodes);
  gate.Searched(1, *gate.Begin(1), true);
  EXPECT_FALSE(gate.Begin(1));
  EXPECT_TRUE(gate.Begin(2));
}

}  // namespace
}  // namespace tarnwick
