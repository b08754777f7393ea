/* mvra.h as an integrator's compiler takes it: compiled alone (syntax only)
 * as C99 and as C++98 with -pedantic-errors, with the header before or
 * after the system's headers (MVRA_HEADER_FIRST 1 or 0); for Windows with
 * <windows.h>, with and without NO_STRICT. Every function's address must
 * have the type of its MVRA_PFN_ typedef, and the system's window handle
 * must convert to the library's. With MVRA_HEADER_CHECK_FAILS a false
 * layout check is added, which must stop the compile. */
#if MVRA_HEADER_FIRST
#include "mvra.h"
#endif
#if defined(_WIN32)
#include <windows.h>
#else
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#endif
#if !MVRA_HEADER_FIRST
#include "mvra.h"
#endif

#if defined(MVRA_HEADER_CHECK_FAILS)
MVRA_STATIC_ASSERT(sizeof(MVRA_EVENT) == 9, "event record");
#endif

#ifdef __cplusplus
extern "C" {
#endif
int mvra_header_check(void);
#ifdef __cplusplus
}
#endif

int mvra_header_check(void) {
#if defined(_WIN32)
  HWND window = NULL;
#else
  void *window = NULL;
#endif
  MVRA_PFN_Open open_fn = &MVRA_Open;
  MVRA_PFN_Close close_fn = &MVRA_Close;
  MVRA_PFN_CardCheck card_check_fn = &MVRA_CardCheck;
  MVRA_PFN_ControlLed control_led_fn = &MVRA_ControlLed;
  MVRA_PFN_GetDriverCode get_driver_code_fn = &MVRA_GetDriverCode;
  MVRA_PFN_CardRead card_read_fn = &MVRA_CardRead;
  MVRA_PFN_DataRead data_read_fn = &MVRA_DataRead;
  MVRA_PFN_GetCardReadSaveFilePath saved_path_fn = &MVRA_GetCardReadSaveFilePath;
  MVRA_PFN_DataExpand data_expand_fn = &MVRA_DataExpand;
  MVRA_PFN_DataExpand2 data_expand2_fn = &MVRA_DataExpand2;
  MVRA_PFN_ExpandDataRead expand_data_read_fn = &MVRA_ExpandDataRead;
  MVRA_PFN_GetExpandDataInfo info_fn = &MVRA_GetExpandDataInfo;
  MVRA_PFN_GetExpandDataSerial serial_fn = &MVRA_GetExpandDataSerial;
  MVRA_PFN_GetSpdEngDistData dist_fn = &MVRA_GetSpdEngDistData;
  MVRA_PFN_GetStopTime stop_fn = &MVRA_GetStopTime;
  MVRA_PFN_GetMaxSpeed max_fn = &MVRA_GetMaxSpeed;
  MVRA_PFN_GetRunTime run_fn = &MVRA_GetRunTime;
  MVRA_PFN_GetEvent_Start event_start_fn = &MVRA_GetEvent_Start;
  MVRA_PFN_GetEvent_End event_end_fn = &MVRA_GetEvent_End;
  MVRA_PFN_OptionDataRead option_read_fn = &MVRA_OptionDataRead;
  MVRA_PFN_OptionDataWrite option_write_fn = &MVRA_OptionDataWrite;
  MVRA_PFN_GetOpt_BasicInfo get_info_fn = &MVRA_GetOpt_BasicInfo;
  MVRA_PFN_SetOpt_BasicInfo set_info_fn = &MVRA_SetOpt_BasicInfo;
  MVRA_PFN_CardInit card_init_fn = &MVRA_CardInit;
  int32_t rw = 0;
  int32_t rc = open_fn(window, &rw, "mvra.ini", "Lib");
  rc += close_fn(window) + MVRA_Close(window);
  (void)card_check_fn; (void)control_led_fn; (void)get_driver_code_fn; (void)card_read_fn;
  (void)data_read_fn; (void)saved_path_fn; (void)data_expand_fn; (void)data_expand2_fn;
  (void)expand_data_read_fn; (void)info_fn; (void)serial_fn; (void)dist_fn; (void)stop_fn;
  (void)max_fn; (void)run_fn; (void)event_start_fn; (void)event_end_fn; (void)option_read_fn;
  (void)option_write_fn; (void)get_info_fn; (void)set_info_fn; (void)card_init_fn;
  return (int)rc;
}
