// Faults the driver injects for tests, parsed from VEXIO_FAULT.
//
//   VEXIO_FAULT := item { "," item }
//   item        := op [ ":" calls ] "=" value
//   calls       := N | N "-" M | N "+"      (1-based; N+ means N and later)
//   op          := open | close | getnum | getnum_status | cardcheck
//                | read | write | erase | ngblock
//
// Without calls the item applies to every call of the operation. The value
// is the status the call returns without touching the card, except for
// getnum, whose value is the reader count reported. Calls are counted from
// the last VexioOpen; opens themselves are counted from the first open that
// saw the current VEXIO_FAULT text.
// Example: "read:3=1007,write:2+=1010,getnum=2,cardcheck=1002".
#ifndef MVRA_DRIVER_FAULT_PLAN_H_
#define MVRA_DRIVER_FAULT_PLAN_H_

#include <cstdint>
#include <string_view>
#include <vector>

namespace vexio {

enum class Op { kOpen, kClose, kGetNum, kGetNumStatus, kCardCheck, kRead, kWrite, kErase, kNgBlock };

struct FaultRule {
  Op op;
  std::uint64_t first;  // first call the rule covers (1-based)
  std::uint64_t last;   // last call covered; UINT64_MAX for open-ended
  std::int32_t value;
};

class FaultPlan {
 public:
  // Replaces the plan with the rules of `text`. On a syntax error returns
  // false and leaves the plan empty.
  bool Parse(std::string_view text);
  void Clear() { rules_.clear(); }

  // The value of the first rule covering call `call` of `op`, if any.
  bool Find(Op op, std::uint64_t call, std::int32_t* value) const;

 private:
  std::vector<FaultRule> rules_;
};

// Name of an operation as it appears in VEXIO_FAULT and VEXIO_TRACE.
const char* OpName(Op op);

}  // namespace vexio

#endif  // MVRA_DRIVER_FAULT_PLAN_H_
