// The demo firmware written next to this test by tarnwick_demo_firmware()
// must fit the simulated demo device.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "image_reader.h"
#include "tarnwick/updater/firmware_image_summary.h"

#if __has_include("tarnwick/sim/demo_identity.h")
#include "tarnwick/sim/demo_identity.h"
#define HAVE_DEMO_IDENTITY 1
#endif

namespace {

using tarnwick::testing::ReadImage;

struct DemoModel {
    const char *file;
    uint16_t appProductId;
};

class DemoFirmware : public ::testing::TestWithParam<DemoModel> {};

TEST_P(DemoFirmware, MatchesTheSimulatedDemoDevice) {
#ifndef HAVE_DEMO_IDENTITY
    GTEST_SKIP() << "sim/include/tarnwick/sim/demo_identity.h is missing";
#else
    const std::string path = (std::filesystem::path(DEMO_FIRMWARE_DIR) / GetParam().file).string();
    const tarnwick::FirmwareImageSummary summary(path);
    const auto image = ReadImage(path);
    ASSERT_EQ(image.headerResult, Success);
    EXPECT_EQ(image.siliconId, static_cast<uint32_t>(TARNWICK_DEMO_SILICON_ID));
    EXPECT_EQ(image.siliconRev, TARNWICK_DEMO_SILICON_REVISION);
    EXPECT_EQ(image.checksumType, TARNWICK_DEMO_CHECKSUM_TYPE);
    ASSERT_EQ(image.rows.size(), TARNWICK_DEMO_LAST_ROW - TARNWICK_DEMO_FIRST_ROW + 1u);
    EXPECT_EQ(summary.rowCount(), static_cast<int32_t>(image.rows.size()));
    for (size_t i = 0; i < image.rows.size(); ++i) {
        ASSERT_EQ(image.rows[i].arrayId, TARNWICK_DEMO_ARRAY_ID);
        ASSERT_EQ(image.rows[i].rowNum, TARNWICK_DEMO_FIRST_ROW + i);
        ASSERT_EQ(image.rows[i].data.size(), TARNWICK_DEMO_ROW_SIZE);
    }
    const auto descriptor = tarnwick::tools::AppDeviceDescriptor(0x0303, GetParam().appProductId);
    EXPECT_TRUE(std::equal(descriptor.begin(), descriptor.end(), image.rows[0].data.begin()));
#endif
}

#ifdef HAVE_DEMO_IDENTITY
constexpr uint16_t kLorvoAppProductId = TARNWICK_DEMO_APP_PRODUCT_ID;
#else
constexpr uint16_t kLorvoAppProductId = 0x0019;
#endif

INSTANTIATE_TEST_SUITE_P(Models, DemoFirmware,
                         ::testing::Values(DemoModel{"Lorvo.cyacd", kLorvoAppProductId},
                                           DemoModel{"Tamble.cyacd", 0x001B},
                                           DemoModel{"Kestrin.cyacd", 0x0025}),
                         [](const auto &p) {
                             std::string name = p.param.file;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
