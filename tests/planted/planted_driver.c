/* A stand-in for the card reader driver that must never be loaded: the
 * tests plant it where the library must not look (the current folder) and
 * where it must look first (beside the library). Its VexioOpen answers
 * 4242, so that an open that loaded it returns 14242. */
#include <stdint.h>

#if defined(_WIN32)
#define PLANTED_API __declspec(dllexport)
#define PLANTED_CALL __cdecl
#else
#define PLANTED_API __attribute__((visibility("default")))
#define PLANTED_CALL
#endif

PLANTED_API int32_t PLANTED_CALL VexioOpen(void) { return 4242; }
PLANTED_API int32_t PLANTED_CALL VexioClose(void) { return 0; }
PLANTED_API int32_t PLANTED_CALL VexioGetNum(int32_t *count) {
  *count = 1;
  return 0;
}
PLANTED_API int32_t PLANTED_CALL VexioCardCheck(void) { return 0; }
PLANTED_API int32_t PLANTED_CALL VexioReadData(uint32_t address, void *buffer, uint32_t length) {
  (void)address, (void)buffer, (void)length;
  return 0;
}
PLANTED_API int32_t PLANTED_CALL VexioWriteData(uint32_t address, const void *buffer,
                                                uint32_t length) {
  (void)address, (void)buffer, (void)length;
  return 0;
}
PLANTED_API int32_t PLANTED_CALL VexioEraseData(uint32_t address, uint32_t blocks) {
  (void)address, (void)blocks;
  return 0;
}
PLANTED_API int32_t PLANTED_CALL VexioNGBlockTblChk(void) { return 0; }
