#include "expand/expand_info.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "base/bytes.h"
#include "base/text.h"
#include "expand/expand_state.h"
#include "expand/queries.h"
#include "option/masters.h"

namespace mvra {
namespace {

// Driving continues until the breaks counted add up to 30 minutes; only a
// stop of at least 10 minutes (or the final one) counts as a break.
inline constexpr std::int64_t kBreakSamples = 1200;
inline constexpr std::int64_t kBreaksEndDriving = 3600;
// The scan looks at no more stops than this: one every 10 minutes for
// 15 days.
inline constexpr int kMaxStopsScanned = 2160;

// The longest continuous driving, fed the stops that MVRA_GetStopTime
// reports one after the other (selection 0) from the first movement:
// every stop of at least the StopTime setting, then the stop still going
// on at the end, if any.
class ContinuousDriving {
 public:
  explicit ContinuousDriving(std::uint32_t first_moving)
      : run_start_(first_moving) {}

  // One reported stop, ending at position `end` (its last stopped sample,
  // or the end position); false once the scan has ended.
  bool OnStop(std::int64_t end, std::int64_t length, bool to_end) {
    if (++stops_ > kMaxStopsScanned) return false;
    if (length >= kBreakSamples || to_end) breaks_ += length;
    if (breaks_ < kBreaksEndDriving && !to_end) return true;
    const std::int64_t driving = end - run_start_ - breaks_ + 1;
    if (driving > best_) {
      best_ = driving;
      best_start_ = run_start_;
      found_ = true;
    }
    if (to_end) return false;
    run_start_ = end + 1;
    breaks_ = 0;
    return true;
  }

  bool found() const { return found_; }
  std::int64_t best() const { return best_; }
  std::int64_t best_start() const { return best_start_; }

 private:
  std::int64_t run_start_;   // start of the current continuous driving
  std::int64_t breaks_ = 0;  // breaks counted since then
  std::int64_t best_ = 0;
  std::int64_t best_start_ = 0;
  bool found_ = false;
  int stops_ = 0;
};

// The running time of a window, fed the runs of the series in order.
class RunningTime {
 public:
  explicit RunningTime(Window w) : w_(w) {}

  void OnMoving(std::uint32_t a, std::uint32_t b) {
    if (started_) return;
    const std::uint32_t from = std::max(a, w_.first);
    if (from < std::min(b, w_.end)) {
      started_ = true;
      first_moving_ = from;
    }
  }
  void OnStopped(std::uint32_t a, std::uint32_t b) {
    if (!started_ || a >= w_.end) return;
    if (b >= w_.end) {
      final_stop_ = w_.end - a;  // the final stop counts nothing
    } else if (b - a >= kRunBreakSamples) {
      breaks_ += b - a;
    }
  }
  bool done(std::uint32_t k) const { return k >= w_.end; }
  std::int32_t result() const {
    if (!started_) return 0;
    return static_cast<std::int32_t>(w_.end - first_moving_ - breaks_ - final_stop_);
  }

 private:
  Window w_;
  bool started_ = false;
  std::uint32_t first_moving_ = 0;
  std::uint32_t breaks_ = 0;
  std::uint32_t final_stop_ = 0;
};

// "<fallback text>(<code>)" cut to the field, never into the next one.
template <std::size_t N>
void NoMatchName(char (&field)[N], std::string_view text, std::int32_t code) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.*s(%08d)", static_cast<int>(text.size()), text.data(),
                static_cast<int>(code));
  CopyField(field, buf);
}

}  // namespace

void ExpansionExtent(const ExpansionState& e, MVRA_EXPAND_INFO_TIME* t) {
  t->lStart = static_cast<std::int32_t>(e.start_position / 2);
  t->lStart_05sec = static_cast<std::int32_t>(e.start_position % 2);
  t->lEnd = static_cast<std::int32_t>(e.end_position / 2);
  t->lEnd_05sec = static_cast<std::int32_t>(e.end_position % 2);
  const std::uint32_t recorded = e.end_position - e.start_position;
  t->lRecTime = static_cast<std::int32_t>(recorded);
  t->lDrvDay = static_cast<std::int32_t>(recorded / kPositionsPerDay + 1);
}

