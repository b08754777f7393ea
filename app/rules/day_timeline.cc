#include "app/rules/day_timeline.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "app/session/expansion.h"

namespace mvra::app {
namespace {

// What covers a moment, the busiest first when records overlap. kGap is
// the time between records inside a working day, told apart as a break or
// a stop once its whole length is known.
enum Level { kNothing, kGap, kBreakLevel, kStopLevel, kDrivingLevel, kLevels };

// Half-open [start, end) in 64 bits: a day's end can lie past the last
// position a 32-bit clock holds.
struct Piece {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  Level level = kNothing;
};

void Add(std::vector<Piece>* out, std::uint64_t start, std::uint64_t end, Level level) {
  if (end > start) out->push_back({start, end, level});
}

// One record as disjoint pieces: standing until the first movement, then
// driving between its standstills.
void RecordPieces(const RecordCheck& r, const rules::Thresholds& limits,
                  std::vector<Piece>* out) {
  const std::uint64_t end = r.end;
  if (r.first_move == 0 || r.first_move >= r.end || r.first_move < r.start) {
    Add(out, r.start, end, kStopLevel);
    return;
  }
  Add(out, r.start, r.first_move, kStopLevel);
  std::vector<rules::Stop> stops = r.stops;
  std::sort(stops.begin(), stops.end(),
            [](const rules::Stop& a, const rules::Stop& b) { return a.start < b.start; });
  const std::uint64_t break_minimum =
      std::uint64_t{limits.break_minimum_minutes} * rules::kHalfSecondsPerMinute;
  std::uint64_t cursor = r.first_move;
  for (const rules::Stop& s : stops) {
    const std::uint64_t from = std::max<std::uint64_t>(s.start, cursor);
    const std::uint64_t to = std::min<std::uint64_t>(std::uint64_t{s.end} + 1, end);
    if (s.end < s.start || to <= from) continue;
    Add(out, cursor, from, kDrivingLevel);
    const bool is_break = !s.to_end && std::uint64_t{s.end} + 1 - s.start >= break_minimum;
    Add(out, from, to, is_break ? kBreakLevel : kStopLevel);
    cursor = to;
  }
  Add(out, cursor, end, kDrivingLevel);
}

// The pieces flattened: where several cover a moment the highest level
// shows. In time order, disjoint, adjacent ones of one level joined.
std::vector<Piece> Flatten(const std::vector<Piece>& pieces) {
  std::vector<std::tuple<std::uint64_t, int, Level>> events;  // position, +1/-1, level
  events.reserve(pieces.size() * 2);
  for (const Piece& p : pieces) {
    events.emplace_back(p.start, 1, p.level);
    events.emplace_back(p.end, -1, p.level);
  }
  std::sort(events.begin(), events.end());
  std::array<int, kLevels> count{};
  std::vector<Piece> out;
  for (std::size_t i = 0; i < events.size();) {
    const std::uint64_t at = std::get<0>(events[i]);
    for (; i < events.size() && std::get<0>(events[i]) == at; ++i) {
      count[std::get<2>(events[i])] += std::get<1>(events[i]);
    }
    if (i == events.size()) break;
    Level top = kNothing;
    for (int l = kLevels - 1; l > kNothing; --l) {
      if (count[static_cast<std::size_t>(l)] > 0) {
        top = static_cast<Level>(l);
        break;
      }
    }
    const std::uint64_t next = std::get<0>(events[i]);
    if (top == kNothing) continue;
    if (!out.empty() && out.back().level == top && out.back().end == at) {
      out.back().end = next;
    } else {
      out.push_back({at, next, top});
    }
  }
  return out;
}

DayActivity ActivityOf(Level level) {
  switch (level) {
    case kDrivingLevel: return DayActivity::kDriving;
    case kStopLevel: return DayActivity::kStop;
    case kBreakLevel: return DayActivity::kBreak;
    default: return DayActivity::kRest;
  }
}

}  // namespace

const char* DayActivityName(DayActivity activity) {
  switch (activity) {
    case DayActivity::kRest: return "rest";
    case DayActivity::kBreak: return "break";
    case DayActivity::kStop: return "stop";
    case DayActivity::kDriving: return "driving";
  }
  return "rest";
}

DayTimeline DayTimelineOf(std::uint32_t day, std::span<const RecordCheck* const> records,
                          std::span<const FindingRow> findings, const rules::Thresholds& limits) {
  DayTimeline t;
  t.day = day;
  const std::uint64_t day_end = std::uint64_t{day} + kHalfSecondsPerDay;  // exclusive
  auto inside = [&](std::uint64_t start, std::uint64_t end_exclusive) {
    return end_exclusive > day && start < day_end;
  };
  std::vector<Piece> pieces;
  std::vector<rules::Work> work;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const RecordCheck& r = *records[i];
    if (r.end <= r.start) continue;
    work.push_back({r.start, r.end - 1});
    RecordPieces(r, limits, &pieces);
    if (!inside(r.start, r.end)) continue;
    DayRecordSpan span;
    span.record = i;
    span.start = std::max(r.start, day);
    span.end = static_cast<std::uint32_t>(std::min<std::uint64_t>(r.end, day_end) - 1);
    span.from_before = r.start < day;
    span.to_after = r.end > day_end;
    t.records.push_back(span);
  }
  for (const rules::WorkingDay& w : rules::WorkingDays(std::move(work))) {
    Add(&pieces, w.start, std::uint64_t{w.end} + 1, kGap);
  }
  // A gap is told by its whole length, also where it runs past midnight.
  const std::uint64_t break_minimum =
      std::uint64_t{limits.break_minimum_minutes} * rules::kHalfSecondsPerMinute;
  std::uint64_t cursor = day;
  auto put = [&](DayActivity activity, std::uint64_t start, std::uint64_t end) {
    start = std::max<std::uint64_t>(start, day);
    end = std::min(end, day_end);
    if (end <= start) return;
    if (activity == DayActivity::kDriving) t.driving += static_cast<std::uint32_t>(end - start);
    if (!t.segments.empty() && t.segments.back().activity == activity &&
        t.segments.back().end + std::uint64_t{1} == start) {
      t.segments.back().end = static_cast<std::uint32_t>(end - 1);
    } else {
      t.segments.push_back(
          {activity, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - 1)});
    }
  };
  for (const Piece& p : Flatten(pieces)) {
    if (p.end <= day || p.start >= day_end) continue;
    put(DayActivity::kRest, cursor, p.start);
    const DayActivity a = p.level == kGap ? (p.end - p.start >= break_minimum ? DayActivity::kBreak
                                                                              : DayActivity::kStop)
                                          : ActivityOf(p.level);
    put(a, p.start, p.end);
    cursor = std::max(cursor, p.end);
  }
  put(DayActivity::kRest, cursor, day_end);

  std::sort(t.records.begin(), t.records.end(), [](const DayRecordSpan& a, const DayRecordSpan& b) {
    return std::tie(a.start, a.end, a.record) < std::tie(b.start, b.end, b.record);
  });
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const rules::Finding& f = findings[i].finding;
    if (f.end < f.start || !inside(f.start, std::uint64_t{f.end} + 1)) continue;
    t.findings.push_back({i, std::max(f.start, day),
                          static_cast<std::uint32_t>(std::min<std::uint64_t>(f.end, day_end - 1))});
  }
  std::sort(t.findings.begin(), t.findings.end(), [&](const DayFinding& a, const DayFinding& b) {
    const auto ra = static_cast<int>(findings[a.finding].finding.rule);
    const auto rb = static_cast<int>(findings[b.finding].finding.rule);
    return std::tie(a.start, ra, a.finding) < std::tie(b.start, rb, b.finding);
  });
  return t;
}

}  // namespace mvra::app
