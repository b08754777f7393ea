// The speed x engine distribution, counted from the series when it is
// first read rather than while the engine stream is decoded.
//
// A sample's count depends only on its speed and engine value, and the
// engine decode stores a value only where the speed blocks write no more
// speeds. So a decode merely notes the stretches of samples it stores
// engine values into, and the counts are taken from the series later
// with the values the samples hold then, which are the ones stored. Only
// two things make a noted sample change again: the engine stream
// stepping back over samples it already stored (overlapping blocks),
// which must count each store, and a full list of stretches; either way
// the stretches noted so far are counted first. A decode whose table no
// one reads (an import's, or one that only answers the other questions)
// then costs no counting at all.
#ifndef MVRA_EXPAND_DISTRIBUTION_H_
#define MVRA_EXPAND_DISTRIBUTION_H_

#include <cstdint>

#include "expand/series.h"

namespace mvra {

// Counts every sample of the stretches noted in `pending`, each in the
// cell of its engine value and its speed (a sample under 1 km/h in
// none), and forgets them.
void CountUncounted(const Sample* series, UncountedStretches& pending, DistributionTable& table);

// The noting of one decode's engine stores.
class PendingCounts {
 public:
  PendingCounts(const Sample* series, UncountedStretches& pending, DistributionTable& table)
      : series_(series), pending_(pending), table_(table) {}

  // The engine values of series samples [at, at + n) are about to be
  // stored (n >= 1).
  void Note(std::uint32_t at, std::uint32_t n) {
    UncountedStretches& p = pending_;
    if (p.count != 0) {
      const std::uint32_t last = p.count - 1;
      if (at == p.end[last]) {
        p.end[last] += n;
        return;
      }
      noted_.Add(p.begin[last], p.end[last]);
      // Samples noted before may be among these: they count with the
      // values they hold before this store writes over them.
      if (at < p.end[last] || p.count == kUncountedStretches) Count();
    }
    p.begin[p.count] = at;
    p.end[p.count] = at + n;
    ++p.count;
  }

  // Every sample noted so far lies in it.
  SeriesExtent Noted() const {
    SeriesExtent e = noted_;
    if (pending_.count != 0) e.Add(pending_.begin[pending_.count - 1], pending_.end[pending_.count - 1]);
    return e;
  }

 private:
  void Count() { CountUncounted(series_, pending_, table_); }

  const Sample* series_;
  UncountedStretches& pending_;
  DistributionTable& table_;
  SeriesExtent noted_;  // the stretches noted before the last one
};

}  // namespace mvra

#endif  // MVRA_EXPAND_DISTRIBUTION_H_
