// The engine stream decoder run in steps: each step stores nothing at or
// past its frontier, and any sequence of steps gives what one run to the
// end gives (series, distribution and the last value).
#include "expand/engine_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "exports/state.h"
#include "profile.h"
#include "random.h"
#include "streams.h"
#include "support/stream_builder.h"

namespace mvra {
namespace {

using codec_internal::EngineDecoder;
using test::EngineStream;
using test::ExpansionTest;
using test::Tv;

constexpr std::uint32_t kMax = kSeriesSamples;
constexpr std::uint32_t kBaseSeconds = 19000u * 86400u;
constexpr std::uint32_t kBase = kBaseSeconds * 2u;

struct Outcome {
  std::vector<std::uint16_t> engine;
  std::vector<std::uint32_t> table;
  std::uint16_t last = 0;
};

class EngineDecodeTest : public ExpansionTest {
 protected:
  // Speeds of every column: long stretches of one speed, ramps through
  // many columns, stops, and speeds past the last column.
  static void LaySpeeds() {
    for (std::uint32_t i = 0; i < kMax; ++i) {
      const std::uint32_t phase = (i / 5000) % 4;
      std::uint16_t v = 0;
      if (phase == 1) v = static_cast<std::uint16_t>((i / 700) % 2 ? 655 : 1420);
      if (phase == 2) v = static_cast<std::uint16_t>((i * 13) % 1700);
      if (phase == 3) v = static_cast<std::uint16_t>(5 + (i % 9));
      S()[i] = Sample{v, 0, i};
    }
    State().expand.ClearDistribution();
  }

  static Outcome Take(std::uint16_t last) {
    Outcome o;
    o.engine.resize(kMax);
    for (std::uint32_t i = 0; i < kMax; ++i) o.engine[i] = S()[i].engine;
    const auto* cells = &State().expand.Distribution().cell[0][0];
    o.table.assign(cells, cells + kDistRows * kDistColumns);
    o.last = last;
    return o;
  }

