/*
 * Tarnwick bootloader host: the packet protocol, the bootload operations, the
 * action runner and the .cyacd firmware reader, as plain C functions.
 *
 * Every function returns a BootloadResult (0 = Success) and never throws.
 * The caller owns every buffer and record it passes; the library keeps only
 * the transport pointer, from CyBtldr_StartBootloadOperation to
 * CyBtldr_EndBootloadOperation. Nothing here allocates memory.
 *
 * Process-wide state: the current transport and flash row ranges of a
 * bootload, the packet checksum type, the abort flag and the current data
 * file. One bootload (and one firmware file) at a time; only CyBtldr_Abort may
 * be called from another thread.
 */
#ifndef TARNWICK_CYBTLDR_H
#define TARNWICK_CYBTLDR_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(CYBTLDR_BUILDING)
#    define CYBTLDR_API __declspec(dllexport)
#  elif defined(CYBTLDR_STATIC)
#    define CYBTLDR_API
#  else
#    define CYBTLDR_API __declspec(dllimport)
#  endif
#else
#  define CYBTLDR_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Results ----------------------------------------------------------- */

/* 32-bit signed result of every operation; 0 is success. */
typedef int32_t BootloadResult;

/* The named values. Note: X11's <X11/X.h> defines a Success macro of the same
 * value; include this header before it. */
enum BootloadResultCode {
    Success = 0,
    FileError = 1,        /* file cannot be opened/closed, or no line can be read */
    EndOfFile = 2,        /* reading a line returned nothing */
    LengthError = 3,      /* wrong response size, odd hex digit count, short line */
    DataError = 4,        /* bad start byte, length field or end byte; row length mismatch */
    MissingRowMarker = 5, /* a row line does not begin with ':' */
    DeviceMismatch = 6,   /* silicon ID or revision differ from the firmware's */
    VersionMismatch = 7,  /* bootloader version bits 16..23 are not 1 */
    ChecksumMismatch = 8, /* row or application checksum wrong */
    ArrayOutOfRange = 9,  /* array ID 4 or more */
    RowOutOfRange = 10,   /* row outside the array's first..last row */
    /* 11 is not assigned */
    ApplicationActive = 12, /* the application to program or erase is the active one */
    Aborted = 255,          /* CyBtldr_Abort was called during a run */
    /* Composite: a transport callback's nonzero value e gives (e | 0x2000). */
    CommunicationErrorFlag = 0x2000,
    /* Composite: a nonzero device status byte s gives (0x4000 + s). */
    DeviceStatusFlag = 0x4000,
    /* The library's own results for a transport it cannot use. Both carry
     * CommunicationErrorFlag, so callers treat them as a link that never
     * came up: CyBtldr_Program then sends nothing more, not even End. */
    /* An operation other than Start with no bootload in progress, or Start
     * with a null record or a null callback. Nothing is called or written. */
    NoTransport = CommunicationErrorFlag | 0x100,
    /* maxPacketLength outside 12..512 (checked by Start and by every later
     * operation). Nothing is sent. */
    PacketLengthOutOfRange = CommunicationErrorFlag | 0x200
};

/* A short English text for any result, composites included
 * ("device status 0x05", "communication error (-1)"); valid until the
 * calling thread calls it again. */
CYBTLDR_API const char *CyBtldr_ResultText(BootloadResult result);

/* ---- Transport --------------------------------------------------------- */

/* The caller's record of callbacks; each returns 0 on success. The host keeps
 * a pointer to it from Start to End. maxPacketLength must lie in 12..512
 * (else PacketLengthOutOfRange); every callback must be set (else
 * NoTransport). A callback value e fails the operation with
 * e | CommunicationErrorFlag; values 0x100 and 0x200 then read like the two
 * results above, so a transport should prefer -1. */
typedef struct BootloaderTransport {
    int32_t (*open)(void);
    int32_t (*close)(void);
    /* Place exactly count bytes of the next response at the start of buffer. */
    int32_t (*read)(uint8_t *buffer, int32_t count);
    /* Send count bytes as one packet. */
    int32_t (*write)(const uint8_t *buffer, int32_t count);
    uint32_t maxPacketLength;
} BootloaderTransport;

/* ---- Packet builders --------------------------------------------------- */
/* Each writes the whole packet to cmdBuf (at least cmdSize bytes, owned by the
 * caller), its size to *cmdSize and the expected response size to *resSize,
 * and returns Success. The checksum follows the current checksum type. */

CYBTLDR_API BootloadResult CyBtldr_CreateEnterBootLoaderCmd(uint8_t *cmdBuf, uint32_t *cmdSize,
                                                            uint32_t *resSize);
