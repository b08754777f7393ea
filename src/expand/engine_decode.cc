#include "expand/engine_decode.h"

#include <algorithm>

#include "base/time_value.h"
#include "expand/codec.h"

namespace mvra::codec_internal {

namespace {

constexpr std::uint32_t kMax = kSeriesSamples;

// True when one of the positions pos, pos + 1, ... pos + n - 1 (counted
// round 2^32, as the walk counts them) is a series index inside the window.
bool Reaches(std::uint32_t pos, std::uint32_t n, const Window& w) {
  const std::uint32_t a = w.ranged ? w.lo : 0u;
  const std::uint32_t b = w.ranged ? std::min(w.hi, kMax - 1) : kMax - 1;
  if (a > b) return false;
  return pos - a <= b - a || a - pos < n;
}

#ifdef MVRA_WIDE_RUNS
// From sample j of a run of n on, the stretch of samples at `speed` in
// whole groups of sixteen: each group's engine words take `e` (the group
// is read and written back whole). Returns the index after the stretch.
MVRA_TARGET_AVX512 inline std::uint32_t SameSpeed16(Sample* MVRA_RESTRICT s, std::uint32_t j,
                                             std::uint32_t n, std::uint32_t speed,
                                             std::uint32_t e) {
  constexpr __mmask32 kSpeedWords = 0x11111111u;   // of eight samples' 16-bit words
  constexpr __mmask32 kEngineWords = 0x22222222u;
  const __m512i speeds = _mm512_set1_epi64(static_cast<long long>(speed));
  const __m512i engine = _mm512_set1_epi64(static_cast<long long>(std::uint64_t{e} << 16));
  for (; n - j >= 16; j += 16) {
    const __m512i x = _mm512_loadu_si512(s + j);
    const __m512i y = _mm512_loadu_si512(s + j + 8);
    if ((_mm512_mask_cmpneq_epi16_mask(kSpeedWords, x, speeds) |
         _mm512_mask_cmpneq_epi16_mask(kSpeedWords, y, speeds)) != 0)
      break;
    _mm512_storeu_si512(s + j, _mm512_mask_blend_epi16(kEngineWords, x, engine));
    _mm512_storeu_si512(s + j + 8, _mm512_mask_blend_epi16(kEngineWords, y, engine));
  }
  return j;
}
#endif

// A run of n samples at one engine value, wholly inside the series and the
// window: the value is stored and each sample counted in the row of the
// value, in the column of its speed. A stretch of one speed is counted at
// once, four samples per test (sixteen at a time in `kSixteen`); four
// samples that hold more than one speed are counted one by one without a
// branch.
template <bool kSixteen>
[[gnu::always_inline]] inline void ConstantEngineRunIn(Sample* MVRA_RESTRICT s, std::uint32_t n,
                                                       std::uint32_t v, DistributionTable& table) {
  std::uint32_t* MVRA_RESTRICT row = table.cell[std::min(v / 10u, 799u)];
  const auto e = static_cast<std::uint16_t>(v);
  std::uint32_t uncounted = 0;  // samples under 1 km/h
  std::uint32_t i = 0;
  while (i < n) {
    // A stretch of one speed, four samples per test.
    const std::uint32_t speed = s[i].speed;
    auto differs = [&](std::uint32_t k) { return static_cast<std::uint32_t>(s[k].speed) ^ speed; };
    std::uint32_t j = i;
#ifdef MVRA_WIDE_RUNS
    // Sixteen at a time only where the next four already agree, so that
    // speeds changing at every sample pay for no more than the test of four.
    if (kSixteen && n - j >= 16 && (differs(j + 1) | differs(j + 2) | differs(j + 3)) == 0)
      j = SameSpeed16(s, j, n, speed, e);
#endif
    while (n - j >= 4 && (differs(j) | differs(j + 1) | differs(j + 2) | differs(j + 3)) == 0) {
      s[j].engine = e;
      s[j + 1].engine = e;
      s[j + 2].engine = e;
      s[j + 3].engine = e;
      j += 4;
    }
    if (j > i) {
      const std::uint32_t column = std::min(speed / 10u, 140u);
      if (column != 0) row[column - 1] += j - i;
      i = j;
      continue;
    }
    const std::uint32_t end = std::min(n, i + 4);
    for (; i < end; ++i) {
      s[i].engine = e;
      const std::uint32_t column = std::min(s[i].speed / 10u, 140u);
      ++*(column != 0 ? row + column - 1 : &uncounted);
    }
  }
}

void ConstantEngineRun(Sample* MVRA_RESTRICT s, std::uint32_t n, std::uint32_t v,
                       DistributionTable& table) {
  ConstantEngineRunIn<false>(s, n, v, table);
}

#ifdef MVRA_WIDE_RUNS
MVRA_TARGET_AVX512 void ConstantEngineRun16(Sample* MVRA_RESTRICT s, std::uint32_t n,
                                            std::uint32_t v, DistributionTable& table) {
  ConstantEngineRunIn<true>(s, n, v, table);
}
#endif

}  // namespace

void EngineDecoder::Begin(std::uint32_t base) {
  if (begun_) return;
  begun_ = true;
  base_ = base;
  w_ = Window{ranged_, range_start_ - base, range_end_ - base};
}

void EngineDecoder::Run(std::uint64_t frontier) {
  const std::uint8_t* p = eng_.data();
  const std::size_t size = eng_.size();
  while (off_ < size) {
    const std::uint8_t* r = p + off_;
    if (r[0] == 0xF0) {
      if (size - off_ < kBlockHeaderSize) break;
      pos_ = TimeValuePosition(LoadBe32(r + 4)) - base_;
      off_ += kBlockHeaderSize;
      if (off_ >= size) break;
      r = p + off_;
    }
    if (r[0] == 0xE0) {
      if (size - off_ < kTimeStampSize) break;
      pos_ = TimeValuePosition(LoadBe32(r + 4)) - base_;
      off_ += kTimeStampSize;
      if (off_ >= size) break;
      r = p + off_;
    }
    if (r[0] != 0x10 || size - off_ < kItemSize) break;
    const std::uint32_t stored = r[1];
    const std::uint32_t n = stored ? stored : 1u;
    // Resumed here, the item is read again: its header and stamp are
    // behind it.
    if (frontier != kAll && !Below(n, frontier)) {
      StoreBatch();
      return;
    }
    Item(stored, n, LoadBe16(r + 2));
    off_ += kItemSize;
#ifdef MVRA_VECTOR_RUNS
    if (!batch_.empty()) Gather(frontier);
#endif
  }
  off_ = size;
  StoreBatch();
}

void EngineDecoder::StoreBatch() {
#ifdef MVRA_VECTOR_RUNS
  if (!batch_.empty()) batch_.Store(series_, kMax - batch_.start(), table_);
#endif
}

#ifdef MVRA_VECTOR_RUNS
// The item just decoded was gathered into the batch, so the batch ends at
// the next position and that lies in the series and the window; every
// index from there up to the least of the frontier, the series' end and
// the window's end does too.
void EngineDecoder::Gather(std::uint64_t frontier) {
  std::uint64_t limit = std::min<std::uint64_t>(frontier, kMax);
  if (w_.ranged) limit = std::min<std::uint64_t>(limit, std::uint64_t{w_.hi} + 1);
  const std::size_t records = std::min<std::size_t>((eng_.size() - off_) / kItemSize, 1u << 24);
  const std::uint32_t items = batch_.Gather(eng_.data() + off_, static_cast<std::uint32_t>(records),
                                            static_cast<std::uint32_t>(limit), previous_,
                                            after_ramp_);
  off_ += std::size_t{items} * kItemSize;
  pos_ = batch_.next();
}
#endif

// True when the samples pos .. pos + n - 1 all lie below the frontier,
// or none of them is a series index.
bool EngineDecoder::Below(std::uint32_t n, std::uint64_t frontier) const {
  const std::uint64_t end = std::uint64_t{pos_} + n;
  return end <= frontier || (pos_ >= kMax && end <= (std::uint64_t{1} << 32));
}

void EngineDecoder::Item(std::uint32_t stored, std::uint32_t n, std::uint32_t v) {
  const bool inside = pos_ < kMax && n <= kMax - pos_ &&
                      (!w_.ranged || (w_.lo <= pos_ && pos_ + (n - 1) <= w_.hi));
#ifdef MVRA_VECTOR_RUNS
  // Short ramps that follow one another, and single samples among them,
  // are gathered and stored together (a longer run of one value counts
  // faster whole, a ramp between such runs on its own); anything else
  // first stores what was gathered, since it may write over the same
  // samples.
  const bool ramp = stored >= 2 && v != previous_ && n <= EngineBatch::kRun;
  const bool joins = batch_.empty() ? ramp && after_ramp_ : ramp || n == 1;
  after_ramp_ = ramp;
  if (inside && joins) {
    if (!batch_.Fits(pos_, n)) StoreBatch();
    batch_.Add(pos_, n, previous_, v, ramp);
    pos_ += n;
    previous_ = v;
    return;
  }
  StoreBatch();
#endif
  if (inside && (stored < 2 || v == previous_)) {
#ifdef MVRA_WIDE_RUNS
    if (batch_.lanes() >= 16)
      ConstantEngineRun16(series_ + pos_, n, v, table_);
    else
#endif
      ConstantEngineRun(series_ + pos_, n, v, table_);
    pos_ += n;
  } else if (inside) {
#ifdef MVRA_VECTOR_RUNS
    RampEngineRun(series_ + pos_, n, kMax - pos_, previous_, v, table_);
#else
    RampEngineRunPlain(series_ + pos_, n, previous_, v, table_);
#endif
    pos_ += n;
  } else if (!Reaches(pos_, n, w_)) {
    pos_ += n;  // no sample of the run is stored: step over it
  } else {
    Ramp ramp(previous_, v, n);
    for (std::uint32_t i = 1; i <= n; ++i, ++pos_) {
      const std::uint32_t e = (stored >= 2 && i < n) ? ramp.Next() : v;
      if (pos_ < kMax && w_.Holds(pos_)) {
        Sample& s = series_[pos_];
        s.engine = static_cast<std::uint16_t>(e);
        const std::uint32_t kmh = s.speed / 10u;
        if (kmh >= 1) counter_.Count(e, kmh);
      }
    }
  }
  previous_ = v;
}

}  // namespace mvra::codec_internal
