/*
 * mvra: PC-side data library of a vehicle operation recorder.
 *
 * The whole public contract: 24 functions with C linkage and the records
 * they exchange. Every function returns a status, 0 on success. Records
 * are in host byte order and have fixed layouts (checked at the end of
 * this header). Texts and paths are code page 932 (Shift JIS) bytes.
 * The header compiles as C99 and later and as C++98 and later, before or
 * after <windows.h>, with or without NO_STRICT.
 *
 * Order of calls. MVRA_Open first, MVRA_Close last. Between them any
 * function, in any order the notes below allow. MVRA_GetOpt_BasicInfo and
 * MVRA_SetOpt_BasicInfo also work while the library is closed; every other
 * function then returns MVRA_E_NOT_OPEN.
 *
 * Threads. The library keeps one state for the whole process: one open,
 * one expansion, one list of saved paths, one held option part. Every
 * function holds one process-wide lock for the whole of its call, so any
 * thread may make any call, also one that did not open the library, and a
 * call never sees the state half-changed by another or a buffer another
 * has released. A call waits while another runs (a card import or
 * initialisation takes seconds). What the lock cannot give is the order
 * between calls of different threads. These sequences belong together:
 *   - an expansion (MVRA_DataExpand, MVRA_DataExpand2) and the queries over
 *     it (MVRA_ExpandDataRead, MVRA_GetExpandDataInfo,
 *     MVRA_GetExpandDataSerial, MVRA_GetSpdEngDistData, MVRA_GetStopTime,
 *     MVRA_GetMaxSpeed, MVRA_GetRunTime);
 *   - an import (MVRA_CardRead, MVRA_DataRead) and the
 *     MVRA_GetCardReadSaveFilePath calls that list what it saved;
 *   - MVRA_OptionDataRead, MVRA_GetOpt_BasicInfo, MVRA_SetOpt_BasicInfo and
 *     the MVRA_OptionDataWrite that writes what was set;
 *   - MVRA_Open, the calls that rely on it, and MVRA_Close.
 * A program that calls from more than one thread must serialize each such
 * sequence itself (one lock of its own held over the whole sequence);
 * otherwise a query may answer about another thread's expansion, or fail
 * with MVRA_E_NO_DATA or MVRA_E_NOT_OPEN because another thread expanded,
 * opened or closed in between. A program that makes all its calls from one
 * thread needs nothing of this.
 *
 * Shipping. mvra.dll (or libmvra.so) needs the card reader/writer driver
 * Vexio.dll (libVexio.so) only for the card functions. It is looked for,
 * by full path and never in the current folder: in the folder of mvra.dll
 * itself, then in the folder of the application's executable, then in the
 * system's safe search (System32 and the folders the application added
 * with AddDllDirectory). On Linux: beside libmvra.so, then the dynamic
 * loader's usual search. Put the driver beside mvra.dll.
 */
#ifndef MVRA_H_
#define MVRA_H_

#include <stddef.h>
#include <stdint.h>

/* The version of this header and of the library it came with: MAJOR
 * changes when a release breaks programs built against an earlier one
 * (it is the library's SONAME: libmvra.so.MAJOR), MINOR when functions or
 * behaviour are added, PATCH for fixes alone. MVRA_VERSION_NUMBER is
 * MAJOR * 1000000 + MINOR * 1000 + PATCH, for comparisons in #if. The
 * build reads the version from these lines. */
#define MVRA_VERSION_MAJOR 0
#define MVRA_VERSION_MINOR 2
#define MVRA_VERSION_PATCH 0
#define MVRA_VERSION "0.2.0"
#define MVRA_VERSION_NUMBER 2000

#if defined(_WIN32)
#if defined(MVRA_BUILDING)
#define MVRA_EXPORT __declspec(dllexport)
#else
#define MVRA_EXPORT __declspec(dllimport)
#endif
#define MVRA_CALL __cdecl
#else
#define MVRA_EXPORT __attribute__((visibility("default")))
#define MVRA_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes. Every function returns one of these, 0 on success. Codes
 * below 1000 report outcomes, not faults. */
