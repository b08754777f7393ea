// What check prints: the rules with their limits, each record checked with
// its continuous driving, and every finding; as text for people or as one
// JSON document.
#ifndef MVRA_APP_RENDER_CHECK_REPORT_H_
#define MVRA_APP_RENDER_CHECK_REPORT_H_

#include <cstdio>
#include <span>
#include <string>

#include "app/render/json.h"
#include "app/rules/record_check.h"
#include "app/session/master_names.h"
#include "app/session/record_set.h"

namespace mvra::app {

// `day_files`: the 24-hour day files left out of the check.
void PrintCheckText(std::FILE* out, const NoMatchTexts& no_match, const rules::Thresholds& limits,
                    std::span<const RecordCheck> checked, int day_files,
                    const CheckOutcome& outcome);

// The findings as check prints them: "findings: N", then each with its
// rule, span, figure, driver, car and record file.
void PrintFindingRows(std::FILE* out, const NoMatchTexts& no_match,
                      std::span<const FindingRow> findings);
// The member "findings" of the enclosing object, as check's document has
// it. With `offices` (one per finding: a fleet's check) each finding has
// its "office".
void FindingsJson(JsonWriter& j, std::span<const FindingRow> findings,
                  std::span<const std::string> offices = {});

std::string CheckJson(const rules::Thresholds& limits, std::span<const FindingRow> findings,
                      const LeftOut& left_out, std::span<const std::string> offices = {});

// The findings of CheckJson as CSV (csv.h), its columns rule, driver,
// car, start, end, value, unit and file; with `offices`, then "office".
std::string CheckCsv(std::span<const FindingRow> findings,
                     std::span<const std::string> offices = {});

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_CHECK_REPORT_H_
