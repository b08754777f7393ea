// What list prints of working time by period (--per) and of the driver x
// day matrix (--matrix): a table for people, or JSON and CSV with the same
// rows and columns (flat_rows.h).
#ifndef MVRA_APP_RENDER_PERIOD_VIEW_H_
#define MVRA_APP_RENDER_PERIOD_VIEW_H_

#include <cstdio>
#include <string>

#include "app/rules/periods.h"
#include "app/session/master_names.h"
#include "app/session/record_set.h"

namespace mvra::app {

void PrintPeriodText(std::FILE* out, const NoMatchTexts& no_match, Whose whose,
                     const PeriodTotals& totals);
// {"folder", "by", "per", "rows": [...], "total": {...}, and what was left out}.
std::string PeriodJson(const NoMatchTexts& no_match, const std::string& folder, Whose whose,
                       const std::string& per, const PeriodTotals& totals, const LeftOut& left_out);
// The rows, then the total row (period "total", no code or name).
std::string PeriodCsv(const NoMatchTexts& no_match, Whose whose, const PeriodTotals& totals);

// Drivers down, days across; a cell is "driving/binding" in h:mm, with
// "!" where a finding starts on the day; the marks are spelled out below.
void PrintMatrixText(std::FILE* out, const NoMatchTexts& no_match, const DayMatrix& matrix);
// One row per driver: driver, name, then for each day "DATE driving_s",
// "DATE binding_s" and "DATE rules" (the rules broken, space-separated).
std::string MatrixCsv(const NoMatchTexts& no_match, const DayMatrix& matrix);
// The matrix as an HTML table (class "matrix"; a cell with a finding has
// class "broken" and the rules as its title), for a page of a report.
std::string MatrixHtml(const NoMatchTexts& no_match, const DayMatrix& matrix);

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_PERIOD_VIEW_H_
