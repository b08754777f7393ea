/*
 * Replays each operation's samples through the recorder's distance rule to work out the series and
 * summaries a decode should give. Build serves both public entry points: it expands an operation,
 * caps speeds for the 24-hour stream, finds the marks, summarizes, then appends the samples to one
 * series. One DistanceRule runs on across the operations, while Summarize starts a fresh one for
 * its own block. Operations must come in time order, because a sample's index stands for its
 * position.
 */
#include "expected.h"

#include <algorithm>

namespace sim {
namespace {

// The distance rule of the speed stream: integrates with a carried
// remainder, holds below the next multiple of 100, lifted by marks.
struct DistanceRule {
  std::uint32_t running = 0;
  std::uint32_t remainder = 0;
  bool hold = true;  // false for the 24-hour stream

  void Add(std::uint16_t speed) {
    // At speed 500 the quotient is 694: the first sample adds nothing and carries 694, the second
    // reaches 1388, adds 1 unit and carries 388.
    const std::uint32_t t = static_cast<std::uint32_t>(speed) * 100 / 72 + remainder;
    std::uint32_t inc = t / 1000;
    remainder = t % 1000;
    // From 98 an increment of 3 is cut to 1, giving 99; the cut units are dropped but the
    // remainder stays.
    if (hold && running % 100 + inc >= 100) inc = 99 - running % 100;
    running += inc;
  }
  void Mark() {
    // 99 becomes 100, and a distance already at 100 goes on to 200.
    running = (running / 100 + 1) * 100;
    remainder = 0;
  }
};

ExpectedOperation Summarize(const Operation& op, const std::vector<RecordedSample>& samples,
                            const std::vector<bool>& marks, bool hold) {
  ExpectedOperation e;
  e.start_position = op.StartPosition();
  e.end_position = samples.empty() ? e.start_position : samples.back().position + 1;
  e.start_seconds = op.start_seconds;
  e.end_seconds = e.end_position / 2;
  e.driver_code = op.driver_code;
  e.car_code = op.car_code;
  e.serial = op.serial;
  e.tag = op.tag;
  DistanceRule own;
  own.hold = hold;
  for (std::size_t j = 0; j < samples.size(); ++j) {
    own.Add(samples[j].speed);
    if (marks[j]) {
      own.Mark();
      ++e.marks;
    }
    e.max_speed = std::max<std::uint32_t>(e.max_speed, samples[j].speed);
  }
  e.end_distance = op.start_odometer + own.running;
  return e;
}

Expected Build(const Profile& profile, bool day24) {
  Expected x;
  if (profile.operations.empty()) return x;
  DistanceRule rule;
  rule.hold = !day24;
  bool first = true;
  for (const Operation& op : profile.operations) {
    std::vector<RecordedSample> samples = RecordSamples(op);
    if (day24) {
      // Capped before Summarize and the running sum, so that both work from the same speeds.
      for (RecordedSample& s : samples) s.speed = std::min(s.speed, kMaxDay24Speed);
    }
    const std::vector<bool> marks =
        day24 ? std::vector<bool>(samples.size(), false) : RecorderMarks(samples);
    x.operations.push_back(Summarize(op, samples, marks, !day24));
    for (std::size_t j = 0; j < samples.size(); ++j) {
      const RecordedSample& s = samples[j];
      if (first) {
        x.first_position = s.position;
        first = false;
      }
      // Gap samples: speed 0, engine 0, the distance held.
      while (x.EndPosition() < s.position) {
        // With 5 samples from position 100, a sample at 108 first gets three fillers, for 105 to
        // 107.
        x.samples.push_back(ExpectedSample{0, 0, rule.running, false});
      }
      rule.Add(s.speed);
      if (marks[j]) rule.Mark();
      x.samples.push_back(
          ExpectedSample{s.speed, static_cast<std::uint16_t>(day24 ? 0 : s.rpm), rule.running,
                         static_cast<bool>(marks[j])});
    }
  }
  return x;
}

}  // namespace

const ExpectedSample* Expected::At(std::uint32_t position) const {
  // The first test keeps the unsigned subtraction from wrapping.
  if (position < first_position || position - first_position >= samples.size()) return nullptr;
  return &samples[position - first_position];
}

Expected ExpectSpeed(const Profile& profile) { return Build(profile, false); }

Expected ExpectDay24(const Profile& profile) { return Build(profile, true); }

}  // namespace sim