#define MVRA_OK                      0     /* Success. */
/* The list of saved paths is full (128 entries): a record file was written but not listed. */
#define MVRA_SAVED_LIST_FULL         1
/* MVRA_GetStopTime: the stop found lasts to the end of the decoded data. */
#define MVRA_STOP_RUNS_TO_END        7
#define MVRA_NOTHING_FOUND           10    /* No stop found; no saved path left to return. */
#define MVRA_MORE_PATHS              11    /* A saved path was returned and more follow. */
#define MVRA_E_NO_CARD               1000  /* No usable card in the reader/writer. */
#define MVRA_E_CARD_IO               1003  /* The card could not be read or written. */
#define MVRA_E_BAD_MAGIC             2001  /* The card does not carry the recorder's layout. */
#define MVRA_E_RW_TEST               2002  /* The card failed its read/write test. */
#define MVRA_E_DATA_MISSING          2020  /* Expected data is missing. */
#define MVRA_E_CARD_HOLDS_OPERATIONS 2021  /* The card still holds recorded operations. */
#define MVRA_E_BAD_24H_DATA          2500  /* The 24-hour data is malformed. */
/* A folder could not be created, or a path would be too long. */
#define MVRA_E_FOLDER_CREATE         3000
#define MVRA_E_FILE_CREATE           3001  /* A file could not be created. */
#define MVRA_E_FILE_WRITE            3002  /* A file could not be written. */
/* A file could not be read, or is not what it should be. */
#define MVRA_E_FILE_READ             3003
#define MVRA_E_FILE_OPEN             3004  /* A file could not be opened. */
#define MVRA_E_INSTALL_OPEN          3007  /* An install file could not be opened. */
#define MVRA_E_INSTALL_READ          3008  /* An install file could not be read or is damaged. */
/* The image of the card could not be saved; the card was left as it was. */
#define MVRA_E_IMAGE_NOT_SAVED       3009
#define MVRA_E_NO_DATA               3501  /* No decoded data to work on. */
#define MVRA_E_NO_BASIC_INFO         3600  /* The record file's basic info is empty. */
#define MVRA_E_NO_OPTION_HELD        3700  /* No option data is held. */
#define MVRA_E_NO_OPTION_PART        3701  /* The record file has no option data. */
#define MVRA_E_CREW_MASTER_READ      4000  /* The crew master could not be read. */
#define MVRA_E_CAR_MASTER_READ       4001  /* The car master could not be read. */
#define MVRA_E_CREW_MASTER_OPEN      4004  /* The crew master could not be opened. */
#define MVRA_E_CAR_MASTER_OPEN       4005  /* The car master could not be opened. */
#define MVRA_E_CREW_NOT_FOUND        4050  /* The crew code is not in the crew master. */
#define MVRA_E_CAR_NOT_FOUND         4051  /* The car number is not in the car master. */
#define MVRA_E_MASTER_SETTING        4100  /* The settings name no usable master folder or file. */
#define MVRA_E_BAD_ARGUMENT          8000  /* An argument is null or out of range. */
#define MVRA_E_NO_READER             9000  /* No card reader/writer is connected. */
#define MVRA_E_MANY_READERS          9001  /* More than one card reader/writer is connected. */
#define MVRA_E_NO_DRIVER             9010  /* The card reader/writer driver could not be loaded. */
#define MVRA_E_NOT_OPEN              9020  /* The library is not open. */
#define MVRA_E_NO_MEMORY             9030  /* Out of memory. */
#define MVRA_E_DEVICE                9040  /* The card reader/writer reported a device error. */
/* The recording was saved, but the card could not be prepared for the next period. */
#define MVRA_E_CARD_REBUILD          9050
/* The recording was saved, but the card's new layout does not fit. */
#define MVRA_E_LAYOUT_TOO_LARGE      9051
/* Other driver statuses are returned as MVRA_E_DRIVER_BASE + the driver's status. */
#define MVRA_E_DRIVER_BASE           10000

/* Bytes of every path buffer the library fills or takes (pszDataPath and
 * the paths given to MVRA_Open), its terminating zero included: a path
 * holds at most MVRA_MAX_PATH - 1 bytes. The functions take no buffer
 * size: a buffer the library fills must hold MVRA_MAX_PATH bytes, or the
 * library writes past its end. */
#define MVRA_MAX_PATH 260

/* The caller's window handle given to MVRA_Open and MVRA_Close: only
 * logged as a number, never used as a window; NULL will do. Any HWND
 * converts to it, whether <windows.h> comes before or after this header and
 * with or without NO_STRICT. */
typedef void *MVRA_HWND;
#if !defined(_WIN32)
typedef MVRA_HWND HWND; /* the name Windows callers know */
#endif

/* Times. A time is seconds since 1970-01-01 00:00:00 of the recorder's
 * clock, and a half-second flag (the _05sec fields, 0 or 1)
 * where a half second matters. Speeds are in 0.1 km/h (600 is 60 km/h),
 * engine values in revolutions per minute, distances in 10 m. */

/* Range of a decode: positions lStart * 2 + lStart_05sec ... lEnd * 2 + lEnd_05sec.
 * A zeroed record (lStart == 0) means no range: nothing is clipped. */
typedef struct MVRA_RANGE_TIME {
  int32_t lStart;
  int32_t lStart_05sec;
  int32_t lEnd;
  int32_t lEnd_05sec;
} MVRA_RANGE_TIME;

/* Figures of a stretch of the expanded series (MVRA_ExpandDataRead). */
typedef struct MVRA_EXPAND_DATA {
  int32_t lSpdMin;
  int32_t lSpdMax;
  int32_t lEngMin;
  int32_t lEngMax;
  int32_t lRatioMinClass;
  int32_t lRatioMaxClass;
  int32_t lDistStart;
  int32_t lDistEnd;
} MVRA_EXPAND_DATA;

/* Extent and driving times of the expansion (MVRA_GetExpandDataInfo). */
typedef struct MVRA_EXPAND_INFO_TIME {
  int32_t lStart;
  int32_t lStart_05sec;
  int32_t lEnd;
  int32_t lEnd_05sec;
  int32_t lRecTime;      /* half-seconds */
  int32_t lDrvDay;
  int32_t lRunTime;      /* half-seconds */
  int32_t lContRunTime;  /* seconds */
  int32_t lContRunStart;
  int32_t lContRunStart_05sec;
} MVRA_EXPAND_INFO_TIME;

/* Crew and car of the expansion (MVRA_GetExpandDataInfo); the layout of
 * OptData_BasicInfo from lDriverCode through szCarName. */
typedef struct MVRA_EXPAND_INFO_CREW {
  int32_t lDriverCode;
  char szDriverName[20];
  char szDriverPostName[36];
  int32_t lShareCode;
  char szShareName[20];
  int32_t lCarCode;
  char szCarName[36];
} MVRA_EXPAND_INFO_CREW;

/* A stop period (MVRA_GetStopTime); lEnd is the last stopped sample. */
typedef struct MVRA_STOP_TIME {
  int32_t lStart;
  int32_t lStart_05sec;
  int32_t lEnd;
  int32_t lEnd_05sec;
  int32_t lStopLength; /* half-seconds */
} MVRA_STOP_TIME;

