// A decode clears only what the decodes before it left in the series:
// whatever came before, from a fresh work buffer on, the series (and the
// distribution counted from it) holds exactly what the same decode gives
// when it clears everything it does not write, zero past what it decoded
// at every index.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "expand/codec.h"
#include "expand/day24.h"
#include "exports/state.h"
#include "profile.h"
#include "recordings.h"
#include "streams.h"
#include "support/stream_builder.h"

namespace mvra {
namespace {

using test::ExpansionTest;

constexpr std::uint32_t kAll = 0x7FFFFFFF;

struct Recordings {
  sim::ByteVector fifteen_speed = sim::EncodeSpeedStream(sim::FifteenDays());
  sim::ByteVector fifteen_engine = sim::EncodeEngineStream(sim::FifteenDays());
  sim::DrivingStreams fleet = sim::EncodeDriving(sim::FleetDays());
  // Forty minutes late in the day (22:13): its first sample lies far
  // into the series.
  sim::Profile short_profile = sim::MakeProfile({.operations = 1, .drive_minutes = 40});
  sim::ByteVector short_speed = sim::EncodeSpeedStream(short_profile);
  sim::ByteVector short_engine = sim::EncodeEngineStream(short_profile);
  sim::ByteVector full_day = sim::EncodeDay24Stream(sim::OneFullDay());
  sim::ByteVector short_day = sim::EncodeDay24Stream(short_profile);
};

const Recordings& R() {
  static const Recordings* r = new Recordings;
  return *r;
}

struct Step {
  const char* what;
  std::function<Status()> run;
};

Status Expand(const sim::ByteVector& spd, const sim::ByteVector& eng, MVRA_RANGE_TIME range = {}) {
  const std::uint32_t option[2] = {0, 0};
  return fnDataExpand(State().expand, Bytes(spd), Bytes(eng), 0, kAll, range, option);
}

const Step kFifteen{"15 days", [] { return Expand(R().fifteen_speed, R().fifteen_engine); }};
const Step kFleet{"fleet days", [] { return Expand(R().fleet.speed, R().fleet.engine); }};
const Step kShort{"40 minutes", [] { return Expand(R().short_speed, R().short_engine); }};
// The engine stream places its values by its own headers: these run on
// for days past the speeds (the same day 0).
const Step kEngineBeyond{"40 minutes of speed with 15 days of engine",
                         [] { return Expand(R().short_speed, R().fifteen_engine); }};
// A ramp that ends on the stroke of midnight, where nothing follows it:
// its last group of samples may store past it into the next day.
const Step kRampToMidnight{"a ramp up to midnight", [] {
                             test::SpeedStream s;
                             s.Header(test::Tv(test::kDay + 86400 - 9)).Item(18, 500).End();
                             return Expand(s.bytes(), {});
                           }};
const Step kShortClipped{"40 minutes clipped to 10", [] {
                           const std::uint32_t start = 1700000000u + 600u;
                           return Expand(R().short_speed, R().short_engine,
                                         MVRA_RANGE_TIME{static_cast<std::int32_t>(start), 0,
                                                         static_cast<std::int32_t>(start + 600u), 0});
                         }};
const Step kFullDay{"24 hours of one day",
                    [] { return fn24HDataExpand(State().expand, Bytes(R().full_day), true); }};
const Step kShortDay{"24-hour data of 40 minutes",
                     [] { return fn24HDataExpand(State().expand, Bytes(R().short_day), true); }};
const Step kSummary{"block summaries of 15 days (scratch)", [] {
                      const Bytes spd(R().fifteen_speed);
                      Status st = fnSpdBlockIndex(State().expand, spd);
                      const BlockIndex& index = *State().expand.block_index;
                      for (std::uint32_t k = 0; st == kOk && k < index.count; ++k) {
                        const std::uint32_t* e = index.entry[k];
                        BlockSummary sum{};
                        st = fnSpdBlockSummary(State().expand, spd, e[kBlockOffset],
                                               e[kBlockOffset] + e[kBlockLength] - 1, &sum);
                      }
                      return st;
                    }};
const Step kNoBlock{"a speed stream without a block", [] {
                      const sim::ByteVector end(sim::kEndMark, sim::kEndMark + 4);
                      return Expand(end, {});
                    }};

class SeriesExtentTest : public ExpansionTest {
 protected:
  struct Result {
    Status status;
    std::vector<Sample> series;
    DistributionTable distribution;
  };

  static Result Take(Status st) {
    Result r{st, std::vector<Sample>(S(), S() + kSeriesSamples), {}};
    std::memcpy(&r.distribution, &State().expand.Distribution(), sizeof r.distribution);
    return r;
  }

  // `last` decoded over a series full of bytes not its own, every one of
  // them taken as in use: what the decode gives when it clears everything
  // it does not write.
  static Result OverEverything(const Step& last) {
    std::memset(S(), 0xA5, kWorkBufferSize);
    State().expand.in_use = SeriesExtent::Whole();
    return Take(last.run());
  }

  // `before` decoded in turn in a fresh work buffer, then `last`.
  static void Check(const std::vector<Step>& before, const Step& last) {
    const Result want = OverEverything(last);
    State().expand.Clear();
    ASSERT_TRUE(State().expand.AllocateWorkBuffer());
    std::string what = "a fresh work buffer, then ";
    for (const Step& s : before) {
      s.run();
      what += std::string(s.what) + ", then ";
    }
    what += last.what;
    const Result got = Take(last.run());
    EXPECT_EQ(got.status, want.status) << what;
    ExpectSeries(want.series, what);
    EXPECT_EQ(std::memcmp(&got.distribution, &want.distribution, sizeof want.distribution), 0)
        << what << ": the distribution differs";
  }
};

TEST_F(SeriesExtentTest, NothingOfAnEarlierDecodeShowsThrough) {
  const struct {
    std::vector<Step> before;
    Step last;
  } cases[] = {
      {{}, kFifteen},
      {{}, kFleet},
      {{}, kShort},
      {{}, kShortClipped},
      {{}, kEngineBeyond},
      {{}, kFullDay},
      {{}, kShortDay},
      {{}, kRampToMidnight},
      {{kRampToMidnight}, kShortDay},
      {{kFifteen}, kShort},
      {{kFleet}, kShort},
      {{kFleet}, kShortClipped},
      {{kShortClipped}, kShort},
      {{kShort}, kFifteen},
      {{kFifteen}, kFullDay},
      {{kFleet}, kShortDay},
      {{kFullDay}, kShort},
      {{kFullDay}, kShortDay},
      {{kShortDay}, kFleet},
      {{kEngineBeyond}, kShort},
      {{kEngineBeyond}, kShortDay},
      {{kSummary}, kShort},
      {{kSummary}, kShortDay},
      {{kFifteen}, kNoBlock},
      {{kFullDay, kFleet, kShortDay}, kShortClipped},
  };
  for (const auto& c : cases) Check(c.before, c.last);
}

}  // namespace
}  // namespace mvra