// Running time and longest continuous driving in one forward pass over the
// runs of moving and stopped samples.
void DrivingTimes(const ExpandState& x, std::uint32_t stop_threshold, std::uint32_t first_moving,
                  MVRA_EXPAND_INFO_TIME* t) {
  const ExpansionState& e = x.expansion;
  const Sample* s = x.Series();
  const std::uint32_t count = std::min(e.sample_count, kSeriesSamples);
  const std::uint64_t base = e.base_position;
  const Window window = SearchWindow(x, t->lStart, t->lEnd);
  RunningTime run(window);
  ContinuousDriving cont(first_moving);
  // The continuous driving starts at the first movement; nothing moves
  // when that is 0.
  bool scanning = first_moving != 0;
  const std::uint32_t p = scanning ? static_cast<std::uint32_t>(first_moving - base) : 0;

  std::uint32_t k = std::min(window.first, scanning ? p : count);
  while (k < count && (scanning || !run.done(k))) {
    if (s[k].speed != 0) {
      const std::uint32_t b = NextStopped(s, k, count);
      run.OnMoving(k, b);
      k = b;
      continue;
    }
    const std::uint32_t b = NextMoving(s, k, count);
    run.OnStopped(k, b);
    if (scanning && k > p) {
      if (b - k >= stop_threshold) {
        scanning = cont.OnStop(static_cast<std::int64_t>(base + b - 1), b - k, b == count);
      } else if (b == count) {
        // A shorter stop still going on at the end runs to the end position.
        const std::int64_t start = static_cast<std::int64_t>(base + k);
        scanning = cont.OnStop(e.end_position, e.end_position - start + 1, true);
      }
    }
    k = b;
  }

  t->lRunTime = run.result();
  if (cont.found()) {
    t->lContRunTime = static_cast<std::int32_t>(cont.best() / 2);
    t->lContRunStart = static_cast<std::int32_t>(cont.best_start() / 2);
    t->lContRunStart_05sec = static_cast<std::int32_t>(cont.best_start() % 2);
  } else {
    t->lContRunTime = t->lRunTime / 2;
    t->lContRunStart = static_cast<std::int32_t>(first_moving / 2);
    t->lContRunStart_05sec = static_cast<std::int32_t>(first_moving % 2);
  }
}

void CrewNames(const ExpandState& x, const char* ini_file, std::string_view no_match_driver,
               std::string_view no_match_car, MVRA_EXPAND_INFO_CREW* c) {
  const BlockIndex* index = x.block_index.get();
  const std::uint32_t driver = index ? index->entry[0][kBlockDriverCode] : 0;
  const std::uint32_t car = index ? index->entry[0][kBlockCarCode] : 0;

  c->lDriverCode = static_cast<std::int32_t>(driver);
  CrewMasterRec crew{};
  if (MVRA_GetCrewMaster(ini_file, &crew, c->lDriverCode) == kOk) {
    CopyField(c->szDriverName, FieldText(crew.szCrewName));
  } else {
    NoMatchName(c->szDriverName, no_match_driver, c->lDriverCode);
  }
  CopyField(c->szDriverPostName, FieldText(crew.szCrewPostName));

  c->lShareCode = static_cast<std::int32_t>(LoadBe32(x.basic_info_copy + 64));
  CrewMasterRec share{};
  if (MVRA_GetCrewMaster(ini_file, &share, c->lShareCode) == kOk) {
    CopyField(c->szShareName, FieldText(share.szCrewName));
  }

  c->lCarCode = static_cast<std::int32_t>(car);
  CarMasterRec car_rec{};
  if (MVRA_GetCarMaster(ini_file, &car_rec, c->lCarCode) == kOk) {
    CopyField(c->szCarName, FieldText(car_rec.szCarName));
  } else {
    NoMatchName(c->szCarName, no_match_car, c->lCarCode);
  }
}

}  // namespace mvra
