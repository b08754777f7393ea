#include "expand/distribution.h"

#include <algorithm>

#include "expand/vector_runs.h"

namespace mvra {

using namespace codec_internal;

namespace {

// The cell of a sample, counted or not: row * 140 + column - 1 for one
// that counts, and for one under 1 km/h (which adds 0) its row's first.
struct CellOf {
  std::uint32_t cell;
  std::uint32_t counted;  // 1 or 0
};
inline CellOf Cell(const Sample& s) {
  const std::uint32_t column = std::min(s.speed / 10u, 140u);
  const std::uint32_t counted = column != 0 ? 1u : 0u;
  return {std::min(s.engine / 10u, 799u) * 140u + column - counted, counted};
}

// Eight samples at a time: eight of one cell (the vehicle standing with
// the engine idling, or cruising) add at once, since counts of one cell
// one after the other would each wait for the last; others one by one
// without a branch on the speed.
void CountPlain(const Sample* MVRA_RESTRICT s, std::uint32_t n, std::uint32_t* MVRA_RESTRICT cells) {
  std::uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const std::uint32_t first = s[i].speed | std::uint32_t{s[i].engine} << 16;
    bool same = true;
    for (std::uint32_t k = 1; k < 8; ++k)
      same &= (s[i + k].speed | std::uint32_t{s[i + k].engine} << 16) == first;
    if (same) {
      const CellOf c = Cell(s[i]);
      cells[c.cell] += 8 * c.counted;
      continue;
    }
    for (std::uint32_t k = 0; k < 8; ++k) {
      const CellOf c = Cell(s[i + k]);
      cells[c.cell] += c.counted;
    }
  }
  for (; i < n; ++i) {
    const CellOf c = Cell(s[i]);
    cells[c.cell] += c.counted;
  }
}

#ifdef MVRA_VECTOR_RUNS

// The counts of a group of samples, taken one group late: the cell
// numbers go from the registers through memory (loads of them cost less
// than taking the lanes out one by one), and a load right after the store
// of a whole register waits for it, while one a group later finds it long
// done. Until a group is held it counts nothing.
//
// Whole groups whose lanes all count in one cell (the vehicle standing
// with the engine idling, or cruising) only add to a count held for that
// cell until a group in another cell starts a run of its own: counts of
// one cell one after the other would each wait for the one before in
// memory.
template <int kLanes>
struct LateCounts {
  static constexpr std::uint32_t kAll = (1u << kLanes) - 1u;
  alignas(64) std::uint32_t at[kLanes] = {};
  std::uint32_t counted = 0;  // a bit for each lane that counts one
  std::uint32_t run_cell = 0;
  std::uint32_t run = 0;      // counts held for run_cell

  // A group whose lanes all count in `cell`: true when it joins the run.
  bool Joins(std::uint32_t cell) {
    if (run == 0 || cell != run_cell) return false;
    run += kLanes;
    return true;
  }
  // Counts the group held.
  void Count(std::uint32_t* MVRA_RESTRICT cells) {
    asm("" : "+m"(at));
    if (counted == kAll) {
      for (int k = 0; k < kLanes; ++k) ++cells[at[k]];
    } else if (counted != 0) {
      for (int k = 0; k < kLanes; ++k) cells[at[k]] += (counted >> k) & 1u;
    }
    counted = 0;
  }
  // Counts the run held and starts one in `cell` with a whole group.
  void Start(std::uint32_t* MVRA_RESTRICT cells, std::uint32_t cell) {
    End(cells);
    run_cell = cell;
    run = kLanes;
  }
  void End(std::uint32_t* MVRA_RESTRICT cells) {
    cells[run_cell] += run;
    run = 0;
  }
};

// The cells of four samples from `p` on (SSE2): row * 140 + column - 1
// for a lane that counts, row * 140 for one that adds 0; `add` gets a bit
// for each lane that counts.
inline __m128i Cells4(const Sample* MVRA_RESTRICT p, std::uint32_t& add) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i tenth = _mm_set1_epi32(52429);  // floor(x / 10) = mulhi(x, 52429) >> 3
  const __m128i* q = reinterpret_cast<const __m128i*>(p);
  // The first 32-bit word of each sample: its speed and engine value.
  const __m128i words = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(_mm_loadu_si128(q)),
                                                        _mm_castsi128_ps(_mm_loadu_si128(q + 1)),
                                                        _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i speed = _mm_and_si128(words, _mm_set1_epi32(0xFFFF));
  const __m128i e = _mm_srli_epi32(words, 16);
  // The lanes hold values below 2^16 with zero upper halves, so the
  // 16-bit operations act on the values alone.
  const __m128i column = _mm_min_epi16(_mm_srli_epi16(_mm_mulhi_epu16(speed, tenth), 3),
                                       _mm_set1_epi32(140));
  const __m128i row =
      _mm_min_epi16(_mm_srli_epi16(_mm_mulhi_epu16(e, tenth), 3), _mm_set1_epi32(799));
  const __m128i counted = _mm_cmpgt_epi32(column, zero);
  add = static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(counted)));
  return _mm_add_epi32(
      _mm_madd_epi16(_mm_or_si128(row, _mm_slli_epi32(column, 16)), _mm_set1_epi32(140 | (1 << 16))),
      counted);
}

