// The simulated recorder's stream writers. Each turns a driving profile
// (profile.h) into the bytes a recorder writes to its card files; all
// multi-byte fields big-endian.
//
// Speed stream (DIGI_SPDDAT), one block per operation:
//   block header, 32 bytes: F0 00, tag (2), start time value (4), driver (4),
//     car (4), serial (4), odometer at the start (4), 8 zero bytes;
//   speed items, 4 bytes: 0x00, run length 1..255, value word (bit 15 the
//     distance mark, bits 0-14 the speed at the end of the run; the samples
//     of the run lie on the line from the previous item's speed);
//   time stamps, 16 bytes: E0 00 00 00, time value (4), 8 zero bytes, where
//     the recorder resumes after an ignition-off gap;
//   after the last block FF FF FF FF.
// Engine stream (DIGI_ENGDAT): the same headers and stamps, items 10 n hh ll
// (run length, revolutions), the line continuing from the previous item even
// across blocks; FF FF FF FF at the end.
// 24-hour stream (DIGI_24H001): groups of 50 hh 51 ll (marker), optionally
// A0 x A1 x A2 x A3 x + 8 bytes (extra block), 60..63 (time value), 70..73
// (driver), 80..83 (car), 90..93 (value), then 2-byte samples (high nibble
// 0-4, 12-bit speed), time records inside the data after a gap, optional
// FF fill before the next marker; FF FF FF FF at the end.
//
// The writers encode what the profile says and never consult a decoder.
// Run lengths are chosen so that the interpolated samples equal the
// profile's samples exactly; a run also ends at every distance mark.
#ifndef MVRA_SIM_STREAMS_H_
#define MVRA_SIM_STREAMS_H_

#include <cstdint>
#include <vector>

#include "profile.h"

namespace sim {

using ByteVector = std::vector<std::uint8_t>;

ByteVector EncodeSpeedStream(const Profile& profile);
ByteVector EncodeEngineStream(const Profile& profile);

// The block header of an operation, as written in both streams.
void AppendBlockHeader(ByteVector& out, const Operation& op);
void AppendTimeStamp(ByteVector& out, std::uint32_t position);
// A 4-byte stream item: its first byte, a count of `n` samples and a
// big-endian value.
void AppendItem(ByteVector& out, std::uint8_t first, std::uint32_t n, std::uint16_t value);
inline constexpr std::uint8_t kEndMark[4] = {0xFF, 0xFF, 0xFF, 0xFF};

struct Day24Options {
  bool extra_block = false;        // write an extra block in every group
  std::uint32_t fill_bytes = 0;    // FF fill after each group, rounded up to 4 (0: none)
  bool split_at_midnight = true;   // open a new group when a sample's day changes
  std::uint16_t first_marker = 1;  // marker numbers count up from here
  std::uint8_t sample_nibble = 0;  // high nibble of every speed sample, 0-4
};

struct Day24Group {
  std::uint32_t offset;      // of its start marker in the stream
  std::uint16_t marker;      // marker number
  std::uint32_t time_value;  // of its time record
  std::uint32_t driver_code;
  std::uint32_t car_code;
  std::uint32_t value;       // the value record: the operation's odometer
};

struct Day24Stream {
  ByteVector bytes;
  std::vector<Day24Group> groups;
};

// One group per operation (and per day it runs into, when splitting at
// midnight). Speeds above 4095 are written as 4095, the largest 12-bit value.
Day24Stream EncodeDay24(const Profile& profile, const Day24Options& options = {});
inline ByteVector EncodeDay24Stream(const Profile& profile, const Day24Options& options = {}) {
  return EncodeDay24(profile, options).bytes;
}
inline constexpr std::uint16_t kMaxDay24Speed = 0x0FFF;

// Speed and engine streams of a vehicle that drives: every speed item runs
// 1 to `max_speed_run` samples to a new speed, a distance mark ends the
// item in which the recorder's integral passes each kilometre, and the
// engine items run 1 to `max_engine_run` samples to a new value. Each day
// from the first holds one block per trip; between trips the recorder is
// off (the next trip starts with its own header).
struct DrivingShape {
  std::uint32_t first_day = 19675;     // days since 1970
  std::uint32_t days = 15;
  std::uint32_t trips_per_day = 1;
  std::uint32_t trip_minutes = 24 * 60 - 2;  // recorded per trip, about
  // Now and then, in place of an item, the vehicle stands with the engine
  // idling for 1 to `max_stand_minutes`: per mille of the items.
  std::uint32_t stand_per_mille = 2;
  std::uint32_t max_stand_minutes = 2;
  std::uint32_t max_speed_run = 40;
  std::uint32_t max_engine_run = 32;
  std::uint64_t seed = 1;
};

struct DrivingStreams {
  ByteVector speed;
  ByteVector engine;
  std::uint32_t first_seconds = 0;  // start of the first trip
  std::uint32_t last_seconds = 0;   // end of the last trip
};

// Driving around the clock by default; a fleet day is, for example, three
// trips of four hours with standing stretches of up to 20 minutes.
DrivingStreams EncodeDriving(const DrivingShape& shape);

}  // namespace sim

#endif  // MVRA_SIM_STREAMS_H_
