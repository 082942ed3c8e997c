/* Simulated devices and a firmware image for the C test of contexts. */
#ifndef TARNWICK_TESTS_CONTEXT_SIM_GLUE_H
#define TARNWICK_TESTS_CONTEXT_SIM_GLUE_H

#include <stddef.h>
#include <stdint.h>

#include <tarnwick/cybtldr.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GlueDevice GlueDevice;

/* A .cyacd image of `rows` rows for the glue devices, in memory owned by the
 * glue; valid until the process ends. */
const uint8_t *glue_image(uint32_t rows, size_t *size);

/* A device in its bootloader, erased, that the image fits. */
GlueDevice *glue_device_new(uint32_t rows);
void glue_device_free(GlueDevice *device);
/* A transport record whose context is the device. */
CyBtldr_Transport glue_transport(GlueDevice *device);
/* Packets the device has received. */
uint64_t glue_packets(const GlueDevice *device);
/* 1 when every row of the image is in the device's flash. */
int glue_flash_equals_image(const GlueDevice *device, uint32_t rows);

#ifdef __cplusplus
}
#endif

#endif
