// What the rules say about each decoded record (see DecodeRecord), and
// then over all records of a driver.
#ifndef MVRA_APP_RULES_RECORD_CHECK_H_
#define MVRA_APP_RULES_RECORD_CHECK_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/options/args.h"
#include "app/options/record_filter.h"
#include "app/output/io.h"
#include "app/session/expansion.h"
#include "mvra.h"
#include "app/rules/rules.h"

namespace mvra::app {

// Reads the basic info of `path` alone (for filters). 0 or the status.
std::int32_t ReadBasicInfo(const std::string& path, OptData_BasicInfo* info);

// A finding with the record it comes from.
struct FindingRow {
  rules::Finding finding;
  std::int32_t driver_code = 0;
  std::string driver_name;  // code page 932, as held
  std::int32_t car_code = 0;
  std::string car_name;
  std::string file;
  std::string other_file;  // the second record of a finding between two, else empty
};

// What the rules say about one record; the series is not kept.
struct RecordCheck {
  std::string path;
  OptData_BasicInfo info{};
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::int32_t distance = 0;
  std::uint32_t first_move = 0;
  std::vector<rules::Stop> stops;             // RecordData::standstills
  std::vector<FindingRow> findings;           // of the record alone
  std::uint32_t first_day = 0;                // day start position of driving[0]
  std::vector<std::uint32_t> driving;         // moving half-seconds per day
};

// The rules of the record alone: speeding, idling, suspect data.
RecordCheck CheckRecord(const RecordData& data, const rules::Thresholds& limits);

// What the rules need of one record's decode, kept in the catalog so that a
// check of an unchanged record decodes nothing: the stops and the first
// movement (continuous driving, also across records), the driving per day
// (daily and weekly driving), and the findings of the record alone made
// with the limits `limits` names (RecordRuleLimits). The other rules take
// the record's extent and basic info, which the catalog keeps anyway.
struct RecordRuleData {
  bool day24 = false;            // as RecordData::day24
  std::uint32_t first_move = 0;  // 0: the vehicle never moves
  std::vector<rules::Stop> stops;      // RecordData::standstills
  std::vector<std::uint32_t> driving;  // moving half-seconds per day from the start's day
  std::string limits;                  // RecordRuleLimits of `findings`
  std::vector<rules::Finding> findings;
};

// The limits the findings of a record alone depend on, as one text: two
// checks with equal texts find the same in a record.
std::string RecordRuleLimits(const rules::Thresholds& limits);

// The rule data of a decoded record, its findings made with `limits`.
RecordRuleData RuleDataOf(const RecordData& data, const rules::Thresholds& limits);

// The check of a record from its rule data, as CheckRecord gives it from
// the decode (`data.limits` must be RecordRuleLimits of the check's limits).
// `start`, `end` and `distance` are those of the whole record's decode.
RecordCheck CheckFromRuleData(const std::string& path, const OptData_BasicInfo& info,
                              std::uint32_t start, std::uint32_t end, std::int32_t distance,
                              const RecordRuleData& data);

// A stretch of continuous driving with the record it starts in.
struct StretchRow {
  rules::Stretch stretch;
  std::int32_t driver_code = 0;
  std::string file;
};

struct CheckOutcome {
  // Every finding, by driver, then time, then rule.
  std::vector<FindingRow> findings;
  // Every stretch of continuous driving, by driver and time.
  std::vector<StretchRow> stretches;
};

// The rules over all records: the records' own findings, and per driver
// continuous driving (across records where no rest lies between them),
// daily and weekly driving, binding time and rest, and records that overlap;
// per car, distance between records no card recorded. A finding over several
// records names the first record inside its span, else the last record
// before it; a finding between two records names the other one in
// `other_file` (the later record of an overlap, the earlier one before an
// odometer gap); a stretch names the record it starts in.
CheckOutcome CheckAll(std::span<const RecordCheck> records, const rules::Thresholds& limits);

// Each rule with its limit and the option that changes it, for people.
struct RuleLine {
  const char* rule;
  std::string text;
  const char* options;
};
std::vector<RuleLine> DescribeRules(const rules::Thresholds& limits);

// The check's options with their defaults ("--speed-limit" and so on),
// read into `limits`. False with `error` for a bad value.
std::span<const char* const> ThresholdOptions();
bool ParseThresholds(const ParsedArgs& parsed, rules::Thresholds* limits, std::string* error);

// The options of a command that checks many records (check, report -o):
// `plain` and ThresholdOptions.
std::vector<const char*> CheckOptions(std::span<const char* const> plain);
// What such a command reads of them: RecordFilter's options and the
// thresholds. False with `error` for a bad value.
bool ParseCheckArgs(const ParsedArgs& parsed, RecordFilter* filter, rules::Thresholds* limits,
                    std::string* error);

// The recorder's clock as JSON and scripts read it:
// "YYYY-MM-DDTHH:MM:SS", ".5" for a half second.
std::string IsoPosition(std::uint32_t position);

}  // namespace mvra::app

#endif  // MVRA_APP_RULES_RECORD_CHECK_H_
