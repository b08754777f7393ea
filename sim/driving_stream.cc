// Streams of a vehicle that drives: short speed items to ever new speeds.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/bytes.h"
#include "random.h"
#include "streams.h"

namespace sim {
namespace {

constexpr std::uint32_t kPerKilometre = 720 * 100;  // speed sum of 100 distance units

// A value stepped from `from` by up to `step` either way within [lo, hi],
// never `from` itself.
std::uint32_t NewValue(Random& rnd, std::uint32_t from, std::uint32_t step, std::uint32_t lo,
                       std::uint32_t hi) {
  for (;;) {
    const std::int64_t v = std::int64_t{from} - step + rnd.Below(2 * step + 1);
    const auto c = static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, lo, hi));
    if (c != from) return c;
  }
}

// One trip of `samples` half-seconds: its speed items, and which samples
// stand still (the engine idles there).
void SpeedItems(Random& rnd, const DrivingShape& shape, std::uint32_t samples, ByteVector& out,
                std::vector<bool>& standing) {
  standing.assign(samples, false);
  std::uint32_t prev = 0;    // every block's first item starts from 0
  std::uint64_t integral = 0;
  std::uint32_t at = 0;
  while (at < samples) {
    std::uint32_t left = samples - at;
    if (rnd.Below(1000) < shape.stand_per_mille) {
      // Brake to a stand in one item, then stand in runs of 255.
      std::uint32_t n = std::min(left, 1 + rnd.Below(shape.max_speed_run));
      AppendItem(out, 0x00, n, 0);
      prev = 0;
      at += n;
      std::uint32_t stand = std::min(samples - at, 120 * (1 + rnd.Below(shape.max_stand_minutes)));
      for (std::uint32_t k = at; k < at + stand; ++k) standing[k] = true;
      at += stand;
      for (; stand > 0; stand -= n) {
        n = std::min(stand, 255u);
        AppendItem(out, 0x00, n, 0);
      }
      continue;
    }
    const std::uint32_t n = std::min(left, 1 + rnd.Below(shape.max_speed_run));
    const std::uint32_t v = NewValue(rnd, prev, 80, 0, 1300);
    // The recorder's integral over the run's samples, as it interpolates.
    const std::uint64_t before = integral / kPerKilometre;
    const std::int64_t d = std::int64_t{v} - prev;
    for (std::uint32_t k = 1; k <= n; ++k) integral += n >= 2 ? prev + d * k / n : v;
    const bool mark = integral / kPerKilometre != before;
    AppendItem(out, 0x00, n, static_cast<std::uint16_t>(v | (mark ? 0x8000u : 0u)));
    prev = v;
    at += n;
  }
}

// The engine items over the same samples; runs of one idle value where the
// vehicle stands. `prev` runs on across blocks.
void EngineItems(Random& rnd, const DrivingShape& shape, const std::vector<bool>& standing,
                 std::uint32_t& prev, ByteVector& out) {
  const auto samples = static_cast<std::uint32_t>(standing.size());
  std::uint32_t at = 0;
  while (at < samples) {
    std::uint32_t n = std::min(samples - at, 1 + rnd.Below(shape.max_engine_run));
    std::uint32_t v = NewValue(rnd, prev, 150, 600, 4000);
    if (standing[at]) {
      n = 0;
      while (at + n < samples && standing[at + n] && n < 255) ++n;
      v = 700;
    }
    AppendItem(out, 0x10, n, static_cast<std::uint16_t>(v));
    prev = v;
    at += n;
  }
}

void Header(ByteVector& out, std::uint32_t seconds, std::uint32_t serial) {
  const std::size_t at = out.size();
  out.resize(at + 32, 0);
  std::uint8_t* h = &out[at];
  h[0] = 0xF0;
  mvra::StoreBe16(h + 2, static_cast<std::uint16_t>(serial));
  mvra::StoreBe32(h + 4, seconds);
  mvra::StoreBe32(h + 8, 10000000 + serial % 3);  // driver
  mvra::StoreBe32(h + 12, 2000 + serial % 2);     // car
  mvra::StoreBe32(h + 16, serial);
  mvra::StoreBe32(h + 20, 100000 + serial * 1000);
}

}  // namespace

DrivingStreams EncodeDriving(const DrivingShape& shape) {
  Random rnd(shape.seed);
  DrivingStreams out;
  const std::uint32_t trips = std::max(shape.trips_per_day, 1u);
  const std::uint32_t slot = 86400 / trips;  // seconds of a day per trip
  std::uint32_t rpm = 0;
  std::uint32_t serial = 0;
  std::vector<bool> standing;
  for (std::uint32_t day = 0; day < shape.days; ++day) {
    for (std::uint32_t t = 0; t < trips; ++t) {
      const std::uint32_t start =
          (shape.first_day + day) * 86400u + t * slot + 30 + rnd.Below(60);
      // At most to a minute before the end of its slot.
      const std::uint32_t room = slot - (start % slot) - 60;
      const std::uint32_t seconds = std::min(room, shape.trip_minutes * 60 - rnd.Below(60));
      ++serial;
      Header(out.speed, start, serial);
      Header(out.engine, start, serial);
      SpeedItems(rnd, shape, seconds * 2, out.speed, standing);
      EngineItems(rnd, shape, standing, rpm, out.engine);
      if (out.first_seconds == 0) out.first_seconds = start;
      out.last_seconds = start + seconds;
    }
  }
  out.speed.insert(out.speed.end(), std::begin(kEndMark), std::end(kEndMark));
  out.engine.insert(out.engine.end(), std::begin(kEndMark), std::end(kEndMark));
  return out;
}

}  // namespace sim
