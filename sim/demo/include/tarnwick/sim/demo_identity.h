#pragma once
// The identity of the demo Lorvo device that --simulate and the window test run
// against. The build step that writes the demo .cyacd files reads these values
// too, so the demo firmware always matches the simulated chip: keep each one a
// plain `#define NAME value` line.

#define TARNWICK_DEMO_SILICON_ID 0x1E9602A8
#define TARNWICK_DEMO_SILICON_REVISION 0x00
#define TARNWICK_DEMO_ARRAY_ID 0x00
#define TARNWICK_DEMO_FIRST_ROW 0x0000
#define TARNWICK_DEMO_LAST_ROW 0x00FF
#define TARNWICK_DEMO_ROW_SIZE 128
// 0: byte sum, 1: CRC-16, as in the header of a .cyacd file.
#define TARNWICK_DEMO_CHECKSUM_TYPE 0
#define TARNWICK_DEMO_APP_PRODUCT_ID 0x0019
#define TARNWICK_DEMO_BOOTLOADER_PRODUCT_ID 0x001A
// The version the demo device runs before an update; not one of the current ones.
#define TARNWICK_DEMO_OLD_VERSION 0x0302