/* Highest speed in a window and where it first occurs (MVRA_GetMaxSpeed). */
typedef struct MVRA_MAX_SPEED {
  int32_t lMaxSpd;
  int32_t lMaxSpdTime;
  int32_t lMaxSpdTime05sec;
} MVRA_MAX_SPEED;

/* First operation start or last operation end of a record file. */
typedef struct MVRA_EVENT {
  int32_t lEventTime; /* seconds, half-second flag dropped */
  int32_t lEventDistance;
} MVRA_EVENT;

/* Basic-info record of a record file. Texts are NUL-terminated within
 * their fields when the library writes them, but are moved byte for byte. */
typedef struct OptData_BasicInfo {
  int32_t lReadTime;
  int32_t lDriverCode;
  char szDriverName[20];
  char szDriverPostName[36];
  int32_t lShareCode;
  char szShareName[20];
  int32_t lCarCode;
  char szCarName[36];
  int32_t lRecStartTime;
  int32_t lRecEndTime;
  int32_t lWorkDayNum;
  int32_t lWorkTime;
  int32_t lRecStartDistance;
  int32_t lRecEndDistance;
  int32_t lMaxSpd;
  int32_t lMaxSpdTime;
  int32_t lMaxSpdTime05sec;
  char szEtcTollName1[24];
  char szEtcTollName2[24];
  char szEtcTollName3[24];
  char szEtcTollName4[24];
  char szEtcTollName5[24];
  char szEtcTollName6[24];
  char szEtcTollName7[24];
  char szEtcTollName8[24];
} OptData_BasicInfo;

/* Library lifecycle.
 *
 * Each function below is described in the same order: what it does, each
 * parameter, then the statuses it returns. "Not open" is
 * MVRA_E_NOT_OPEN, returned by every function but MVRA_Open,
 * MVRA_GetOpt_BasicInfo and MVRA_SetOpt_BasicInfo while the library is
 * closed. A failure other than "not open" also writes one line naming the
 * function, the step and the status to the library's log of the month
 * (the log folder of the settings); a success writes none. */

/* MVRA_Open opens the library: reads the settings file (a missing file, or
 * a missing key in it, gives the defaults), names the log files after the
 * log stem (log folder from the settings) and removes logs older than the
 * settings keep, loads the language texts, allocates the work buffer and
 * loads the card reader/writer driver. Opening again while open starts
 * over without closing.
 *
 *   hWnd        the caller's window; only logged, NULL will do.
 *   plRWNumber  not NULL; receives 1, the reader number the card
 *               functions take as lRWNumber, when at most one reader is
 *               connected; else it keeps its value.
 *   pszIniFile  the settings file; at most MVRA_MAX_PATH - 1 bytes.
 *   pszLogFile  the stem of the log files' names; at most MVRA_MAX_PATH - 1
 *               bytes.
 *
 * Returns 0 with the library open. MVRA_E_NO_READER (no reader connected)
 * or MVRA_E_NO_DRIVER (the driver could not be loaded, or lacks one of its
 * functions) with the library open all the same: the file functions work
 * and the card functions return that status. MVRA_E_BAD_ARGUMENT
 * (plRWNumber NULL, or a path NULL or too long), changing nothing. With
 * the library closed (also when it was open before): MVRA_E_NO_MEMORY (no
 * work buffer), MVRA_E_MANY_READERS, or MVRA_E_DRIVER_BASE + the driver's
 * status. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_Open(MVRA_HWND hWnd, int32_t *plRWNumber, const char *pszIniFile,
                                        const char *pszLogFile);
/* MVRA_Close closes the library and releases its buffers and the driver's
 * session; the held option part stays (see MVRA_OptionDataRead), and the
 * driver stays loaded until the next MVRA_Open binds it again.
 *
 *   hWnd  the caller's window; only logged.
 *
 * Returns 0; not open; or MVRA_E_DRIVER_BASE + the driver's status when
 * the driver fails to close, with the library still open. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_Close(MVRA_HWND hWnd);

/* Reader and card. lRWNumber is the number MVRA_Open gave (it is logged,
 * not checked); lSlot is the reader's slot, 1 or 2, and any other value is
 * MVRA_E_BAD_ARGUMENT. Every card function checks the card first, as
 * MVRA_CardCheck does, and returns what that check returns. */

/* MVRA_CardCheck tells whether a usable card is in the slot.
 *
 *   lRWNumber  the reader number of MVRA_Open.
 *   lSlot      1 or 2.
 *
 * Returns 0 when a usable card is in the reader; not open;
 * MVRA_E_BAD_ARGUMENT; MVRA_E_NO_DRIVER (the state MVRA_Open left);
 * MVRA_E_DEVICE (the reader reported a device error); MVRA_E_NO_CARD (any
 * other answer of the driver). */
MVRA_EXPORT int32_t MVRA_CALL MVRA_CardCheck(int32_t lRWNumber, int32_t lSlot);
/* MVRA_ControlLed checks an LED request and reports the reader's state. No
 * LED is driven.
 *
 *   lRWNumber  the reader number of MVRA_Open.
 *   lSlot      1 or 2.
 *   lLedKind   1 or 2: the two LEDs of the slot.
 *   lLedSet    1 (on) or 0 (off).
 *   AutoReset  not checked.
 *
 * Returns 0 when the driver and one reader were found at open; not open;
 * MVRA_E_BAD_ARGUMENT (lSlot, lLedKind or lLedSet out of range, checked
 * in that order); else the status MVRA_Open returned (MVRA_E_NO_READER,
 * MVRA_E_NO_DRIVER). */
