// The outcome of an internal step: a status and, when the status is not 0,
// the label of the step that gave it, as the export's log line names it
// ("CreateFile(1)", "fnDataExpand_GetMem(1)"). Steps return it and never
// log; the export that called them writes its one line from it.
#ifndef MVRA_BASE_STEP_STATUS_H_
#define MVRA_BASE_STEP_STATUS_H_

#include "base/status.h"

namespace mvra {

class [[nodiscard]] StepStatus {
 public:
  // Success: status 0, no step.
  constexpr StepStatus() = default;
  // `step` is a string literal (it is kept, not copied).
  constexpr StepStatus(Status code, const char* step) : code_(code), step_(step) {}

  constexpr bool ok() const { return code_ == kOk; }
  constexpr Status code() const { return code_; }
  // The failing step's label; "" for success.
  constexpr const char* step() const { return step_ != nullptr ? step_ : ""; }

 private:
  Status code_ = kOk;
  const char* step_ = nullptr;
};

}  // namespace mvra

#endif  // MVRA_BASE_STEP_STATUS_H_
