// The period keys of the working time by period, and the CSV fields.
#include <gtest/gtest.h>

#include "app/render/csv.h"
#include "app/rules/periods.h"
#include "base/calendar.h"

namespace mvra::app {
namespace {

TEST(PeriodKeyTest, IsoWeeksAtTheTurnOfTheYearAndMonths) {
  struct Case {
    int year, month, day;
    const char* week;
    const char* month_key;
  };
  const Case cases[] = {
      {2021, 1, 3, "2020-W53", "2021-01"},   // a Sunday: the week of 2020's last Thursday
      {2021, 1, 4, "2021-W01", "2021-01"},
      {2024, 12, 30, "2025-W01", "2024-12"}, // a Monday whose Thursday is in 2025
      {2026, 1, 1, "2026-W01", "2026-01"},   // a Thursday
      {2027, 1, 1, "2026-W53", "2027-01"},   // a Friday
      {2024, 4, 1, "2024-W14", "2024-04"},
      {2024, 2, 29, "2024-W09", "2024-02"},
  };
  for (const Case& c : cases) {
    const std::int64_t day = DaysFromCivil(c.year, c.month, c.day);
    EXPECT_EQ(PeriodKey(day, Period::kWeek), c.week) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(PeriodKey(day, Period::kMonth), c.month_key);
  }
  EXPECT_EQ(PeriodKey(DaysFromCivil(2024, 4, 1), Period::kDay), "2024-04-01");
}

TEST(CsvTest, FieldsAreQuotedOnlyWhereTheyMustBe) {
  const std::pair<const char*, const char*> cases[] = {
      {"Sato", "Sato"},
      {"", ""},
      {"Suzuki, Jr", "\"Suzuki, Jr\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {" padded", "\" padded\""},
      {"\xE4\xBD\x90\xE8\x97\xA4", "\xE4\xBD\x90\xE8\x97\xA4"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CsvField(in), out) << in;
  CsvWriter csv;
  csv.Row({"a,b", "c"});
  EXPECT_EQ(csv.str(), "\xEF\xBB\xBF\"a,b\",c\n");
}

}  // namespace
}  // namespace mvra::app
