// MVRA_OptionDataRead, MVRA_OptionDataWrite, MVRA_GetOpt_BasicInfo and
// MVRA_SetOpt_BasicInfo: the option part of a record file between the
// file and the application.
#include <string>

#include "exports/state.h"
#include "frame/log.h"
#include "mvra.h"
#include "option/option_data.h"
#include "record/basic_info.h"

using namespace mvra;

namespace {

void LogRead(const StepStatus& r, const char* path) {
  LogF("MVRA_OptionDataRead,%s,rc=%d,pszDataPath=%s,NULL", r.step(), r.code(),
       path ? path : "(null)");
}

// The setter's failure line: with a record, every field of it as the
// caller gave it.
void LogSet(const StepStatus& r, const OptData_BasicInfo* record) {
  if (record == nullptr) {
    LogF("MVRA_SetOpt_BasicInfo,%s,rc=%d,pstOptData_BasicInfo=0x%08x,NULL", r.step(), r.code(),
         0u);
    return;
  }
  char text[kBasicInfoTextMax];
  FormatBasicInfo(*record, text);
  LogF("MVRA_SetOpt_BasicInfo,%s,rc=%d,%s,NULL", r.step(), r.code(), text);
}

}  // namespace

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_OptionDataRead(const char* pszDataPath) {
  const ExportCall serialized;
  LibraryState& st = State();
  StepStatus r;
  if (!LibraryOpen()) {
    r = {kNotOpen, "MVRA_OptionDataRead(1)"};
  } else if (pszDataPath == nullptr) {
    r = {kBadArgument, "MVRA_OptionDataRead(1)"};
  } else {
    st.option.Clear();
    r = ReadOptionPart(pszDataPath, &st.option.held);
  }
  if (!r.ok()) LogRead(r, pszDataPath);
  return r.code();
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_OptionDataWrite(const char* pszDataPath) {
  const ExportCall serialized;
  LibraryState& st = State();
  OptionState& opt = st.option;
  StepStatus r;
  if (!LibraryOpen()) {
    r = {kNotOpen, "MVRA_OptionDataWrite(1)"};
  } else if (pszDataPath == nullptr) {
    r = {kBadArgument, "MVRA_OptionDataWrite(1)"};
  } else if (!opt.held) {
    r = {kNoOptionHeld, "MVRA_OptionDataWrite(1)"};
  } else {
    r = WriteOptionPart(pszDataPath, opt, st.frame.settings);
  }
  // Whatever the outcome, the application reads again before it writes
  // again.
  opt.Clear();
  if (!r.ok()) {
    LogF("MVRA_OptionDataWrite,%s,rc=%d,pszDataPath=%s,NULL", r.step(), r.code(),
         pszDataPath ? pszDataPath : "(null)");
    return r.code();
  }
  // The file just written is held again, as a read of it would; a failure
  // is logged as that read's.
  if (const StepStatus again = ReadOptionPart(pszDataPath, &opt.held); !again.ok()) {
    LogRead(again, pszDataPath);
  }
  return kOk;
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL
MVRA_GetOpt_BasicInfo(OptData_BasicInfo* pstOptData_BasicInfo) {
  const ExportCall serialized;
  const ByteBuffer& held = State().option.held;
  StepStatus r;
  if (!held) {
    r = {kNoOptionHeld, "MVRA_GetOpt_BasicInfo(1)"};
  } else if (pstOptData_BasicInfo == nullptr) {
    r = {kBadArgument, "MVRA_GetOpt_BasicInfo(1)"};
  } else {
    r = GetBasicInfo(held, pstOptData_BasicInfo);
  }
  if (!r.ok()) {
    LogF("MVRA_GetOpt_BasicInfo,%s,rc=%d,NULL,pstOptData_BasicInfo=0x%08x", r.step(), r.code(),
         static_cast<unsigned>(LogHandle(pstOptData_BasicInfo)));
  }
  return r.code();
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL
MVRA_SetOpt_BasicInfo(const OptData_BasicInfo* pstOptData_BasicInfo) {
  const ExportCall serialized;
  OptionState& opt = State().option;
  StepStatus r;
  if (!opt.held) {
    r = {kNoOptionHeld, "MVRA_SetOpt_BasicInfo(1)"};
  } else if (pstOptData_BasicInfo == nullptr) {
    r = {kBadArgument, "MVRA_SetOpt_BasicInfo(1)"};
  } else {
    r = SetBasicInfo(opt, *pstOptData_BasicInfo);
  }
  if (!r.ok()) LogSet(r, pstOptData_BasicInfo);
  return r.code();
}