MVRA_EXPORT int32_t MVRA_CALL MVRA_ControlLed(int32_t lRWNumber, int32_t lSlot, int32_t lLedKind,
                                              int32_t lLedSet, int32_t AutoReset);
/* MVRA_GetDriverCode reads the driver code the card in the slot was laid
 * out for, from the card's management block.
 *
 *   lRWNumber     the reader number of MVRA_Open.
 *   lSlot         1 or 2.
 *   plDriverCode  receives the driver code, 0 to 99999999.
 *
 * Returns 0; not open; MVRA_E_BAD_ARGUMENT (bad slot, or plDriverCode
 * NULL); the statuses of MVRA_CardCheck; MVRA_E_CARD_IO or
 * MVRA_E_DRIVER_BASE + the driver's status (the block could not be read);
 * MVRA_E_BAD_MAGIC (the card does not carry the recorder's layout);
 * MVRA_E_NO_MEMORY. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetDriverCode(int32_t lRWNumber, int32_t lSlot,
                                                 int32_t *plDriverCode);

/* Import. Both imports read the settings file again, then write one
 * record file per operation and one per day of 24-hour data below the
 * data folder of the settings, and list their paths (see
 * MVRA_GetCardReadSaveFilePath). *plSaveFileNum receives the number saved
 * (at most 128), and pszDataPath (MVRA_MAX_PATH bytes) the first path,
 * when at least one was saved; otherwise both keep what they held. Record
 * files already written stay in the data folder, and listed, when a later
 * step fails. Besides the statuses named with each import, both return
 * MVRA_E_FOLDER_CREATE, MVRA_E_FILE_CREATE or MVRA_E_FILE_WRITE (a record
 * file could not be written), MVRA_SAVED_LIST_FULL (a record file was
 * written but not listed) and MVRA_E_NO_MEMORY. */

/* MVRA_CardRead imports the card in the slot, then lays the card out for
 * the next recording period. The card is laid out afresh only when
 * everything on it was saved.
 *
 *   lRWNumber      the reader number of MVRA_Open.
 *   lSlot          1 or 2.
 *   plSaveFileNum  receives the number of record files saved.
 *   pszDataPath    receives the first record file's path.
 *
 * Returns 0 (also for a card without a recording: nothing saved); not
 * open; MVRA_E_BAD_ARGUMENT; the state MVRA_Open left (MVRA_E_NO_READER,
 * MVRA_E_NO_DRIVER); MVRA_E_MANY_READERS; the statuses of MVRA_CardCheck;
 * MVRA_E_CARD_IO or MVRA_E_DRIVER_BASE + the driver's status (the card
 * could not be read); MVRA_E_BAD_MAGIC; MVRA_E_DATA_MISSING (a file the
 * card lists could not be read whole: what could be read is saved and the
 * card keeps its recording); MVRA_E_INSTALL_OPEN, MVRA_E_INSTALL_READ (an
 * install file to be written to the card); MVRA_E_CARD_REBUILD or
 * MVRA_E_LAYOUT_TOO_LARGE (the recording was saved, but the card could not
 * be laid out for the next period). */
MVRA_EXPORT int32_t MVRA_CALL MVRA_CardRead(int32_t lRWNumber, int32_t lSlot,
                                            int32_t *plSaveFileNum, char *pszDataPath);
/* MVRA_DataRead imports a saved data file (the card's files saved by the
 * recorder's own tools: a 256-byte header, then the speed and engine
 * streams) instead of a card. The card is not touched.
 *
 *   pszReadDataPath  the saved data file.
 *   plSaveFileNum    receives the number of record files saved.
 *   pszDataPath      receives the first record file's path.
 *
 * Returns 0; not open; MVRA_E_BAD_ARGUMENT (pszReadDataPath NULL);
 * MVRA_E_FILE_OPEN (the file could not be opened); MVRA_E_FILE_READ (it
 * is shorter than its header says); MVRA_E_DATA_MISSING (its speed data
 * is empty or holds no block). */
MVRA_EXPORT int32_t MVRA_CALL MVRA_DataRead(const char *pszReadDataPath, int32_t *plSaveFileNum,
                                            char *pszDataPath);
/* MVRA_GetCardReadSaveFilePath gives path lNum of the last import's list.
 * Call it with 1, 2, ... while it returns MVRA_MORE_PATHS. The list lasts
 * until the next import starts.
 *
 *   lNum         1-based index into the list.
 *   pszDataPath  receives the path; must hold MVRA_MAX_PATH bytes.
 *
 * Returns MVRA_MORE_PATHS (a path was given and more follow); 0 with the
 * last path; not open; MVRA_NOTHING_FOUND (the import saved nothing);
 * MVRA_E_BAD_ARGUMENT (lNum below 1 or past the end, or pszDataPath
 * NULL). */
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetCardReadSaveFilePath(int32_t lNum, char *pszDataPath);

/* Expansion: decodes a record into the library's one series of half-second
 * samples (at most 15 days), replacing the previous expansion, which the
 * queries below then read. pstRangeTime must not be NULL; a zeroed record
 * means no range, and a range whose start lies after its end is refused.
 * Both return, besides the statuses named with each, not open,
 * MVRA_E_BAD_ARGUMENT, MVRA_E_NO_MEMORY and MVRA_E_NO_DATA (nothing
 * decodable: no block in the range). A failed expansion leaves nothing
 * expanded. */

