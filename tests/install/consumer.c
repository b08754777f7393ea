/* A program built against an installed mvra, as its users build one:
 * with pkg-config or with find_package(mvra). It checks that the header
 * it was compiled with names the version it was built for, opens the
 * library with the settings file and log stem of its arguments, reads the
 * driver code of the card in slot 1 (the driver must be found beside the
 * installed library) and closes it.
 * Usage: consumer INIFILE LOGSTEM EXPECTED_VERSION */
#include <stdio.h>
#include <string.h>

#include "mvra.h"

int main(int argc, char **argv) {
  int32_t readers = 0, code = -1, status;
  if (argc != 4) {
    fprintf(stderr, "usage: consumer INIFILE LOGSTEM EXPECTED_VERSION\n");
    return 2;
  }
  if (strcmp(MVRA_VERSION, argv[3]) != 0 ||
      MVRA_VERSION_NUMBER != MVRA_VERSION_MAJOR * 1000000 + MVRA_VERSION_MINOR * 1000 +
                                 MVRA_VERSION_PATCH) {
    fprintf(stderr, "consumer: the header says %s, not %s\n", MVRA_VERSION, argv[3]);
    return 1;
  }
  status = MVRA_Open(NULL, &readers, argv[1], argv[2]);
  if (status != MVRA_OK) {
    fprintf(stderr, "consumer: MVRA_Open returned %d\n", (int)status);
    return 1;
  }
  status = MVRA_GetDriverCode(readers, 1, &code);
  MVRA_Close(NULL);
  if (status != MVRA_OK) {
    fprintf(stderr, "consumer: MVRA_GetDriverCode returned %d\n", (int)status);
    return 1;
  }
  printf("mvra %s: driver code %d\n", MVRA_VERSION, (int)code);
  return 0;
}
