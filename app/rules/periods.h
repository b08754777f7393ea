// Working time by period: per driver (or car) and day, ISO week or
// calendar month, the days worked, driving, binding time, the shortest
// rest, distance and findings; and the driver x day matrix of a period.
// Both are made from what the check makes of the records (RecordCheck,
// CheckAll), so that they add up to what check reports.
#ifndef MVRA_APP_RULES_PERIODS_H_
#define MVRA_APP_RULES_PERIODS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/rules/record_check.h"
#include "app/rules/rules.h"

namespace mvra::app {

enum class Period { kDay, kWeek, kMonth };

// "day", "week" or "month"; false for any other text.
bool PeriodOfName(std::string_view name, Period* period);

// The period a day (days since 1970) falls in, as scripts read it:
// "2024-04-01", "2024-W14" (ISO 8601: weeks from Monday, week 1 holds the
// year's first Thursday), "2024-04". Keys of one kind sort in time order.
std::string PeriodKey(std::int64_t day, Period period);

// Whose work a row totals.
enum class Whose { kDriver, kCar };

// One driver's (or car's) figures over a period, or over all of them.
// Times in half-seconds, distance in units of 10 m.
struct PeriodRow {
  std::int32_t code = 0;
  std::string name;    // code page 932, of the latest record
  std::string period;  // PeriodKey; "" in the total
  std::uint32_t days_worked = 0;
  std::uint64_t driving = 0;
  std::uint64_t binding = 0;
  bool has_rest = false;        // a rest between two working days ends in it
  std::uint32_t shortest_rest = 0;
  std::int64_t distance = 0;
  std::size_t findings = 0;
};

// A working day (first start to last end of the records starting on one
// calendar day, as the binding-time rule takes it) counts, with its
// binding time, in the period it starts in, and so does the rest before
// it; driving counts on the day driven; a record's distance in the period
// it starts in; a finding in the period it starts in. Rows by code, then
// period; only periods with something in them.
struct PeriodTotals {
  std::vector<PeriodRow> rows;
  PeriodRow total;  // the rows added up; the shortest of their rests
};
PeriodTotals TotalsByPeriod(std::span<const RecordCheck> records,
                            std::span<const FindingRow> findings, Whose whose, Period period);

// One driver's day in the matrix.
struct MatrixCell {
  std::uint32_t driving = 0;  // half-seconds
  std::uint32_t binding = 0;  // half-seconds; 0: no working day starts on it
  std::vector<rules::Rule> broken;  // rules with a finding starting on the day, each once
};

struct MatrixRow {
  std::int32_t driver = 0;
  std::string name;  // code page 932, of the latest record
  std::vector<MatrixCell> cells;  // one per day of the matrix
};

struct DayMatrix {
  std::int64_t first_day = 0;  // days since 1970
  std::size_t days = 0;
  std::vector<MatrixRow> rows;  // by driver code; drivers with a record in the matrix's days
};

// The matrix of the days from `first_day` to `last_day` (days since 1970,
// inclusive); with `first_day` > `last_day`, of the days the records
// cover. Figures as TotalsByPeriod gives them per day. At most
// kMatrixMostDays days.
inline constexpr std::size_t kMatrixMostDays = 366;
DayMatrix MatrixOf(std::span<const RecordCheck> records, std::span<const FindingRow> findings,
                   std::int64_t first_day, std::int64_t last_day);

// The days MatrixOf takes for a window from `start` to `end` (seconds
// since 1970; both 0 for no window): the window's days, else `*first` >
// `*last` (the days the records cover). False when the window spans more
// than kMatrixMostDays days.
bool MatrixDaysOfWindow(std::int64_t start, std::int64_t end, std::int64_t* first,
                        std::int64_t* last);

}  // namespace mvra::app

#endif  // MVRA_APP_RULES_PERIODS_H_