/* MVRA_DataExpand decodes the record file pszDataPath. The operation's own
 * basic info chooses the blocks decoded; the range only clips what they
 * give. The range does not apply to a 24-hour record file.
 *
 *   pszDataPath   the record file.
 *   pstRangeTime  the range; a zeroed record for the whole record.
 *
 * Returns 0; MVRA_E_FILE_OPEN; MVRA_E_FILE_READ (the file is shorter than
 * its header says); MVRA_E_DATA_MISSING (the file holds neither speed nor
 * 24-hour data); MVRA_E_BAD_24H_DATA (its 24-hour data is malformed). */
MVRA_EXPORT int32_t MVRA_CALL MVRA_DataExpand(const char *pszDataPath,
                                              const MVRA_RANGE_TIME *pstRangeTime);
/* MVRA_DataExpand2 decodes a speed stream and an engine stream held by the
 * caller: the bytes of the card's speed and engine files (or of a record
 * file's speed and engine sections), big-endian records in blocks that
 * each open with a 32-byte block header. The blocks that end after
 * pstRangeTime->lStart and start no later than pstRangeTime->lEnd are
 * decoded, clipped to the range (lStart 0: every block, unclipped).
 *
 *   pcSpdData, lSpdDataSize  the speed stream and its size in bytes, above 0.
 *   pcEngData, lEngDataSize  the engine stream and its size in bytes, above 0.
 *   pstRangeTime             the range.
 *
 * Returns 0, or one of the statuses common to both expansions. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_DataExpand2(const unsigned char *pcSpdData,
                                               int32_t lSpdDataSize,
                                               const unsigned char *pcEngData,
                                               int32_t lEngDataSize,
                                               const MVRA_RANGE_TIME *pstRangeTime);

/* Queries over the expansion. Each returns not open, MVRA_E_NO_DATA when
 * nothing is expanded, and MVRA_E_BAD_ARGUMENT for a NULL result pointer,
 * and then changes nothing. A window (lSearchStart, lSearchEnd) is in
 * whole seconds, as the times of the records: it runs from lSearchStart up
 * to, not including, lSearchEnd; an lSearchEnd of 0 runs to the end of the
 * data. A window outside the data is no error: it finds nothing (a maximum
 * and a running time of 0). */

/* MVRA_ExpandDataRead gives the figures of the lScope samples from series
 * index lSerNum. Sample i is the half second i from 00:00:00 of the day of
 * the first decoded time (a time t with flag h is index
 * 2 * (t - t % 86400 of that first time) + h).
 *
 *   lSerNum        the first sample, 0 to 2591999; outside the series
 *                  gives 0 and a zeroed record.
 *   lScope         the number of samples.
 *   pstExpandData  receives speed and engine minimum and maximum,
 *                  revolutions-per-speed classes (1 to 28), and the
 *                  distances of the first and last sample.
 *
 * Returns 0, or a status common to the queries. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_ExpandDataRead(int32_t lSerNum, int32_t lScope,
                                                  MVRA_EXPAND_DATA *pstExpandData);
/* MVRA_GetExpandDataInfo gives the extent, running times, crew and car and
 * distance of the expansion.
 *
 *   pstExpandDataInfo_Time  receives start, end, recorded time, days,
 *                           running times and the longest continuous run.
 *   pstExpandDataInfo_Crew  receives the crew and car of the first block,
 *                           with their names from the masters named in the
 *                           settings (the no-match texts for a code not
 *                           there).
 *   plDistance              receives the distance, in 10 m.
 *
 * Returns 0, or a status common to the queries. A master that cannot be
 * read leaves its names empty; it is no error here. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetExpandDataInfo(MVRA_EXPAND_INFO_TIME *pstExpandDataInfo_Time,
                                                     MVRA_EXPAND_INFO_CREW *pstExpandDataInfo_Crew,
                                                     int32_t *plDistance);
/* MVRA_GetExpandDataSerial gives the serial number of the last decoded
 * speed block.
 *
 *   plSerial  receives the serial number; 0 after 24-hour data.
 *
 * Returns 0, or a status common to the queries. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetExpandDataSerial(int32_t *plSerial);
/* MVRA_GetSpdEngDistData gives row lEngNum of the speed x engine
 * distribution.
 *
 *   lEngNum     1 to 800: the engine values whose tenth is lEngNum - 1
 *               (row 800 also all higher values).
 *   plDistData  receives 140 counts of half-seconds, count c for the
 *               speeds whose tenth (km/h) is c + 1 (the last also all
 *               higher).
 *
 * Returns 0; MVRA_E_BAD_ARGUMENT (lEngNum outside 1 to 800); or a status
 * common to the queries. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetSpdEngDistData(int32_t lEngNum, uint32_t *plDistData);
/* MVRA_GetStopTime finds the next stop of at least StopTime minutes
 * (settings) after movement, at or after the search start. To find the
 * next stop, search again from the half second after the stop's last
 * stopped sample: position lEnd * 2 + lEnd_05sec + 1, that is, lEnd_05sec
 * 0 gives (lEnd, 1) and 1 gives (lEnd + 1, 0).
 *
 *   lSearchStart       the search start, in seconds.
 *   lSearchStart05sec  its half-second flag, 0 or 1.
 *   lTimeSelect        0: a stop that lasts to the end of the data is
 *                      reported whatever its length; 1: a stop must last
 *                      StopTime minutes also at the end, and a stop the
 *                      search starts in is reported from the search start;
 *                      2 and 3 as 1 without that.
 *   pstStopTime        receives the stop; all zero for a search start
 *                      before the data.
 *
 * Returns 0 (a stop was found); MVRA_STOP_RUNS_TO_END (the stop found
 * lasts to the end of the data); MVRA_NOTHING_FOUND; MVRA_E_BAD_ARGUMENT
 * (lTimeSelect above 3); or a status common to the queries. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetStopTime(int32_t lSearchStart, int32_t lSearchStart05sec,
                                               int32_t lTimeSelect, MVRA_STOP_TIME *pstStopTime);
/* MVRA_GetMaxSpeed finds the highest speed in the window and where it
 * first occurs.
 *
 *   lSearchStart, lSearchEnd  the window.
 *   pstMaxSpeed               receives the speed (0.1 km/h) and its time.
 *
 * Returns 0, or a status common to the queries. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetMaxSpeed(int32_t lSearchStart, int32_t lSearchEnd,
                                               MVRA_MAX_SPEED *pstMaxSpeed);
/* MVRA_GetRunTime gives the running time in the window, from its first
 * movement: stops of 10 minutes or more and a final stop do not count.
 *
 *   lSearchStart, lSearchEnd  the window.
 *   plRunTime                 receives the running time, in half-seconds.
 *
 * Returns 0, or a status common to the queries. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetRunTime(int32_t lSearchStart, int32_t lSearchEnd,
                                              int32_t *plRunTime);

/* Events. MVRA_GetEvent_Start gives the first operation start, and
 * MVRA_GetEvent_End the last operation end, of the card recording a record
 * file carries. They read the file; nothing need be expanded.
 *
 *   pszDataPath  the record file.
 *   pstEvent     receives the event's time and odometer. When the file
 *                holds no such event it is left as it was, so clear it
 *                first.
 *
 * Returns 0 (also when no event is found); not open; MVRA_E_BAD_ARGUMENT
 * (a NULL argument); MVRA_E_FILE_OPEN; MVRA_E_FILE_READ (the file is
 * shorter than its header says); MVRA_E_NO_MEMORY. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetEvent_Start(const char *pszDataPath, MVRA_EVENT *pstEvent);
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetEvent_End(const char *pszDataPath, MVRA_EVENT *pstEvent);

/* Option data and basic info. The library holds one option part, kept
 * across MVRA_Close and MVRA_Open: MVRA_OptionDataRead takes a record
 * file's, MVRA_GetOpt_BasicInfo and MVRA_SetOpt_BasicInfo read and change
 * its basic info (also while the library is closed), and
 * MVRA_OptionDataWrite writes it into a record file and drops it. */

