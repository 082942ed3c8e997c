/*
 * Tarnwick bootloader host: the packet protocol, the bootload operations, the
 * action runner and the .cyacd firmware reader, as plain C functions.
 *
 * Every function returns a BootloadResult (0 = Success) and never throws.
 * The caller owns every buffer and record it passes; the library keeps only
 * the transport pointer, from the start of a bootload to its end.
 *
 * Contexts. A bootload's state (the current transport and flash row ranges,
 * the packet checksum type, the abort request and the current data file)
 * lives in a context. The functions without a context argument work on the
 * default context, which exists for the life of the process; the functions
 * that take a CyBtldr_Context * work on that one, and NULL names the default.
 * Contexts share nothing: two threads may run bootloads at the same time,
 * each on its own context.
 *
 * Threads. A context is driven by one thread at a time: its bootload, its
 * data file and its run. CyBtldr_Abort and CyBtldr_AbortContext may be called
 * from any thread at any time, the progress callback included. Functions
 * that keep no state (the response and line parsers, CyBtldr_ResultText,
 * CyBtldr_CheckImage) may be called from any thread. The packet builders read
 * the default context's checksum type and may be called from any thread.
 *
 * File paths are UTF-8 on Windows, whatever the program's code page; elsewhere
 * they are the bytes the file system takes.
 */
#ifndef TARNWICK_CYBTLDR_H
#define TARNWICK_CYBTLDR_H

#include <stddef.h>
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

/* Results */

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
 * calling thread calls it again. Threads: any. */
CYBTLDR_API const char *CyBtldr_ResultText(BootloadResult result);

/* Transport */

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

/* Packet builders */
/* Threads: any; they read the default context's checksum type. */
/* Each writes the whole packet to cmdBuf (at least cmdSize bytes, owned by the
 * caller), its size to *cmdSize and the expected response size to *resSize,
 * and returns Success. The checksum follows the current checksum type.
 * LengthError, with nothing written, when the packet's data would not fit
 * its 16-bit length field (Program Row with more than 65532 bytes). */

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

/* Response parsers */
/* Threads: any; they keep no state. */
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

/* Bootload operations */
/* The default context's bootload. Threads: one at a time, the one that drives
 * the default context; the transport's callbacks run on it. */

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

/* Action runner */
/* Runs on the default context. Threads: Program, Erase and Verify one at a
 * time, on the thread that drives the default context; Abort any. */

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

/* Firmware file reader */
/* The default context's data file. Threads: one at a time, the one that
 * drives the default context; ParseHeader and ParseRowData any. */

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

/* Contexts */
/* Added in 0.2.0. Records passed in carry their own size in structSize
 * (sizeof the record as the caller compiled it), so that later versions can
 * add members at their end; a record too short for this version's members is
 * refused. */

/* One bootload's state. Opaque; made by CyBtldr_CreateContext. */
typedef struct CyBtldr_Context CyBtldr_Context;

/* A new context, or NULL when memory runs out. Threads: any. */
CYBTLDR_API CyBtldr_Context *CyBtldr_CreateContext(void);
/* Frees a context (NULL, and the default context, are ignored). No run may be
 * going on it. Threads: the thread that drives it. */
CYBTLDR_API void CyBtldr_DestroyContext(CyBtldr_Context *context);

/* The caller's transport: each callback gets the record's context pointer.
 * read and write must be set; open and close may be NULL (nothing to do).
 * The callbacks run on the thread of the run that uses the record. */
typedef struct CyBtldr_Transport {
    uint32_t structSize; /* sizeof(CyBtldr_Transport) */
    void *context;
    int32_t (*open)(void *context);
    int32_t (*close)(void *context);
    /* Place exactly count bytes of the next response at the start of buffer. */
    int32_t (*read)(void *context, uint8_t *buffer, int32_t count);
    /* Send count bytes as one packet. */
    int32_t (*write)(void *context, const uint8_t *buffer, int32_t count);
    uint32_t maxPacketLength; /* 12..512 */
} CyBtldr_Transport;

/* Set in CyBtldr_Firmware.flags: the whole image is checked (see
 * CyBtldr_CheckImage) before anything is sent; a file path is then read
 * twice through one open file, so it must be one that can be rewound. */
#define CYBTLDR_FIRMWARE_STRICT 1u

/* A .cyacd image: with data NULL, the file at path (read one line at a time,
 * in flat memory); else size bytes at data (the caller's, unchanged until the
 * call returns), and path, which may be NULL, only names them (see
 * CYBTLDR_APPLICATION_FROM_NAME). */
typedef struct CyBtldr_Firmware {
    uint32_t structSize; /* sizeof(CyBtldr_Firmware) */
    uint32_t flags;      /* CYBTLDR_FIRMWARE_STRICT or 0 */
    const char *path;
    const uint8_t *data;
    size_t size;
} CyBtldr_Firmware;

/* Where a run or a check failed. */
typedef enum CyBtldr_Where {
    CyBtldr_WhereNone = 0,  /* success, or an abort */
    CyBtldr_WhereFile = 1,  /* the image: opening, reading or a line's content */
    CyBtldr_WhereLink = 2,  /* a transport callback (result carries CommunicationErrorFlag) */
    CyBtldr_WhereDevice = 3 /* the device's answer: a status, a mismatch, a checksum */
} CyBtldr_Where;

