/*
 * mvra: PC-side data library of a vehicle operation recorder.
 *
 * The whole public contract: 24 functions with C linkage and the records
 * they exchange. Every function returns a status, 0 on success. Records
 * are in host byte order and have fixed layouts (checked below).
 *
 * Call MVRA_Open first and MVRA_Close last, one call at a time from one
 * thread; the library keeps all of its state in one process-wide record.
 */
#ifndef MVRA_H_
#define MVRA_H_

#include <stddef.h>
#include <stdint.h>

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
 * holds at most MVRA_MAX_PATH - 1 bytes. */
#define MVRA_MAX_PATH 260

#if !defined(_WIN32)
typedef void *HWND; /* only logged, never used as a window */
#elif !defined(_WINDEF_)
typedef struct HWND__ *HWND;
#endif

/* Range of a decode: positions lStart * 2 + lStart_05sec ... lEnd * 2 + lEnd_05sec.
 * lStart == 0 means no range (nothing is clipped). */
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

/* Library lifecycle. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_Open(HWND hWnd, int32_t *plRWNumber, const char *pszIniFile,
                                        const char *pszLogFile);
MVRA_EXPORT int32_t MVRA_CALL MVRA_Close(HWND hWnd);

/* Reader and card. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_CardCheck(int32_t lRWNumber, int32_t lSlot);
MVRA_EXPORT int32_t MVRA_CALL MVRA_ControlLed(int32_t lRWNumber, int32_t lSlot, int32_t lLedKind,
                                              int32_t lLedSet, int32_t AutoReset);
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetDriverCode(int32_t lRWNumber, int32_t lSlot,
                                                 int32_t *plDriverCode);

/* Import. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_CardRead(int32_t lRWNumber, int32_t lSlot,
                                            int32_t *plSaveFileNum, char *pszDataPath);
MVRA_EXPORT int32_t MVRA_CALL MVRA_DataRead(const char *pszReadDataPath, int32_t *plSaveFileNum,
                                            char *pszDataPath);
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetCardReadSaveFilePath(int32_t lNum, char *pszDataPath);

/* Expansion and queries. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_DataExpand(const char *pszDataPath,
                                              const MVRA_RANGE_TIME *pstRangeTime);
MVRA_EXPORT int32_t MVRA_CALL MVRA_DataExpand2(const unsigned char *pcSpdData,
                                               int32_t lSpdDataSize,
                                               const unsigned char *pcEngData,
                                               int32_t lEngDataSize,
                                               const MVRA_RANGE_TIME *pstRangeTime);
MVRA_EXPORT int32_t MVRA_CALL MVRA_ExpandDataRead(int32_t lSerNum, int32_t lScope,
                                                  MVRA_EXPAND_DATA *pstExpandData);
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetExpandDataInfo(MVRA_EXPAND_INFO_TIME *pstExpandDataInfo_Time,
                                                     MVRA_EXPAND_INFO_CREW *pstExpandDataInfo_Crew,
                                                     int32_t *plDistance);
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetExpandDataSerial(int32_t *plSerial);
/* plDistData receives 140 counts. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetSpdEngDistData(int32_t lEngNum, uint32_t *plDistData);
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetStopTime(int32_t lSearchStart, int32_t lSearchStart05sec,
                                               int32_t lTimeSelect, MVRA_STOP_TIME *pstStopTime);
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetMaxSpeed(int32_t lSearchStart, int32_t lSearchEnd,
                                               MVRA_MAX_SPEED *pstMaxSpeed);
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetRunTime(int32_t lSearchStart, int32_t lSearchEnd,
                                              int32_t *plRunTime);

/* Events. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetEvent_Start(const char *pszDataPath, MVRA_EVENT *pstEvent);
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetEvent_End(const char *pszDataPath, MVRA_EVENT *pstEvent);

/* Option data and basic info. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_OptionDataRead(const char *pszDataPath);
MVRA_EXPORT int32_t MVRA_CALL MVRA_OptionDataWrite(const char *pszDataPath);
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetOpt_BasicInfo(OptData_BasicInfo *pstOptData_BasicInfo);
MVRA_EXPORT int32_t MVRA_CALL MVRA_SetOpt_BasicInfo(const OptData_BasicInfo *pstOptData_BasicInfo);

/* Card initialisation. */
MVRA_EXPORT int32_t MVRA_CALL MVRA_CardInit(int32_t lRWNumber, int32_t lSlot, int32_t lDriverCode,
                                            int32_t l24HDataRec, int32_t lForceInit);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* Layout checks: these records cross the boundary by pointer. */
#ifdef __cplusplus
#define MVRA_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define MVRA_STATIC_ASSERT(c, m) _Static_assert(c, m)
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
