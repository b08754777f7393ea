/* Opens the library as a program linked to it does, with default settings,
 * prints the status MVRA_Open returned and closes again. Run by the test of
 * where the card reader driver is looked for. */
#if !defined(_WIN32) && !defined(_POSIX_C_SOURCE)
#define _POSIX_C_SOURCE 200112L /* setenv */
#endif
#include <stdio.h>
#include <stdlib.h>

#include "mvra.h"

int main(void) {
  int32_t rw = 0;
  int32_t rc;
  /* Default settings log under %APPDATA%: a folder that does not exist, so
   * that nothing is written into the user's folder. */
#if defined(_WIN32)
  _putenv("APPDATA=Z:\\nonexistent-mvra-open-probe");
#else
  setenv("APPDATA", "/nonexistent-mvra-open-probe", 1);
#endif
  rc = MVRA_Open(NULL, &rw, "no-such-settings.ini", "Probe");
  printf("%d\n", (int)rc);
  if (rc == 0 || rc == 9000 || rc == 9010) MVRA_Close(NULL);
  return 0;
}
