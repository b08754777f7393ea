// Which records a command over many takes: --driver and --car (a code, or
// a part of the name) and the window of --from and --to, read the same way
// by check, list and the HTML report.
#ifndef MVRA_APP_OPTIONS_RECORD_FILTER_H_
#define MVRA_APP_OPTIONS_RECORD_FILTER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/options/args.h"
#include "app/session/current_masters.h"
#include "mvra.h"

namespace mvra::app {

// A driver or car as --driver or --car names it. A value of digits alone
// is a code and takes that code only. Any other value is a part of the
// name, matched without regard to case (of ASCII letters) against the
// current master's name where the master has the code, else the name the
// record holds; a part several names hold takes them all.
struct CrewPick {
  bool any = true;
  long long code = -1;  // a code, when the value is one
  std::string part;     // else the part, UTF-8 with ASCII in lower case
  std::string typed;    // the value as typed

  // Whether the record's code and stored name (code page 932, `width`
  // bytes) are those picked, with the master's names of `master`.
  bool Takes(const CurrentMasters& masters, Master master, std::int32_t code,
             const char* stored, std::size_t width) const;
};

struct RecordFilter {
  CrewPick driver;
  CrewPick car;
  MVRA_RANGE_TIME range{};

  // The driver and car of `info` are those asked for. A name is matched
  // with the masters as they are at the first call (valid inside
  // WithLibrary).
  bool TakesCrew(const OptData_BasicInfo& info) const;
  // TakesCrew, and the operation of `info` overlaps the window.
  bool Takes(const OptData_BasicInfo& info) const;

  // When a part of a name matched no name at all (not in the master, not
  // in any record looked at): what to say, e.g. `--driver "xyz" matches no
  // driver's name`; else empty.
  std::string Unmatched() const;

 private:
  struct Names {
    CurrentMasters masters;
    bool driver_matched = false;
    bool car_matched = false;
  };
  const Names& Resolved() const;
  mutable std::shared_ptr<Names> names_;
};

// Why `filter` took no record: its Unmatched() when a name part matched
// none, else `otherwise`.
std::string WhyNoneTaken(const RecordFilter& filter, const std::string& otherwise);

// The options of RecordFilter. False with `error` for a bad value.
bool ParseRecordFilter(const ParsedArgs& parsed, RecordFilter* filter, std::string* error);

}  // namespace mvra::app

#endif  // MVRA_APP_OPTIONS_RECORD_FILTER_H_