CYBTLDR_API BootloadResult CyBtldr_CreateExitBootLoaderCmd(uint8_t data, uint8_t *cmdBuf,
                                                           uint32_t *cmdSize, uint32_t *resSize);
CYBTLDR_API BootloadResult CyBtldr_CreateProgramRowCmd(uint8_t arrayId, uint16_t rowNum,
                                                       const uint8_t *buf, uint16_t size,
                                                       uint8_t *cmdBuf, uint32_t *cmdSize,
                                                       uint32_t *resSize);
CYBTLDR_API BootloadResult CyBtldr_CreateEraseRowCmd(uint8_t arrayId, uint16_t rowNum,
                                                     uint8_t *cmdBuf, uint32_t *cmdSize,
                                                     uint32_t *resSize);
CYBTLDR_API BootloadResult CyBtldr_CreateVerifyRowCmd(uint8_t arrayId, uint16_t rowNum,
                                                      uint8_t *cmdBuf, uint32_t *cmdSize,
                                                      uint32_t *resSize);
CYBTLDR_API BootloadResult CyBtldr_CreateVerifyChecksumCmd(uint8_t *cmdBuf, uint32_t *cmdSize,
                                                           uint32_t *resSize);
CYBTLDR_API BootloadResult CyBtldr_CreateGetFlashSizeCmd(uint8_t arrayId, uint8_t *cmdBuf,
                                                         uint32_t *cmdSize, uint32_t *resSize);
CYBTLDR_API BootloadResult CyBtldr_CreateSendDataCmd(const uint8_t *buf, uint16_t size,
                                                     uint8_t *cmdBuf, uint32_t *cmdSize,
                                                     uint32_t *resSize);
CYBTLDR_API BootloadResult CyBtldr_CreateSyncBootLoaderCmd(uint8_t *cmdBuf, uint32_t *cmdSize,
                                                           uint32_t *resSize);
CYBTLDR_API BootloadResult CyBtldr_CreateGetAppStatusCmd(uint8_t appId, uint8_t *cmdBuf,
                                                         uint32_t *cmdSize, uint32_t *resSize);
CYBTLDR_API BootloadResult CyBtldr_CreateSetActiveAppCmd(uint8_t appId, uint8_t *cmdBuf,
                                                         uint32_t *cmdSize, uint32_t *resSize);

/* ---- Response parsers -------------------------------------------------- */
/* Checks, in order: size (LengthError), status byte (DeviceStatusFlag + s,
 * *status = s), framing (DataError). Value outputs are written on Success
 * only; *status is written on Success (0) and on a device status result. */

CYBTLDR_API BootloadResult
CyBtldr_ParseEnterBootLoaderCmdResult(const uint8_t *cmdBuf, uint32_t cmdSize, uint32_t *siliconId,
                                      uint8_t *siliconRev, uint32_t *blVersion, uint8_t *status);
CYBTLDR_API BootloadResult CyBtldr_ParseEraseRowCmdResult(const uint8_t *cmdBuf, uint32_t cmdSize,
                                                          uint8_t *status);
CYBTLDR_API BootloadResult CyBtldr_ParseProgramRowCmdResult(const uint8_t *cmdBuf, uint32_t cmdSize,
                                                            uint8_t *status);
CYBTLDR_API BootloadResult CyBtldr_ParseSendDataCmdResult(const uint8_t *cmdBuf, uint32_t cmdSize,
                                                          uint8_t *status);
CYBTLDR_API BootloadResult CyBtldr_ParseSetActiveAppCmdResult(const uint8_t *cmdBuf,
                                                              uint32_t cmdSize, uint8_t *status);
CYBTLDR_API BootloadResult CyBtldr_ParseVerifyRowCmdResult(const uint8_t *cmdBuf, uint32_t cmdSize,
                                                           uint8_t *checksum, uint8_t *status);
CYBTLDR_API BootloadResult CyBtldr_ParseVerifyChecksumCmdResult(const uint8_t *cmdBuf,
                                                                uint32_t cmdSize,
                                                                uint8_t *checksumValid,
                                                                uint8_t *status);
CYBTLDR_API BootloadResult CyBtldr_ParseGetFlashSizeCmdResult(const uint8_t *cmdBuf,
                                                              uint32_t cmdSize, uint16_t *startRow,
                                                              uint16_t *endRow, uint8_t *status);
CYBTLDR_API BootloadResult CyBtldr_ParseGetAppStatusCmdResult(const uint8_t *cmdBuf,
                                                              uint32_t cmdSize, uint8_t *isValid,
                                                              uint8_t *isActive, uint8_t *status);

/* ---- Bootload operations ----------------------------------------------- */

