/* Compiled as C so that the public header stays usable from C programs. */
#include <tarnwick/cybtldr.h>

int tarnwick_header_check(void);

int tarnwick_header_check(void) {
  uint8_t packet[16];
  uint32_t size = 0, responseSize = 0;
  BootloaderTransport transport = {0, 0, 0, 0, 64};
  BootloadResult result = CyBtldr_CreateEnterBootLoaderCmd(packet, &size, &responseSize);
  (void)transport;
  if (result != Success || CyBtldr_CloseDataFile() != Success) {
    return 1;
  }
  return CyBtldr_ResultText(DeviceStatusFlag + 5)[0] == '\0';
}
