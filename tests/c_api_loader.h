/* The 24 functions of mvra.dll found at run time, as an application that
 * does not link the import library finds them: LoadLibraryA("mvra.dll")
 * and GetProcAddress of every name. Included by c_api_test.c when built
 * with MVRA_C_TEST_LOADED (Windows only); each MVRA_ name then stands for
 * the address found, so the same calls test the library either way. */
#ifndef MVRA_TESTS_C_API_LOADER_H_
#define MVRA_TESTS_C_API_LOADER_H_

#include <windows.h>

#include <stdio.h>

#include "mvra.h"

/* The functions by the names after MVRA_, which also name their types
 * (MVRA_PFN_Open for MVRA_Open). */
#define MVRA_C_TEST_FUNCTIONS(X)                                                          \
  X(Open) X(Close) X(CardCheck) X(ControlLed) X(GetDriverCode) X(CardRead) X(DataRead)  \
  X(GetCardReadSaveFilePath) X(DataExpand) X(DataExpand2) X(ExpandDataRead)             \
  X(GetExpandDataInfo) X(GetExpandDataSerial) X(GetSpdEngDistData) X(GetStopTime)       \
  X(GetMaxSpeed) X(GetRunTime) X(GetEvent_Start) X(GetEvent_End) X(OptionDataRead)      \
  X(OptionDataWrite) X(GetOpt_BasicInfo) X(SetOpt_BasicInfo) X(CardInit)

/* One pointer per function, of the header's type for it. */
#define MVRA_C_TEST_POINTER(name) static MVRA_PFN_##name loaded_MVRA_##name;
MVRA_C_TEST_FUNCTIONS(MVRA_C_TEST_POINTER)
#undef MVRA_C_TEST_POINTER

/* Loads the library and finds every function; prints what is missing and
 * returns 0 when anything is. */
static int LoadMvra(void) {
  int found = 1;
  HMODULE library = LoadLibraryA("mvra.dll");
  if (library == NULL) {
    fprintf(stderr, "LoadLibraryA(\"mvra.dll\") failed: error %lu\n",
            (unsigned long)GetLastError());
    return 0;
  }
#define MVRA_C_TEST_FIND(name)                                                        \
  loaded_MVRA_##name =                                                                \
      (MVRA_PFN_##name)(void (*)(void))GetProcAddress(library, "MVRA_" #name);        \
  if (loaded_MVRA_##name == NULL) {                                                   \
    fprintf(stderr, "GetProcAddress(\"MVRA_%s\") failed\n", #name);                  \
    found = 0;                                                                        \
  }
  MVRA_C_TEST_FUNCTIONS(MVRA_C_TEST_FIND)
#undef MVRA_C_TEST_FIND
  return found;
}

#define MVRA_Open loaded_MVRA_Open
#define MVRA_Close loaded_MVRA_Close
#define MVRA_CardCheck loaded_MVRA_CardCheck
#define MVRA_ControlLed loaded_MVRA_ControlLed
#define MVRA_GetDriverCode loaded_MVRA_GetDriverCode
#define MVRA_CardRead loaded_MVRA_CardRead
#define MVRA_DataRead loaded_MVRA_DataRead
#define MVRA_GetCardReadSaveFilePath loaded_MVRA_GetCardReadSaveFilePath
#define MVRA_DataExpand loaded_MVRA_DataExpand
#define MVRA_DataExpand2 loaded_MVRA_DataExpand2
#define MVRA_ExpandDataRead loaded_MVRA_ExpandDataRead
#define MVRA_GetExpandDataInfo loaded_MVRA_GetExpandDataInfo
#define MVRA_GetExpandDataSerial loaded_MVRA_GetExpandDataSerial
#define MVRA_GetSpdEngDistData loaded_MVRA_GetSpdEngDistData
#define MVRA_GetStopTime loaded_MVRA_GetStopTime
#define MVRA_GetMaxSpeed loaded_MVRA_GetMaxSpeed
#define MVRA_GetRunTime loaded_MVRA_GetRunTime
#define MVRA_GetEvent_Start loaded_MVRA_GetEvent_Start
#define MVRA_GetEvent_End loaded_MVRA_GetEvent_End
#define MVRA_OptionDataRead loaded_MVRA_OptionDataRead
#define MVRA_OptionDataWrite loaded_MVRA_OptionDataWrite
#define MVRA_GetOpt_BasicInfo loaded_MVRA_GetOpt_BasicInfo
#define MVRA_SetOpt_BasicInfo loaded_MVRA_SetOpt_BasicInfo
#define MVRA_CardInit loaded_MVRA_CardInit

#endif /* MVRA_TESTS_C_API_LOADER_H_ */