/* MVRA_OptionDataRead reads the option part of a record file and holds it,
 * replacing the one held. A failed read holds none.
 *
 *   pszDataPath  the record file.
 *
 * Returns 0; not open; MVRA_E_BAD_ARGUMENT (pszDataPath NULL);
 * MVRA_E_FILE_OPEN; MVRA_E_FILE_READ (the file is shorter than its header
 * says); MVRA_E_NO_OPTION_PART (the file has none); MVRA_E_NO_MEMORY. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_OptionDataRead(const char *pszDataPath);
/* MVRA_OptionDataWrite writes the held option part, with the basic info
 * set since, into a record file, keeping the file as it was as NAME.bak
 * beside it first, and drops the held part (also when the write fails:
 * read again before writing again).
 *
 *   pszDataPath  the record file.
 *
 * Returns 0; not open; MVRA_E_BAD_ARGUMENT (pszDataPath NULL);
 * MVRA_E_NO_OPTION_HELD; MVRA_E_FILE_OPEN; MVRA_E_FILE_READ;
 * MVRA_E_FILE_CREATE, MVRA_E_FILE_WRITE (the file as it was is then in
 * NAME.bak); MVRA_E_NO_MEMORY. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_OptionDataWrite(const char *pszDataPath);
/* MVRA_GetOpt_BasicInfo gives the basic info of the held option part, as
 * last set. Works while the library is closed.
 *
 *   pstOptData_BasicInfo  receives the basic info.
 *
 * Returns 0; MVRA_E_NO_OPTION_HELD; MVRA_E_BAD_ARGUMENT (a NULL
 * argument); MVRA_E_NO_BASIC_INFO (the held part has no basic info). */
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetOpt_BasicInfo(OptData_BasicInfo *pstOptData_BasicInfo);
/* MVRA_SetOpt_BasicInfo sets the basic info the next MVRA_OptionDataWrite
 * writes. Works while the library is closed.
 *
 *   pstOptData_BasicInfo  the basic info, moved byte for byte.
 *
 * Returns 0; MVRA_E_NO_OPTION_HELD; MVRA_E_BAD_ARGUMENT (a NULL
 * argument); MVRA_E_NO_MEMORY. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_SetOpt_BasicInfo(const OptData_BasicInfo *pstOptData_BasicInfo);

/* MVRA_CardInit lays the card in the slot out afresh for a driver: it
 * tests the card's read and write, writes the install files of the data
 * folder and a new management block, and erases the recorded data. A card
 * that still holds recorded operations is refused unless forced, and a
 * forced one is first saved as an image below the data folder's Image
 * folder; when the image cannot be saved the card is left as it was.
 *
 *   lRWNumber    the reader number of MVRA_Open.
 *   lSlot        1 or 2.
 *   lDriverCode  the driver code, 0 to 99999999.
 *   l24HDataRec  1 when the card is to hold 24-hour data, else 0.
 *   lForceInit   1 to lay out also a card that holds a recording, else 0.
 *
 * Returns 0; not open; MVRA_E_BAD_ARGUMENT (an argument out of range,
 * checked in the order above); the state MVRA_Open left (MVRA_E_NO_READER,
 * MVRA_E_NO_DRIVER); MVRA_E_MANY_READERS; the statuses of MVRA_CardCheck;
 * MVRA_E_CARD_IO or MVRA_E_DRIVER_BASE + the driver's status;
 * MVRA_E_BAD_MAGIC; MVRA_E_RW_TEST (data read back differs from what was
 * written); MVRA_E_CARD_HOLDS_OPERATIONS (not forced); MVRA_E_DATA_MISSING
 * (the card's directory is damaged: refused unless forced);
 * MVRA_E_IMAGE_NOT_SAVED; MVRA_E_INSTALL_OPEN, MVRA_E_INSTALL_READ;
 * MVRA_E_LAYOUT_TOO_LARGE; MVRA_E_NO_MEMORY. The driver's bad-block check
 * may also return its own status as it is. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_CardInit(int32_t lRWNumber, int32_t lSlot, int32_t lDriverCode,
                                            int32_t l24HDataRec, int32_t lForceInit);

/* The type of each function, for a caller that finds them at run time
 * (GetProcAddress, dlsym): MVRA_PFN_Open is the type of &MVRA_Open. */
