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
// The first n samples of `s` rounded down to a multiple of eight, read
// and written back with their engine words at v; returns that count.
MVRA_TARGET_AVX512 inline std::uint32_t SetEngineWords8(Sample* MVRA_RESTRICT s, std::uint32_t n,
                                                        std::uint32_t v) {
  constexpr __mmask32 kEngineWords = 0x22222222u;  // of eight samples' 16-bit words
  const __m512i engine = _mm512_set1_epi64(static_cast<long long>(std::uint64_t{v} << 16));
  std::uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m512i x = _mm512_loadu_si512(s + i);
    _mm512_storeu_si512(s + i, _mm512_mask_blend_epi16(kEngineWords, x, engine));
  }
  return i;
}
#endif

// A run of n samples at one engine value, wholly inside the series and
// the window: the samples are read and written back with their engine
// words set, two at a time (eight in `kWide`), the last ones one by one.
template <bool kWide>
[[gnu::always_inline]] inline void ConstantEngineRunIn(Sample* MVRA_RESTRICT s, std::uint32_t n,
                                                       std::uint32_t v) {
  std::uint32_t i = 0;
#ifdef MVRA_WIDE_RUNS
  if (kWide) i = SetEngineWords8(s, n, v);
#endif
#ifdef MVRA_VECTOR_RUNS
  const __m128i engine_words = _mm_set1_epi64x(static_cast<long long>(kEngineWord));
  const __m128i engine = _mm_set1_epi64x(static_cast<long long>(std::uint64_t{v} << 16));
  for (; i + 2 <= n; i += 2) {
    __m128i* p = reinterpret_cast<__m128i*>(s + i);
    _mm_storeu_si128(p, _mm_or_si128(_mm_andnot_si128(engine_words, _mm_loadu_si128(p)), engine));
  }
#endif
  for (; i < n; ++i) s[i].engine = static_cast<std::uint16_t>(v);
}

void ConstantEngineRun(Sample* MVRA_RESTRICT s, std::uint32_t n, std::uint32_t v) {
  ConstantEngineRunIn<false>(s, n, v);
}

#ifdef MVRA_WIDE_RUNS
MVRA_TARGET_AVX512 void ConstantEngineRun16(Sample* MVRA_RESTRICT s, std::uint32_t n,
                                            std::uint32_t v) {
  ConstantEngineRunIn<true>(s, n, v);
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
  if (batch_.empty()) return;
  counts_.Note(batch_.start(), batch_.next() - batch_.start());
  batch_.Store(series_, kMax - batch_.start());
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
    counts_.Note(pos_, n);
#ifdef MVRA_WIDE_RUNS
    if (batch_.lanes() >= 16)
      ConstantEngineRun16(series_ + pos_, n, v);
    else
#endif
      ConstantEngineRun(series_ + pos_, n, v);
    pos_ += n;
  } else if (inside) {
    counts_.Note(pos_, n);
#ifdef MVRA_VECTOR_RUNS
    RampEngineRun(series_ + pos_, n, kMax - pos_, previous_, v);
#else
    RampEngineRunPlain(series_ + pos_, n, previous_, v);
#endif
    pos_ += n;
  } else if (!Reaches(pos_, n, w_)) {
    pos_ += n;  // no sample of the run is stored: step over it
  } else {
    Ramp ramp(previous_, v, n);
    for (std::uint32_t i = 1; i <= n; ++i, ++pos_) {
      const std::uint32_t e = (stored >= 2 && i < n) ? ramp.Next() : v;
      if (pos_ < kMax && w_.Holds(pos_)) {
        counts_.Note(pos_, 1);
        series_[pos_].engine = static_cast<std::uint16_t>(e);
      }
    }
  }
  previous_ = v;
}

}  // namespace mvra::codec_internal