/* What is wrong with an image, as CyBtldr_CheckImage finds it. */
typedef enum CyBtldr_ImageProblem {
    CyBtldr_ImageFine = 0,
    CyBtldr_ImageUnreadable = 1, /* cannot be opened or read */
    CyBtldr_ImageEmpty = 2,      /* no header line */
    CyBtldr_ImageBadHeader = 3,  /* not 10 or 12 hexadecimal digits */
    CyBtldr_ImageNoRows = 4,     /* a header and no rows */
    CyBtldr_ImageBlankLine = 5,
    CyBtldr_ImageNoRowMarker = 6, /* a row line does not start with ':' */
    CyBtldr_ImageNotHex = 7,      /* a character that is no hexadecimal digit */
    CyBtldr_ImageBadRow = 8,      /* the row's length disagrees with its bytes */
    CyBtldr_ImageRowChecksum = 9, /* the row's checksum does not match its bytes */
    CyBtldr_ImageRowSize = 10,    /* a row's size differs from its array's others */
    CyBtldr_ImageNoFinalLineBreak = 11,
    CyBtldr_ImageLineTooLong = 12,    /* longer than the reader's 767 characters */
    CyBtldr_ImageTooLarge = 13,       /* over a caller's size limit */
    CyBtldr_ImageArrayOutOfRange = 14 /* a row of an array the host cannot address (4 or more) */
} CyBtldr_ImageProblem;

/* A failure as a value: what failed, where, and at which line or row. */
typedef struct CyBtldr_Failure {
    uint32_t structSize;   /* sizeof(CyBtldr_Failure), set by the caller */
    BootloadResult result; /* Success when nothing failed */
    int32_t where;         /* CyBtldr_Where */
    int32_t problem;       /* CyBtldr_ImageProblem, for CyBtldr_WhereFile */
    uint32_t line;         /* line of the image (1 is the header); 0: none */
    int32_t arrayId;       /* the row's array, or -1 */
    int32_t rowNum;        /* the row's number, or -1 */
    uint32_t rowsDone;     /* rows handled before the failure */
    char text[160];        /* one line in English, NUL-terminated */
} CyBtldr_Failure;

/* What CyBtldr_CheckImage learns of an image: all of it when the image
 * passes, what came before the problem when it does not. */
typedef struct CyBtldr_ImageInfo {
    uint32_t structSize; /* sizeof(CyBtldr_ImageInfo), set by the caller */
    uint32_t siliconId;
    uint8_t siliconRev;
    uint8_t checksumType; /* 1: CRC-16 packets, anything else the byte sum */
    uint8_t headerRead;   /* 1 once the header passed; the two above are its */
    uint32_t rowCount;    /* rows that passed */
} CyBtldr_ImageInfo;

/* Called once per row of a checked image, in file order. */
typedef void (*CyBtldr_RowCallback)(void *context, uint8_t arrayId, uint16_t rowNum, uint16_t size);

/* The strict check of a whole image, before anything touches a device: a
 * header of 10 or 12 hexadecimal digits; at least one row; every row line
 * starts with ':', holds only hexadecimal digits, parses and carries its own
 * checksum; no blank line; a line break after the last line; arrays 0 to 3
 * only, all rows of an array of one size. Success, or the result of the first problem with
 * *failure (may be NULL) saying which and where; either way *info (may be
 * NULL) is filled and row (may be NULL) called for each row that passed.
 * Touches no context.
 * Threads: any. */
CYBTLDR_API BootloadResult CyBtldr_CheckImage(const CyBtldr_Firmware *firmware,
                                              CyBtldr_ImageInfo *info, CyBtldr_RowCallback row,
                                              void *rowContext, CyBtldr_Failure *failure);

typedef enum CyBtldr_Action {
    CyBtldr_ActionProgram = 0,
    CyBtldr_ActionErase = 1,
    CyBtldr_ActionVerify = 2
} CyBtldr_Action;

/* application of CyBtldr_RunAction: as the image's path says
 * ("_<hex digit>.<ext>", see CyBtldr_Program); none when it has no path. */
#define CYBTLDR_APPLICATION_FROM_NAME (-1)
/* application of CyBtldr_RunAction: the image names no application. */
#define CYBTLDR_APPLICATION_NONE 255

typedef void (*CyBtldr_ProgressCallback)(void *context, uint8_t arrayId, uint16_t rowNum);

/* One run of action over firmware through transport, on context (NULL: the
 * default context), as CyBtldr_Program, CyBtldr_Erase and CyBtldr_Verify do:
 * the same packets, the same results. application is 0..254, or one of the
 * two values above. progress (may be NULL) gets progressContext after each
 * row. *failure (may be NULL) says what failed and where. The run ends before
 * its first row when an abort of context is pending.
 * Threads: the thread that drives context; other contexts may run at the
 * same time on other threads. */
CYBTLDR_API BootloadResult CyBtldr_RunAction(CyBtldr_Context *context, CyBtldr_Action action,
                                             const CyBtldr_Firmware *firmware, int32_t application,
                                             const CyBtldr_Transport *transport,
                                             CyBtldr_ProgressCallback progress,
                                             void *progressContext, CyBtldr_Failure *failure);

/* Stops context's run before its next row. Unlike CyBtldr_Abort, the request
 * holds from this call until a run of context ends, so a run that starts
 * after it ends before its first row. Always Success. Threads: any. */
CYBTLDR_API BootloadResult CyBtldr_AbortContext(CyBtldr_Context *context);

#ifdef __cplusplus
}
#endif

#endif /* TARNWICK_CYBTLDR_H */