typedef int32_t(MVRA_CALL *MVRA_PFN_Open)(MVRA_HWND hWnd, int32_t *plRWNumber,
                                          const char *pszIniFile, const char *pszLogFile);
typedef int32_t(MVRA_CALL *MVRA_PFN_Close)(MVRA_HWND hWnd);
typedef int32_t(MVRA_CALL *MVRA_PFN_CardCheck)(int32_t lRWNumber, int32_t lSlot);
typedef int32_t(MVRA_CALL *MVRA_PFN_ControlLed)(int32_t lRWNumber, int32_t lSlot, int32_t lLedKind,
                                                int32_t lLedSet, int32_t AutoReset);
typedef int32_t(MVRA_CALL *MVRA_PFN_GetDriverCode)(int32_t lRWNumber, int32_t lSlot,
                                                   int32_t *plDriverCode);
typedef int32_t(MVRA_CALL *MVRA_PFN_CardRead)(int32_t lRWNumber, int32_t lSlot,
                                              int32_t *plSaveFileNum, char *pszDataPath);
typedef int32_t(MVRA_CALL *MVRA_PFN_DataRead)(const char *pszReadDataPath,
                                              int32_t *plSaveFileNum, char *pszDataPath);
typedef int32_t(MVRA_CALL *MVRA_PFN_GetCardReadSaveFilePath)(int32_t lNum, char *pszDataPath);
typedef int32_t(MVRA_CALL *MVRA_PFN_DataExpand)(const char *pszDataPath,
                                                const MVRA_RANGE_TIME *pstRangeTime);
typedef int32_t(MVRA_CALL *MVRA_PFN_DataExpand2)(const unsigned char *pcSpdData,
                                                 int32_t lSpdDataSize,
                                                 const unsigned char *pcEngData,
                                                 int32_t lEngDataSize,
                                                 const MVRA_RANGE_TIME *pstRangeTime);
typedef int32_t(MVRA_CALL *MVRA_PFN_ExpandDataRead)(int32_t lSerNum, int32_t lScope,
                                                    MVRA_EXPAND_DATA *pstExpandData);
typedef int32_t(MVRA_CALL *MVRA_PFN_GetExpandDataInfo)(
    MVRA_EXPAND_INFO_TIME *pstExpandDataInfo_Time, MVRA_EXPAND_INFO_CREW *pstExpandDataInfo_Crew,
    int32_t *plDistance);
typedef int32_t(MVRA_CALL *MVRA_PFN_GetExpandDataSerial)(int32_t *plSerial);
typedef int32_t(MVRA_CALL *MVRA_PFN_GetSpdEngDistData)(int32_t lEngNum, uint32_t *plDistData);
typedef int32_t(MVRA_CALL *MVRA_PFN_GetStopTime)(int32_t lSearchStart, int32_t lSearchStart05sec,
                                                 int32_t lTimeSelect, MVRA_STOP_TIME *pstStopTime);
typedef int32_t(MVRA_CALL *MVRA_PFN_GetMaxSpeed)(int32_t lSearchStart, int32_t lSearchEnd,
                                                 MVRA_MAX_SPEED *pstMaxSpeed);
typedef int32_t(MVRA_CALL *MVRA_PFN_GetRunTime)(int32_t lSearchStart, int32_t lSearchEnd,
                                                int32_t *plRunTime);
typedef int32_t(MVRA_CALL *MVRA_PFN_GetEvent_Start)(const char *pszDataPath, MVRA_EVENT *pstEvent);
typedef int32_t(MVRA_CALL *MVRA_PFN_GetEvent_End)(const char *pszDataPath, MVRA_EVENT *pstEvent);
typedef int32_t(MVRA_CALL *MVRA_PFN_OptionDataRead)(const char *pszDataPath);
typedef int32_t(MVRA_CALL *MVRA_PFN_OptionDataWrite)(const char *pszDataPath);
typedef int32_t(MVRA_CALL *MVRA_PFN_GetOpt_BasicInfo)(OptData_BasicInfo *pstOptData_BasicInfo);
typedef int32_t(MVRA_CALL *MVRA_PFN_SetOpt_BasicInfo)(
    const OptData_BasicInfo *pstOptData_BasicInfo);
typedef int32_t(MVRA_CALL *MVRA_PFN_CardInit)(int32_t lRWNumber, int32_t lSlot, int32_t lDriverCode,
                                              int32_t l24HDataRec, int32_t lForceInit);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* Layout checks: these records cross the boundary by pointer. Where the
 * compiler has no static assertion (C99, C++98, Visual C++ in C mode
 * before C11), a false check declares an array of negative size. */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1600))
