/* The public interface called from plain C, as an application calls it. */
#if !defined(_WIN32) && !defined(_POSIX_C_SOURCE)
#define _POSIX_C_SOURCE 200112L /* setenv */
#endif
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mvra.h"
#if defined(MVRA_C_TEST_LOADED)
#include "c_api_loader.h"
#endif

static int failures = 0;

#define CHECK(cond)                                                    \
  do {                                                                 \
    if (!(cond)) {                                                     \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                      \
    }                                                                  \
  } while (0)

/* Default settings put the log under %APPDATA%: point that at a folder
 * that does not exist, so the test never writes into the user's folder. */
static void HideDataFolder(void) {
#if defined(_WIN32)
  _putenv("APPDATA=Z:\\nonexistent-mvra-c-test");
#else
  setenv("APPDATA", "/nonexistent-mvra-c-test", 1);
#endif
}

int main(void) {
  int32_t rw = -7;
  int32_t code = -1;
  int32_t rc;
  char path[MVRA_MAX_PATH];
  OptData_BasicInfo info;

  HideDataFolder();
#if defined(MVRA_C_TEST_LOADED)
  if (!LoadMvra()) return EXIT_FAILURE;
#endif
  CHECK(sizeof(MVRA_RANGE_TIME) == 16);
  CHECK(sizeof(MVRA_EXPAND_DATA) == 32);
  CHECK(sizeof(MVRA_EXPAND_INFO_TIME) == 40);
  CHECK(sizeof(MVRA_EXPAND_INFO_CREW) == 124);
  CHECK(sizeof(MVRA_STOP_TIME) == 20);
  CHECK(sizeof(MVRA_MAX_SPEED) == 12);
  CHECK(sizeof(MVRA_EVENT) == 8);
  CHECK(sizeof(OptData_BasicInfo) == 356);
  CHECK(offsetof(OptData_BasicInfo, szEtcTollName8) == 332);

  /* Closed: everything but the basic-info pair refuses with 9020. */
  CHECK(MVRA_Close(NULL) == 9020);
  CHECK(MVRA_CardCheck(1, 1) == 9020);
  CHECK(MVRA_ControlLed(1, 1, 1, 1, 0) == 9020);
  CHECK(MVRA_GetDriverCode(1, 1, &code) == 9020);
  CHECK(code == -1);
  CHECK(MVRA_GetCardReadSaveFilePath(1, path) == 9020);

  /* Refused arguments. */
  CHECK(MVRA_Open(NULL, NULL, "none.ini", "Lib") == 8000);
  CHECK(MVRA_Open(NULL, &rw, NULL, "Lib") == 8000);

  /* Open without a settings file: whatever the reader, the library opens
   * (0, no reader 9000, or no driver 9010). */
  rc = MVRA_Open(NULL, &rw, "no-such-settings.ini", "CTest");
  CHECK(rc == 0 || rc == 9000 || rc == 9010);
  if (rc == 0 || rc == 9000 || rc == 9010) {
    CHECK(MVRA_CardCheck(1, 3) == 8000);
    CHECK(MVRA_ControlLed(1, 1, 0, 1, 0) == 8000);
    CHECK(MVRA_GetDriverCode(1, 1, NULL) != 0);
    rc = MVRA_ControlLed(1, 1, 1, 1, 0);
    CHECK(rc == MVRA_ControlLed(1, 2, 2, 0, 1));
    CHECK(MVRA_Close(NULL) == 0);
    CHECK(MVRA_Close(NULL) == 9020);
  }

  /* Works closed: the held option part. */
  memset(&info, 0, sizeof(info));
  CHECK(MVRA_GetOpt_BasicInfo(NULL) != 0);

  if (failures != 0) {
    fprintf(stderr, "%d check(s) failed\n", failures);
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
