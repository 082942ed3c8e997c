/* A program of someone else's, built only from the installed header and library. */
#include <stdio.h>
#include <string.h>

#include <tarnwick/cybtldr.h>

/* The exit status carries the result: 0 when the packet and the text are as expected, 1 otherwise. */
int main(void) {
  /* The bytes 01 and 38 add up to 0x39; the checksum is its two's complement, 0xFFC7, stored low
     byte first. */
  static const uint8_t expected[] = {0x01, 0x38, 0x00, 0x00, 0xC7, 0xFF, 0x17};
  uint8_t packet[16];
  uint32_t size = 0, responseSize = 0;
  /* The size is compared before memcmp, so no more bytes than expected holds are read. */
  if (CyBtldr_CreateEnterBootLoaderCmd(packet, &size, &responseSize) != Success ||
      size != sizeof expected || responseSize != 15 || memcmp(packet, expected, size) != 0) {
    fprintf(stderr, "Enter Bootloader packet differs\n");
    return 1;
  }
  const char *text = CyBtldr_ResultText(DeviceStatusFlag + 5);
  if (text == NULL || text[0] == '\0') {
    fprintf(stderr, "no result text\n");
    return 1;
  }
  printf("Enter Bootloader packet ok; 0x4005 reads \"%s\"\n", text);
  return 0;
}
