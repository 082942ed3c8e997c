/*
 * Checks that GatedHidApi passes an enumeration on to the API it wraps only when the result may
 * have changed. A call made by Listed goes from hid through counting, which tallies what gets past
 * the gate, to the simulated API over bus. The nodes string is the fingerprint the gate compares;
 * tests change it by hand, apart from what they add to bus.
 */
#include <tarnwick/platform/gated_hid_api.h>

#include <tarnwick/sim/simulated_hid_api.h>
#include <tarnwick/sim/simulated_setup.h>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

struct SharedNodes final : ChangeSource {
  explicit SharedNodes(const std::string &shared) : nodes(shared) {}
  // A reference, so that a test's later assignment to the fixture's string shows in the next
  // fingerprint.
  const std::string &nodes;
  std::string Fingerprint() const override { return nodes; }
};

class CountingHidApi final : public ForwardingHidApi {
 public:
  using ForwardingHidApi::ForwardingHidApi;
  hid_device_info *Enumerate(unsigned short vendorId, unsigned short productId) const override {
    ++enumerations;
    return ForwardingHidApi::Enumerate(vendorId, productId);
  }
  mutable int enumerations = 0;
};

class GatedHidApiTest : public ::testing::Test {
 protected:
  // Each member is built over ones declared above it, so their order matters.
  sim::SimulatedBus bus;
  sim::SimulatedHidApi simulated{bus};
  CountingHidApi counting{simulated};
  std::string nodes;
  GatedHidApi hid{counting, std::make_unique<SharedNodes>(nodes)};
  uint16_t productId = sim::DemoDeviceConfig().bootloaderProductId;

  // Enumerates once as the poll does: the device count found.
  int Listed() {
    hid_device_info *devices = hid.Enumerate(kOstrelVendorId, productId);
    int count = 0;
    for (hid_device_info *d = devices; d != nullptr; d = d->next) ++count;
    hid.FreeEnumeration(devices);
    return count;
  }
};

TEST_F(GatedHidApiTest, EnumeratesAgainOnlyWhenTheNodesChange) {
  EXPECT_EQ(Listed(), 0);
  EXPECT_EQ(Listed(), 0);
  EXPECT_EQ(counting.enumerations, 1);

  bus.Add(sim::DemoDeviceConfig({.startInBootloader = true}));
  // Adding to the bus does not touch this string; without the new text the gate would skip the
  // third search.
  nodes = "hidraw0:7\n";
  EXPECT_EQ(Listed(), 1);
  EXPECT_EQ(counting.enumerations, 2);
}

TEST_F(GatedHidApiTest, KeepsEnumeratingWhileADeviceIsListed) {
  bus.Add(sim::DemoDeviceConfig({.startInBootloader = true}));
  EXPECT_EQ(Listed(), 1);
  EXPECT_EQ(Listed(), 1);
  EXPECT_EQ(counting.enumerations, 2);
}

TEST_F(GatedHidApiTest, ProductIdsAreGatedApart) {
  EXPECT_EQ(Listed(), 0);
  productId = 0x001C;
  EXPECT_EQ(Listed(), 0);
  // The nodes are the same, but the second product ID had no empty search of its own yet.
  EXPECT_EQ(counting.enumerations, 2);
}

}  // namespace
}  // namespace tarnwick