  // Decodes `eng` whole, then again in steps at the given frontiers,
  // checking after each step that nothing was stored at or past it.
  static void Check(const std::string& what, const std::vector<std::uint8_t>& eng, bool ranged,
                    std::uint32_t range_start, std::uint32_t range_end,
                    const std::vector<std::uint64_t>& frontiers) {
    const Bytes bytes(eng.data(), eng.size());
    LaySpeeds();
    Outcome whole;
    {
      PendingCounts counts(S(), State().expand.uncounted, State().expand.distribution_counted);
      EngineDecoder d(S(), bytes, ranged, range_start, range_end, counts);
      d.Begin(kBase);
      const std::uint16_t last = d.Finish();
      whole = Take(last);
    }
    std::uint64_t stored = 0;
    for (std::uint32_t i = 0; i < kMax; ++i) stored += whole.engine[i] != 0;
    EXPECT_GT(stored, 0u) << what << ": the stream stores something";

    LaySpeeds();
    Outcome stepped;
    {
      PendingCounts counts(S(), State().expand.uncounted, State().expand.distribution_counted);
      EngineDecoder d(S(), bytes, ranged, range_start, range_end, counts);
      d.Begin(kBase);
      std::uint64_t reached = 0;  // the highest frontier so far
      for (const std::uint64_t f : frontiers) {
        d.Run(f);
        reached = std::max(reached, f);
        // What lies just past the frontier is where a step would overrun.
        const auto from = static_cast<std::uint32_t>(std::min<std::uint64_t>(reached, kMax));
        for (std::uint32_t i = from; i < std::min(kMax, from + 4096); ++i) {
          ASSERT_EQ(S()[i].engine, 0) << what << ": stored at " << i << " past frontier " << f;
        }
      }
      const std::uint16_t last = d.Finish();
      stepped = Take(last);
    }
    EXPECT_EQ(stepped.last, whole.last) << what;
    EXPECT_TRUE(stepped.engine == whole.engine) << what << ": engine values";
    EXPECT_TRUE(stepped.table == whole.table) << what << ": distribution";
  }
};

TEST_F(EngineDecodeTest, SteppedDecodeOfARecordingMatchesOneRun) {
  sim::ProfileShape shape;
  shape.operations = 6;
  shape.start_seconds = kBaseSeconds + 3600;
  shape.drive_minutes = 600;
  const sim::ByteVector eng = sim::EncodeEngineStream(sim::MakeProfile(shape));
  std::vector<std::uint64_t> steps, fine;
  for (std::uint64_t f = 0; f < kMax; f += 16384 + f % 977) steps.push_back(f);
  for (std::uint64_t f = 0; f < kMax; f += 1 + f % 97) fine.push_back(f);
  Check("steps of about 16,384", eng, false, 0, 0, steps);
  Check("a few large steps, some going back", eng, false, 0, 0, {300000, 100000, 900000, 2000000});
  Check("steps of a few samples", eng, false, 0, 0, fine);
  Check("within a range", eng, true, kBase + 150000, kBase + 700000, steps);
}

// Positions before the base, an item across the series' end, one that
// wraps round to index 0, stamps going back and runs of every kind.
TEST_F(EngineDecodeTest, SteppedDecodeAtTheSeriesEdgesMatchesOneRun) {
  EngineStream s;
  s.Header(Tv(kBaseSeconds - 100)).Item(250, 2000).Item(0, 2100);  // wraps round to index 0
  s.Stamp(Tv(kBaseSeconds + 10)).Item(200, 1500).Item(200, 1500).Item(7, 65535);
  s.Stamp(Tv(kBaseSeconds + 5, true)).Item(1, 800);  // back over what was stored
  s.Stamp(Tv(kBaseSeconds + 7199 * 180)).Item(255, 3000).Item(255, 3100);  // past the end
  s.Header(Tv(kBaseSeconds + 20000)).Item(3, 900).Item(255, 900).Item(2, 7990);
  s.Stamp(Tv(0x7FFFFFFFu, true)).Item(200, 4000);  // far past the series: stores nothing
  s.Stamp(Tv(kBaseSeconds + 30000)).Item(255, 4100).Item(0, 4200);
  const std::vector<std::uint8_t> bytes = s.bytes();

  std::vector<std::uint64_t> steps;
  sim::Random rnd(3);
  for (std::uint64_t f = 0; f < kMax + 500; f += 1 + rnd.Below(f < 200000 ? 40 : 60000)) {
    steps.push_back(f);
  }
  Check("random steps", bytes, false, 0, 0, steps);
  Check("random steps within a range", bytes, true, kBase + 30, kBase + 50000, steps);
}

#ifdef MVRA_VECTOR_RUNS
// The rounded-up 16.16 step of a ramp truncates to the exact quotient at
// every sample, going up from the top value and down to 0 (where a wrong
// rounding would show first), for every run length and spans at both
// ends of the range and in between.
TEST(RampStep16Test, EverySampleOfARampTruncatesToTheQuotient) {
  sim::Random rnd(11);
  for (std::uint32_t n = 1; n < 256; ++n) {
    std::vector<std::uint32_t> spans = {0, 1, n - 1, n, n + 1, 65535, 65534, 65535 - n};
    for (int k = 0; k < 8; ++k) spans.push_back(rnd.Below(65536));
    for (const std::uint32_t span : spans) {
      const std::uint32_t step = codec_internal::RampStep16(span, n);
      const std::uint32_t top = 65535 - span;
      for (std::uint32_t j = 1; j <= n; ++j) {
        const std::uint32_t want = j * span / n;
        ASSERT_EQ(((top << 16) + j * step) >> 16, top + want) << "n " << n << " span " << span;
        ASSERT_EQ(((span << 16) + 0xFFFFu - j * step) >> 16, span - want)
            << "n " << n << " span " << span << " down";
      }
    }
  }
}
#endif

}  // namespace
}  // namespace mvra