// Sixteen samples at a time in four groups of four (SSE2), counted as
// one group of sixteen: a stretch of sixteen in one cell is as rare while
// driving as it is common standing, so the test for it is seldom
// mispredicted, where one for four would be. The last samples one by one.
// Taken where the processor has AVX2 too: two groups of eight measured no
// faster, the counts themselves being the cost.
void Count4(const Sample* MVRA_RESTRICT s, std::uint32_t n, std::uint32_t* MVRA_RESTRICT cells) {
  LateCounts<16> counts;
  std::uint32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    _mm_prefetch(reinterpret_cast<const char*>(s + i) + 1024, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(s + i) + 1088, _MM_HINT_T0);
    std::uint32_t a0, a1, a2, a3;
    const __m128i c0 = Cells4(s + i, a0);
    const __m128i c1 = Cells4(s + i + 4, a1);
    const __m128i c2 = Cells4(s + i + 8, a2);
    const __m128i c3 = Cells4(s + i + 12, a3);
    const std::uint32_t add = a0 | a1 << 4 | a2 << 8 | a3 << 12;
    const auto first = static_cast<std::uint32_t>(_mm_cvtsi128_si32(c0));
    const __m128i f = _mm_shuffle_epi32(c0, 0);
    const __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(c0, f), _mm_cmpeq_epi32(c1, f)),
                                       _mm_and_si128(_mm_cmpeq_epi32(c2, f), _mm_cmpeq_epi32(c3, f)));
    if (add == 0xFFFFu && _mm_movemask_epi8(same) == 0xFFFF) {
      if (!counts.Joins(first)) counts.Start(cells, first);
      continue;
    }
    counts.Count(cells);
    __m128i* at = reinterpret_cast<__m128i*>(counts.at);
    _mm_store_si128(at, c0);
    _mm_store_si128(at + 1, c1);
    _mm_store_si128(at + 2, c2);
    _mm_store_si128(at + 3, c3);
    counts.counted = add;
  }
  counts.Count(cells);
  counts.End(cells);
  CountPlain(s + i, n - i, cells);
}

#endif  // MVRA_VECTOR_RUNS

#ifdef MVRA_WIDE_RUNS

// Sixteen samples at a time, the last part group through masks.
MVRA_TARGET_AVX512 void Count16(const Sample* MVRA_RESTRICT s, std::uint32_t n,
                                std::uint32_t* MVRA_RESTRICT cells) {
  const __m512i one = _mm512_set1_epi32(1);
  const __m512i low16 = _mm512_set1_epi32(0xFFFF);
  const __m512i tenth = _mm512_set1_epi32(52429);
  const __m512i last_column = _mm512_set1_epi32(140);
  const __m512i last_row = _mm512_set1_epi32(799);
  const __m512i row_width = _mm512_set1_epi32(140 | (1 << 16));
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  // The first 32-bit words of sixteen samples held in two registers.
  const __m512i first_words =
      _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  LateCounts<16> counts;
  for (std::uint32_t i = 0; i < n; i += 16) {
    const std::uint32_t left = n - i;
    _mm_prefetch(reinterpret_cast<const char*>(s + i) + 1024, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(s + i) + 1088, _MM_HINT_T0);
    const auto in = static_cast<__mmask16>(left >= 16 ? 0xFFFFu : (1u << left) - 1u);
    const __m512i x = left >= 16 ? _mm512_loadu_si512(s + i)
                                 : _mm512_maskz_loadu_epi64(static_cast<__mmask8>(in), s + i);
    const __m512i y = left >= 16
                          ? _mm512_loadu_si512(s + i + 8)
                          : _mm512_maskz_loadu_epi64(static_cast<__mmask8>(in >> 8), s + i + 8);
    const __m512i words = _mm512_permutex2var_epi32(x, first_words, y);
    const __m512i speed = _mm512_and_si512(words, low16);
    const __m512i e = _mm512_srli_epi32(words, 16);
    const __m512i column =
        _mm512_min_epi16(_mm512_srli_epi16(_mm512_mulhi_epu16(speed, tenth), 3), last_column);
    const __m512i row =
        _mm512_min_epi16(_mm512_srli_epi16(_mm512_mulhi_epu16(e, tenth), 3), last_row);
    const __mmask16 counted = _mm512_mask_test_epi32_mask(in, column, column);
    // row * 140 + column - 1 for a lane that counts; one under 1 km/h,
    // or past the stretch, adds 0 to a cell of its lane's own among the
    // table's first sixteen.
    const __m512i cell = _mm512_mask_sub_epi32(
        lane, counted,
        _mm512_madd_epi16(_mm512_or_si512(row, _mm512_slli_epi32(column, 16)), row_width), one);
    const auto first = static_cast<std::uint32_t>(_mm512_cvtsi512_si32(cell));
    if (counted == 0xFFFF &&
        _mm512_cmpneq_epi32_mask(cell, _mm512_set1_epi32(static_cast<int>(first))) == 0) {
      if (!counts.Joins(first)) counts.Start(cells, first);
      continue;
    }
    counts.Count(cells);
    _mm512_store_si512(counts.at, cell);
    counts.counted = counted;
  }
  counts.Count(cells);
  counts.End(cells);
}

#endif  // MVRA_WIDE_RUNS

}  // namespace

void CountUncounted(const Sample* series, UncountedStretches& pending, DistributionTable& table) {
  std::uint32_t* cells = &table.cell[0][0];
  for (std::uint32_t k = 0; k < std::min(pending.count, kUncountedStretches); ++k) {
    const std::uint32_t begin = pending.begin[k];
    const std::uint32_t end = std::min(pending.end[k], kSeriesSamples);
    if (begin >= end) continue;
    const Sample* s = series + begin;
    const std::uint32_t n = end - begin;
#ifdef MVRA_WIDE_RUNS
    if (RunLanes() >= 16) {
      Count16(s, n, cells);
      continue;
    }
#endif
#ifdef MVRA_VECTOR_RUNS
    Count4(s, n, cells);
#else
    CountPlain(s, n, cells);
#endif
  }
  pending.count = 0;
}

}  // namespace mvra
