/*
 * Turns fault plan text into an ordered list of rules and answers which value, if any, applies to
 * a given call of an operation. Parse cuts the text at commas, and the helpers split each item
 * into operation, call range and value; one bad item rejects the whole plan. Find then only scans
 * the finished rules, so counting the calls is left to the caller.
 */
#include "fault_plan.h"

#include <cstdint>
#include <limits>

namespace vexio {
namespace {

struct OpRow {
  const char* name;
  Op op;
};

// Operation names, compared whole.
constexpr OpRow kOps[] = {
    {"open", Op::kOpen},           {"close", Op::kClose},
    {"getnum", Op::kGetNum},       {"getnum_status", Op::kGetNumStatus},
    {"cardcheck", Op::kCardCheck}, {"read", Op::kRead},
    {"write", Op::kWrite},         {"erase", Op::kErase},
    {"ngblock", Op::kNgBlock},
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Parses a whole unsigned decimal number of at most 18 digits.
bool ParseUnsigned(std::string_view s, std::uint64_t* out) {
  // Eighteen digits stay below 10^18, so the sum cannot overflow 64 bits and ParseValue can negate
  // it as a signed number.
  if (s.empty() || s.size() > 18) return false;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  *out = v;
  return true;
}

bool ParseValue(std::string_view s, std::int32_t* out) {
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  std::uint64_t v = 0;
  if (!ParseUnsigned(s, &v)) return false;
  // The negative range reaches one further: -2147483648 is accepted, 2147483648 is refused.
  const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
  if (v > limit) return false;
  *out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(v))
                  : static_cast<std::int32_t>(v);
  return true;
}

bool ParseCalls(std::string_view s, std::uint64_t* first, std::uint64_t* last) {
  if (!s.empty() && s.back() == '+') {
    if (!ParseUnsigned(s.substr(0, s.size() - 1), first) || *first == 0) return false;
    *last = std::numeric_limits<std::uint64_t>::max();
    return true;
  }
  const std::size_t dash = s.find('-');
  if (dash == std::string_view::npos) {
    if (!ParseUnsigned(s, first) || *first == 0) return false;
    *last = *first;
    return true;
  }
  // Spaces inside the range are not trimmed, so "2-5" passes while "5-2", "0-3" and "2 - 5" fail.
  return ParseUnsigned(s.substr(0, dash), first) && ParseUnsigned(s.substr(dash + 1), last) &&
         *first != 0 && *first <= *last;
}

bool ParseItem(std::string_view item, FaultRule* rule) {
  const std::size_t eq = item.find('=');
  if (eq == std::string_view::npos) return false;
  std::string_view lhs = Trim(item.substr(0, eq));
  if (!ParseValue(Trim(item.substr(eq + 1)), &rule->value)) return false;
  rule->first = 1;
  rule->last = std::numeric_limits<std::uint64_t>::max();
  const std::size_t colon = lhs.find(':');
  if (colon != std::string_view::npos) {
    if (!ParseCalls(Trim(lhs.substr(colon + 1)), &rule->first, &rule->last)) return false;
    lhs = Trim(lhs.substr(0, colon));
  }
  for (const OpRow& row : kOps) {
    if (lhs == row.name) {
      rule->op = row.op;
      return true;
    }
  }
  return false;
}

}  // namespace

bool FaultPlan::Parse(std::string_view text) {
  rules_.clear();
  std::vector<FaultRule> rules;
  while (!Trim(text).empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view item = Trim(text.substr(0, comma));
    // The last item needs its own case: npos + 1 wraps to 0, so substr would return the same text
    // and the loop would never end.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (item.empty()) continue;
    FaultRule rule{};
    if (!ParseItem(item, &rule)) return false;
    rules.push_back(rule);
  }
  rules_ = std::move(rules);
  return true;
}

bool FaultPlan::Find(Op op, std::uint64_t call, std::int32_t* value) const {
  // Text order decides between overlapping rules: with "read:3=1007,read=1010" the third read gets
  // 1007 and the others 1010. Without a match *value stays untouched, which VexioGetNum relies on
  // for its default count of 1.
  for (const FaultRule& rule : rules_) {
    if (rule.op == op && call >= rule.first && call <= rule.last) {
      *value = rule.value;
      return true;
    }
  }
  return false;
}

const char* OpName(Op op) {
  for (const OpRow& row : kOps) {
    if (row.op == op) return row.name;
  }
  return "?";
}

}  // namespace vexio
