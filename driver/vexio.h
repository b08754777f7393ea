// The card reader/writer driver: eight entry points with C linkage and the
// C calling convention, 0 meaning success.
//
// This driver serves the card as raw bytes from the file or block device
// named by the environment variable VEXIO_CARD (a card image, or an SD card
// such as /dev/mmcblk0), and the card of slot 2 from VEXIO_CARD2, both read
// at each VexioOpen. VEXIO_FAULT makes chosen
// calls fail and VEXIO_TRACE names a file that receives one line per call;
// README.md describes both.
#ifndef MVRA_DRIVER_VEXIO_H_
#define MVRA_DRIVER_VEXIO_H_

#include <stdint.h>

#include "vexio_status.h"

#if defined(_WIN32)
#define VEXIO_API __declspec(dllexport)
#define VEXIO_CALL __cdecl
#else
#define VEXIO_API __attribute__((visibility("default")))
#define VEXIO_CALL
#endif

// Statuses of this driver: what a reader reports (vexio_status.h), and
// this driver's own refusals, chosen outside the values the library maps.
enum {
  VEXIO_BAD_ARGUMENT = 1100,  // null buffer or count pointer
  VEXIO_OUT_OF_RANGE = 1101,  // address or length past the card's size
  VEXIO_BAD_BLOCKS = 1102,    // erase of 0 or of more than 640 blocks
  VEXIO_UNALIGNED = 1103,     // erase address not on an 8192-byte boundary
  VEXIO_BAD_FAULT = 1104,     // VexioOpen: VEXIO_FAULT does not parse
};

#define VEXIO_BLOCK_SIZE 8192u
#define VEXIO_MAX_ERASE_BLOCKS 640u

#ifdef __cplusplus
extern "C" {
#endif

VEXIO_API int32_t VEXIO_CALL VexioOpen(void);
VEXIO_API int32_t VEXIO_CALL VexioClose(void);
VEXIO_API int32_t VEXIO_CALL VexioGetNum(int32_t *count);
VEXIO_API int32_t VEXIO_CALL VexioCardCheck(void);
VEXIO_API int32_t VEXIO_CALL VexioReadData(uint32_t address, void *buffer, uint32_t length);
VEXIO_API int32_t VEXIO_CALL VexioWriteData(uint32_t address, const void *buffer,
                                            uint32_t length);
VEXIO_API int32_t VEXIO_CALL VexioEraseData(uint32_t address, uint32_t blocks);
VEXIO_API int32_t VEXIO_CALL VexioNGBlockTblChk(void);
// Chooses the slot (1 or 2) the calls after it go to, until the next
// VexioOpen (which chooses slot 1). Slot 1 is served from VEXIO_CARD, slot 2
// from VEXIO_CARD2; with VEXIO_CARD2 unset slot 2 holds no card. Optional
// for a caller: a caller that never chooses uses slot 1.
VEXIO_API int32_t VEXIO_CALL VexioSelectSlot(int32_t slot);

#ifdef __cplusplus
}
#endif

#endif  // MVRA_DRIVER_VEXIO_H_