/* Makes comm the current transport (kept until End, also when open or
 * Enter Bootloader fails), opens it, enters the bootloader and checks the
 * silicon ID, revision and bootloader version. *blVersion (may be null) is
 * written as soon as the device answered. An unusable comm (NoTransport,
 * PacketLengthOutOfRange) is not made current and leaves no current one.
 *
 * Every operation below needs a bootload in progress; without one it returns
 * NoTransport and calls nothing. */
CYBTLDR_API BootloadResult CyBtldr_StartBootloadOperation(const BootloaderTransport *comm,
                                                          uint32_t expSiId, uint8_t expSiRev,
                                                          uint32_t *blVersion);
/* *isValid and *isActive (either may be null) are written on Success only. */
CYBTLDR_API BootloadResult CyBtldr_GetApplicationStatus(uint8_t appId, uint8_t *isValid,
                                                        uint8_t *isActive);
CYBTLDR_API BootloadResult CyBtldr_SetApplicationStatus(uint8_t appId);
/* Rows longer than one transfer go as Send Data packets, then Program Row.
 * A null buf with a nonzero size gives DataError before anything is sent. */
CYBTLDR_API BootloadResult CyBtldr_ProgramRow(uint8_t arrayId, uint16_t rowNum, const uint8_t *buf,
                                              uint16_t size);
CYBTLDR_API BootloadResult CyBtldr_EraseRow(uint8_t arrayId, uint16_t rowNum);
CYBTLDR_API BootloadResult CyBtldr_VerifyRow(uint8_t arrayId, uint16_t rowNum, uint8_t checksum);
CYBTLDR_API BootloadResult CyBtldr_VerifyApplication(void);
/* Sends Exit Bootloader, closes the transport if that write succeeded, and
 * always leaves no current transport. Without a bootload in progress:
 * NoTransport. */
CYBTLDR_API BootloadResult CyBtldr_EndBootloadOperation(void);

/* ---- Action runner ----------------------------------------------------- */

typedef void (*RowProgressCallback)(uint8_t arrayId, uint16_t rowNum);

/* Apply a whole .cyacd file in one bootload. comm must be given (null gives
 * NoTransport, nothing sent); update may be null. A null file gives FileError.
 * The file is closed before return on every path. A file name ending in
 * "_<hex digit>.<ext>" names application digit - 1 (the last underscore of
 * the whole path counts): program and erase refuse it while it is active,
 * and program makes it active at the end. */
CYBTLDR_API BootloadResult CyBtldr_Program(const char *file, const BootloaderTransport *comm,
                                           RowProgressCallback update);
CYBTLDR_API BootloadResult CyBtldr_Erase(const char *file, const BootloaderTransport *comm,
                                         RowProgressCallback update);
CYBTLDR_API BootloadResult CyBtldr_Verify(const char *file, const BootloaderTransport *comm,
                                          RowProgressCallback update);
/* Safe from any thread, the progress callback included; the run stops before
 * its next row. Always returns Success. */
CYBTLDR_API BootloadResult CyBtldr_Abort(void);

/* ---- Firmware file reader ---------------------------------------------- */

/* Opens the current data file (one per process). CR LF reaches the reader as
 * LF on every platform; no other byte is translated. A file still current is
 * closed first. FileError when the file cannot be opened (then none is
 * current). */
CYBTLDR_API BootloadResult CyBtldr_OpenDataFile(const char *file);
/* Reads the next line into buffer (at least 768 bytes; at most 767 characters
 * and a NUL are written, so a longer line arrives in pieces); *size gets its
 * length up to the first NUL, without trailing CR/LF. EndOfFile when nothing
 * more could be read, FileError when no file is current or an earlier read
 * ran into the end. */
CYBTLDR_API BootloadResult CyBtldr_ReadLine(uint32_t *size, char *buffer);
/* Both parsers decode into a 768-byte work buffer of their own: more text
 * than it holds (above 1536 digits) gives LengthError and nothing is written.
 * A null output pointer is skipped. */
CYBTLDR_API BootloadResult CyBtldr_ParseHeader(uint32_t bufSize, const char *buffer,
                                               uint32_t *siliconId, uint8_t *siliconRev,
                                               uint8_t *chksumType);
/* rowData must hold the row's data length; a 768-byte buffer holds every row
 * this accepts, whatever the line's length. On DataError the array ID, row
 * number, size and checksum may be written; rowData never is. */
CYBTLDR_API BootloadResult CyBtldr_ParseRowData(uint32_t bufSize, const char *buffer,
                                                uint8_t *arrayId, uint16_t *rowNum,
                                                uint8_t *rowData, uint16_t *size,
                                                uint8_t *checksum);
/* Success also when no file is current; FileError when closing fails (none
 * is current afterwards either way). */
CYBTLDR_API BootloadResult CyBtldr_CloseDataFile(void);

#ifdef __cplusplus
}
#endif

#endif /* TARNWICK_CYBTLDR_H */
