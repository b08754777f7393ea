// The --from/--to window as every command reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options/range.h"

namespace mvra::app {
namespace {

struct Window {
  long long from;  // seconds * 2 + half, or -1 for an error
  long long to;
};

Window Read(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, std::vector<const char*>{kFromOption, kToOption}, &parsed, &error)) {
    return {-1, -1};
  }
  MVRA_RANGE_TIME range{};
  if (!ParseRange(parsed, &range, &error)) {
    EXPECT_NE(error, "");
    return {-1, -1};
  }
  return {RangeFrom(range), RangeTo(range)};
}

TEST(RangeTest, ADateAloneIsItsWholeDayAndATimeIsThatTime) {
  constexpr long long kDay = 1711929600;  // 2024-04-01 00:00:00
  constexpr long long kOpenEnd = 0x7FFFFFFFLL * 2 + 1;
  struct Case {
    std::vector<std::string> args;
    Window window;
  } cases[] = {
      {{}, {0, 0xFFFFFFFFLL}},
      {{"--from", "2024-04-01", "--to", "2024-04-01"}, {kDay * 2, (kDay + 86399) * 2 + 1}},
      {{"--to", "2024-04-01"}, {2, (kDay + 86399) * 2 + 1}},
      {{"--from", "2024-04-01"}, {kDay * 2, kOpenEnd}},
      {{"--from", "2024-04-01 07:00", "--to", "2024-04-01T08:00:30.5"},
       {(kDay + 7 * 3600) * 2, (kDay + 8 * 3600 + 30) * 2 + 1}},
      // Ten digits are seconds, not a date: the end is that second.
      {{"--to", "1711958400"}, {2, 1711958400LL * 2}},
      // The clock's last day ends where the clock does.
      {{"--to", "2038-01-19"}, {2, kOpenEnd}},
      {{"--from", "2024-04-02", "--to", "2024-04-01"}, {-1, -1}},
      {{"--from", "2024-04-01 08:00", "--to", "2024-04-01 07:59:59.5"}, {-1, -1}},
      {{"--to", "2024-04-31"}, {-1, -1}},
      {{"--from", "yesterday"}, {-1, -1}},
  };
  for (const Case& c : cases) {
    std::string args;
    for (const std::string& a : c.args) args += a + " ";
    SCOPED_TRACE(args);
    const Window w = Read(c.args);
    EXPECT_EQ(w.from, c.window.from);
    EXPECT_EQ(w.to, c.window.to);
  }
}

}  // namespace
}  // namespace mvra::app
