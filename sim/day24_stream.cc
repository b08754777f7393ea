// The 24-hour stream: groups of marker, time, driver, car and value
// records, each followed by one 2-byte speed sample per half-second.
#include <algorithm>
#include <cstdint>

#include "base/time_value.h"
#include "streams.h"

namespace sim {
namespace {

// A 4-byte number as 4 marker/data pairs: m b3 m+1 b2 m+2 b1 m+3 b0.
void AppendInterleaved(ByteVector& out, std::uint8_t marker, std::uint32_t v) {
  // High byte first: marker 0x60 with 0x01020304 gives 60 01 61 02 62 03 63 04.
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<std::uint8_t>(marker + i));
    out.push_back(static_cast<std::uint8_t>(v >> (24 - 8 * i)));
  }
}

std::uint32_t TimeValueOf(std::uint32_t position) {
  return mvra::TimeValueOfPosition(position);
}

// Keeps references to the options and the stream, so both must outlive it. The marker runs on
// across operations.
class Day24Writer {
 public:
  Day24Writer(const Day24Options& options, Day24Stream& stream)
      : options_(options), stream_(stream), marker_(options.first_marker) {}

  void OpenGroup(const Operation& op, std::uint32_t position) {
    ByteVector& out = stream_.bytes;
    if (!stream_.groups.empty() && options_.fill_bytes != 0) {
      // Fill from an FF FF pair in 4-byte steps up to the next marker.
      const std::uint32_t n = (options_.fill_bytes + 3) & ~3u;
      // The fill goes in before the group's offset is taken, so the offset points at the marker
      // record. A fill_bytes of 5 is rounded up to 8.
      out.insert(out.end(), n, 0xFF);
    }
    stream_.groups.push_back(Day24Group{static_cast<std::uint32_t>(out.size()), marker_,
                                        TimeValueOf(position), op.driver_code, op.car_code,
                                        op.start_odometer});
    out.push_back(0x50);
    out.push_back(static_cast<std::uint8_t>(marker_ >> 8));
    out.push_back(0x51);
    out.push_back(static_cast<std::uint8_t>(marker_));
    ++marker_;
    // Adds 16 bytes between marker and time, making the group's head 52 bytes instead of 36.
    if (options_.extra_block) {
      for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(0xA0 + i));
        out.push_back(0x00);
      }
      out.insert(out.end(), 8, 0x00);
    }
    AppendInterleaved(out, 0x60, TimeValueOf(position));
    AppendInterleaved(out, 0x70, op.driver_code);
    AppendInterleaved(out, 0x80, op.car_code);
    AppendInterleaved(out, 0x90, op.start_odometer);
    day_ = position / kHalfSecondsPerDay;
  }

  // `open` starts false for each operation, so its first sample opens a group whatever the day; an
  // operation without samples writes nothing.
  void Write(const Operation& op) {
    bool open = false;
    for (const RecordedSample& s : RecordSamples(op)) {
      const bool new_day = options_.split_at_midnight && s.position / kHalfSecondsPerDay != day_;
      if (!open || new_day) {
        OpenGroup(op, s.position);
        // After a gap a new time record is enough. A group just opened already carries the time,
        // hence the else.
        open = true;
      } else if (s.resumes) {
        AppendInterleaved(stream_.bytes, 0x60, TimeValueOf(s.position));
      }
      const std::uint16_t speed = std::min(s.speed, kMaxDay24Speed);
      // The speed's high bits share this byte with the nibble, so a speed above 0x0FFF would spill
      // into it. Nibble 0xA and speed 0x123 give A1 23.
      stream_.bytes.push_back(
          static_cast<std::uint8_t>(((options_.sample_nibble & 0x0F) << 4) | (speed >> 8)));
      stream_.bytes.push_back(static_cast<std::uint8_t>(speed));
    }
  }

 private:
  const Day24Options& options_;
  Day24Stream& stream_;
  std::uint16_t marker_;
  std::uint32_t day_ = 0;
};

}  // namespace

// One writer serves all operations, which keeps the markers counting. The end mark is written
// once, even for a profile without operations.
Day24Stream EncodeDay24(const Profile& profile, const Day24Options& options) {
  Day24Stream stream;
  Day24Writer writer(options, stream);
  for (const Operation& op : profile.operations) writer.Write(op);
  stream.bytes.insert(stream.bytes.end(), std::begin(kEndMark), std::end(kEndMark));
  return stream;
}

}  // namespace sim
