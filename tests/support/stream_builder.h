// Hand-built speed, engine and 24-hour streams for the decoder tests, and
// a fixture that holds the work buffer the way an open library does.
#ifndef MVRA_TESTS_SUPPORT_STREAM_BUILDER_H_
#define MVRA_TESTS_SUPPORT_STREAM_BUILDER_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/time_value.h"
#include "expand/series.h"
#include "exports/state.h"

namespace mvra::test {

// The times the hand-built streams use: a day start in seconds, one
// o'clock that day, and that time's index in the series.
inline constexpr std::uint32_t kDay = 86400u * 19000u;
inline constexpr std::uint32_t kT0 = kDay + 3600;
inline constexpr std::uint32_t kI0 = 7200;

// A time value: seconds with the half-second flag in bit 31.
inline std::uint32_t Tv(std::uint32_t seconds, bool half = false) {
  return mvra::MakeTimeValue(seconds, half);
}

class StreamBytes {
 public:
  Bytes span() const { return Bytes(bytes_.data(), bytes_.size()); }
  std::size_t size() const { return bytes_.size(); }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 protected:
  void Be16(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(v));
  }
  void Be32(std::uint32_t v) {
    Be16(static_cast<std::uint16_t>(v >> 16));
    Be16(static_cast<std::uint16_t>(v));
  }
  void Zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  std::vector<std::uint8_t> bytes_;
};

class SpeedStream : public StreamBytes {
 public:
  SpeedStream& Header(std::uint32_t tv, std::uint32_t driver = 11, std::uint32_t car = 22,
                      std::uint32_t serial = 0, std::uint32_t distance = 0,
                      std::uint16_t tag = 0) {
    Be16(0xF000);
    Be16(tag);
    Be32(tv);
    Be32(driver);
    Be32(car);
    Be32(serial);
    Be32(distance);
    Zeros(8);
    return *this;
  }
  SpeedStream& Stamp(std::uint32_t tv) {
    Be32(0xE0000000u);
    Be32(tv);
    Zeros(8);
    return *this;
  }
  SpeedStream& Item(std::uint8_t run, std::uint16_t speed, bool mark = false) {
    bytes_.push_back(0x00);
    bytes_.push_back(run);
    Be16(static_cast<std::uint16_t>(speed | (mark ? 0x8000 : 0)));
    return *this;
  }
  // `count` items of `run` samples at a constant speed.
  SpeedStream& Run(std::size_t count, std::uint8_t run, std::uint16_t speed) {
    for (std::size_t i = 0; i < count; ++i) Item(run, speed);
    return *this;
  }
  SpeedStream& End() {
    Be32(0xFFFFFFFFu);
    return *this;
  }
};

class EngineStream : public StreamBytes {
 public:
  EngineStream& Header(std::uint32_t tv) {
    Be16(0xF000);
    Be16(0);
    Be32(tv);
    Zeros(24);
    return *this;
  }
  EngineStream& Stamp(std::uint32_t tv) {
    Be32(0xE0000000u);
    Be32(tv);
    Zeros(8);
    return *this;
  }
  EngineStream& Item(std::uint8_t run, std::uint16_t value) {
    bytes_.push_back(0x10);
    bytes_.push_back(run);
    Be16(value);
    return *this;
  }
};

class Day24Stream : public StreamBytes {
 public:
  Day24Stream& Marker(std::uint16_t number) {
    Tagged(0x50, 2, number);
    return *this;
  }
  Day24Stream& Extra() {
    Tagged(0xA0, 4, 0x01020304u);
    Zeros(8);
    return *this;
  }
  Day24Stream& Time(std::uint32_t tv) { return Word(0x60, tv); }
  Day24Stream& Word(std::uint8_t tag, std::uint32_t v) {
    Tagged(tag, 4, v);
    return *this;
  }
  // A whole group head: marker, time, driver, car and value records.
  Day24Stream& Group(std::uint16_t marker, std::uint32_t tv, std::uint32_t driver = 11,
                     std::uint32_t car = 22, std::uint32_t value = 33) {
    return Marker(marker).Time(tv).Word(0x70, driver).Word(0x80, car).Word(0x90, value);
  }
  Day24Stream& Samples(std::size_t count, std::uint16_t speed) {
    for (std::size_t i = 0; i < count; ++i) Be16(speed & 0x0FFF);
    return *this;
  }
  Day24Stream& Raw(std::initializer_list<std::uint8_t> b) {
    bytes_.insert(bytes_.end(), b);
    return *this;
  }

 private:
  // Marker bytes tag, tag + 1, ... in the even bytes, `v`'s bytes in the odd.
  void Tagged(std::uint8_t tag, int markers, std::uint32_t v) {
    for (int k = 0; k < markers; ++k) {
      bytes_.push_back(static_cast<std::uint8_t>(tag + k));
      bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * (markers - 1 - k))));
    }
  }
};

// Holds a work buffer and the open flag as MVRA_Open would, and puts the
// library state back at the end.
class ExpansionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(State().expand.gpWorkBuf.Allocate(kWorkBufferSize));
    State().frame.glOpen = 1;
  }
  void TearDown() override {
    ResetLibraryState();
    State().frame.glOpen = 0;
  }
  static Sample* S() { return State().expand.Series(); }
  // Fails the test at the first of the series' samples whose speed, engine
  // or distance differs from `want`'s, naming `what`.
  static void ExpectSeries(const std::vector<Sample>& want, const std::string& what) {
    const Sample* s = S();
    for (std::uint32_t i = 0; i < want.size(); ++i) {
      const Sample& w = want[i];
      if (s[i].speed != w.speed || s[i].engine != w.engine || s[i].distance != w.distance) {
        ADD_FAILURE() << what << ": sample " << i << " is " << s[i].speed << "/" << s[i].engine
                      << "/" << s[i].distance << ", want " << w.speed << "/" << w.engine << "/"
                      << w.distance;
        return;
      }
    }
  }
  static ExpansionState& X() { return State().expand.expansion; }
  static BlockIndex& Index() { return *State().expand.block_index; }
};

}  // namespace mvra::test

#endif  // MVRA_TESTS_SUPPORT_STREAM_BUILDER_H_
