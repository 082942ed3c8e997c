#include <tarnwick/cybtldr.h>

#include <cstdio>

namespace {

const char *PlainText(BootloadResult result) {
  switch (result) {
    case Success:
      return "success";
    case FileError:
      return "file error";
    case EndOfFile:
      return "end of file";
    case LengthError:
      return "length error";
    case DataError:
      return "data error";
    case MissingRowMarker:
      return "missing row marker";
    case DeviceMismatch:
      return "device mismatch";
    case VersionMismatch:
      return "bootloader version mismatch";
    case ChecksumMismatch:
      return "checksum mismatch";
    case ArrayOutOfRange:
      return "array out of range";
    case RowOutOfRange:
      return "row out of range";
    case ApplicationActive:
      return "application active";
    case Aborted:
      return "aborted";
    case NoTransport:
      return "no usable transport";
    case PacketLengthOutOfRange:
      return "transport packet length outside 12..512";
    // Null tells CyBtldr_ResultText that the code is not a plain one and its text has to be built.
    default:
      return nullptr;
  }
}

}  // namespace

extern "C" CYBTLDR_API const char *CyBtldr_ResultText(BootloadResult result) {
  if (const char *text = PlainText(result)) return text;
  // Composites carry a value, so their text is built; one buffer per thread
  // keeps the returned pointer valid until that thread's next call.
  thread_local char composite[48];
  if (result & CommunicationErrorFlag) {
    std::snprintf(composite, sizeof composite, "communication error (%d)",
                  static_cast<int>(result));
  } else if (result > DeviceStatusFlag && result <= (DeviceStatusFlag | 0xFF)) {
    std::snprintf(composite, sizeof composite, "device status 0x%02X",
                  static_cast<unsigned>(result & 0xFF));
  } else {
    // A status flag over more than a status byte is no result of ours.
    std::snprintf(composite, sizeof composite, "unknown result %d (0x%X)", static_cast<int>(result),
                  static_cast<unsigned>(result));
  }
  return composite;
}