#define MVRA_STATIC_ASSERT(c, m) static_assert(c, m)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define MVRA_STATIC_ASSERT(c, m) _Static_assert(c, m)
#else
#define MVRA_STATIC_ASSERT_NAME2(line) mvra_layout_check_##line
#define MVRA_STATIC_ASSERT_NAME(line) MVRA_STATIC_ASSERT_NAME2(line)
#define MVRA_STATIC_ASSERT(c, m) typedef char MVRA_STATIC_ASSERT_NAME(__LINE__)[(c) ? 1 : -1]
#endif
MVRA_STATIC_ASSERT(sizeof(MVRA_RANGE_TIME) == 16, "range record");
MVRA_STATIC_ASSERT(offsetof(MVRA_RANGE_TIME, lEnd_05sec) == 12, "range record");
MVRA_STATIC_ASSERT(sizeof(MVRA_EXPAND_DATA) == 32, "expanded-data record");
MVRA_STATIC_ASSERT(offsetof(MVRA_EXPAND_DATA, lDistEnd) == 28, "expanded-data record");
MVRA_STATIC_ASSERT(sizeof(MVRA_EXPAND_INFO_TIME) == 40, "time record");
MVRA_STATIC_ASSERT(offsetof(MVRA_EXPAND_INFO_TIME, lContRunStart_05sec) == 36, "time record");
MVRA_STATIC_ASSERT(sizeof(MVRA_EXPAND_INFO_CREW) == 124, "crew and car record");
MVRA_STATIC_ASSERT(offsetof(MVRA_EXPAND_INFO_CREW, szDriverName) == 4, "crew and car record");
MVRA_STATIC_ASSERT(offsetof(MVRA_EXPAND_INFO_CREW, szDriverPostName) == 24, "crew and car record");
MVRA_STATIC_ASSERT(offsetof(MVRA_EXPAND_INFO_CREW, lShareCode) == 60, "crew and car record");
MVRA_STATIC_ASSERT(offsetof(MVRA_EXPAND_INFO_CREW, szShareName) == 64, "crew and car record");
MVRA_STATIC_ASSERT(offsetof(MVRA_EXPAND_INFO_CREW, lCarCode) == 84, "crew and car record");
MVRA_STATIC_ASSERT(offsetof(MVRA_EXPAND_INFO_CREW, szCarName) == 88, "crew and car record");
MVRA_STATIC_ASSERT(sizeof(MVRA_STOP_TIME) == 20, "stop record");
MVRA_STATIC_ASSERT(offsetof(MVRA_STOP_TIME, lStopLength) == 16, "stop record");
MVRA_STATIC_ASSERT(sizeof(MVRA_MAX_SPEED) == 12, "maximum-speed record");
MVRA_STATIC_ASSERT(offsetof(MVRA_MAX_SPEED, lMaxSpdTime05sec) == 8, "maximum-speed record");
MVRA_STATIC_ASSERT(sizeof(MVRA_EVENT) == 8, "event record");
MVRA_STATIC_ASSERT(offsetof(MVRA_EVENT, lEventDistance) == 4, "event record");
MVRA_STATIC_ASSERT(sizeof(OptData_BasicInfo) == 356, "basic-info record");
MVRA_STATIC_ASSERT(offsetof(OptData_BasicInfo, lDriverCode) == 4, "basic-info record");
MVRA_STATIC_ASSERT(offsetof(OptData_BasicInfo, szDriverName) == 8, "basic-info record");
MVRA_STATIC_ASSERT(offsetof(OptData_BasicInfo, szDriverPostName) == 28, "basic-info record");
MVRA_STATIC_ASSERT(offsetof(OptData_BasicInfo, lShareCode) == 64, "basic-info record");
MVRA_STATIC_ASSERT(offsetof(OptData_BasicInfo, szShareName) == 68, "basic-info record");
MVRA_STATIC_ASSERT(offsetof(OptData_BasicInfo, lCarCode) == 88, "basic-info record");
MVRA_STATIC_ASSERT(offsetof(OptData_BasicInfo, szCarName) == 92, "basic-info record");
MVRA_STATIC_ASSERT(offsetof(OptData_BasicInfo, lRecStartTime) == 128, "basic-info record");
MVRA_STATIC_ASSERT(offsetof(OptData_BasicInfo, lRecEndTime) == 132, "basic-info record");
MVRA_STATIC_ASSERT(offsetof(OptData_BasicInfo, lWorkDayNum) == 136, "basic-info record");
MVRA_STATIC_ASSERT(offsetof(OptData_BasicInfo, lWorkTime) == 140, "basic-info record");
MVRA_STATIC_ASSERT(offsetof(OptData_BasicInfo, lRecStartDistance) == 144, "basic-info record");
MVRA_STATIC_ASSERT(offsetof(OptData_BasicInfo, lRecEndDistance) == 148, "basic-info record");
MVRA_STATIC_ASSERT(offsetof(OptData_BasicInfo, lMaxSpd) == 152, "basic-info record");
MVRA_STATIC_ASSERT(offsetof(OptData_BasicInfo, lMaxSpdTime) == 156, "basic-info record");
MVRA_STATIC_ASSERT(offsetof(OptData_BasicInfo, lMaxSpdTime05sec) == 160, "basic-info record");
MVRA_STATIC_ASSERT(offsetof(OptData_BasicInfo, szEtcTollName1) == 164, "basic-info record");
MVRA_STATIC_ASSERT(offsetof(OptData_BasicInfo, szEtcTollName8) == 332, "basic-info record");

#endif /* MVRA_H_ */
