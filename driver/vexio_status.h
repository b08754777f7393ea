/* Statuses a card reader/writer driver reports, 0 meaning success: the
 * values the library maps to its own statuses by name. Shared by this
 * driver and the library, which reaches any driver only through its entry
 * points and these values. */
#ifndef MVRA_DRIVER_VEXIO_STATUS_H_
#define MVRA_DRIVER_VEXIO_STATUS_H_

enum {
  VEXIO_OK = 0,
  VEXIO_NOT_OPEN = 1000,      /* call before VexioOpen or after VexioClose */
  VEXIO_DEVICE_ERROR = 1002,  /* the reader's device error (this driver: only as a planned fault) */
  VEXIO_IO_ERROR = 1007,      /* the file or device failed a read, write or flush */
  VEXIO_NO_READER = 1008,     /* VexioOpen: neither VEXIO_CARD nor VEXIO_CARD2 is set */
  VEXIO_NO_CARD = 1010,       /* the file or device named by VEXIO_CARD is absent */
  VEXIO_MANY_READERS = 2003,  /* VexioOpen: more than one reader (never from this driver) */
};

#endif /* MVRA_DRIVER_VEXIO_STATUS_H_ */
