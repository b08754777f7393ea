// Speed and engine streams: block headers, time stamps and run-length items.
#include <algorithm>
#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "base/time_value.h"
#include "streams.h"

namespace sim {
namespace {

constexpr std::uint32_t kMaxRun = 255;

// True when a run of n samples from `prev` to values[n - 1] reproduces
// values[0..n-1]: sample k is prev + d * k / n, truncated toward zero.
bool RunReproduces(std::int64_t prev, std::span<const std::uint16_t> values, std::uint32_t n) {
  const std::int64_t d = static_cast<std::int64_t>(values[n - 1]) - prev;
  for (std::uint32_t k = 1; k < n; ++k) {
    if (prev + d * k / n != values[k - 1]) return false;
  }
  return true;
}

// Splits `values` into runs, each of at most 255 samples and ending at every
// index where `ends[i]` is set; calls emit(n, last value, ends[last]).
template <typename Emit>
void EncodeRuns(std::uint16_t& prev, std::span<const std::uint16_t> values,
                const std::vector<bool>& ends, Emit emit) {
  std::size_t i = 0;
  while (i < values.size()) {
    std::uint32_t limit = static_cast<std::uint32_t>(std::min<std::size_t>(kMaxRun, values.size() - i));
    for (std::uint32_t k = 0; k < limit; ++k) {
      if (ends[i + k]) {
        limit = k + 1;
        break;
      }
    }
    std::uint32_t n = 0;
    if (values[i] == prev) {
      // Holding a value: the longest constant run.
      while (n < limit && values[i + n] == prev) ++n;
    } else {
      // A run's samples move one way only: no run reaches past where the
      // values first turn back.
      const bool up = values[i] > prev;
      std::uint32_t m = 1;
      while (m < limit && (up ? values[i + m] >= values[i + m - 1] : values[i + m] <= values[i + m - 1])) {
        ++m;
      }
      for (n = m; n > 1; --n) {
        if (RunReproduces(prev, values.subspan(i, n), n)) break;
      }
    }
    const std::size_t last = i + n - 1;
    emit(n, values[last], static_cast<bool>(ends[last]));
    prev = values[last];
    i += n;
  }
}

// Encodes one operation's samples, chunk by chunk between gaps; `value_of`
// picks the sample's value, `ends` where runs must end, `item` the first
// byte and value word of an item.
template <typename ValueOf, typename Item>
void EncodeBlockBody(ByteVector& out, const std::vector<RecordedSample>& samples,
                     const std::vector<bool>& ends, std::uint16_t& prev, ValueOf value_of,
                     Item item) {
  std::size_t i = 0;
  while (i < samples.size()) {
    std::size_t j = i + 1;
    while (j < samples.size() && !samples[j].resumes) ++j;
    if (samples[i].resumes) AppendTimeStamp(out, samples[i].position);
    std::vector<std::uint16_t> values;
    values.reserve(j - i);
    for (std::size_t k = i; k < j; ++k) values.push_back(value_of(samples[k]));
    const std::vector<bool> chunk_ends(ends.begin() + static_cast<std::ptrdiff_t>(i),
                                       ends.begin() + static_cast<std::ptrdiff_t>(j));
    EncodeRuns(prev, values, chunk_ends,
               [&](std::uint32_t n, std::uint16_t v, bool end) { item(n, v, end); });
    i = j;
  }
}

}  // namespace

void AppendItem(ByteVector& out, std::uint8_t first, std::uint32_t n, std::uint16_t value) {
  const std::size_t at = out.size();
  out.resize(at + 4);
  out[at] = first;
  out[at + 1] = static_cast<std::uint8_t>(n);
  mvra::StoreBe16(&out[at + 2], value);
}

void AppendBlockHeader(ByteVector& out, const Operation& op) {
  const std::size_t at = out.size();
  out.resize(at + 32, 0);
  std::uint8_t* h = &out[at];
  h[0] = 0xF0;
  h[1] = 0x00;
  mvra::StoreBe16(h + 2, op.tag);
  mvra::StoreBe32(h + 4, op.StartTimeValue());
  mvra::StoreBe32(h + 8, op.driver_code);
  mvra::StoreBe32(h + 12, op.car_code);
  mvra::StoreBe32(h + 16, op.serial);
  mvra::StoreBe32(h + 20, op.start_odometer);
}

void AppendTimeStamp(ByteVector& out, std::uint32_t position) {
  const std::size_t at = out.size();
  out.resize(at + 16, 0);
  out[at] = 0xE0;
  mvra::StoreBe32(&out[at + 4], mvra::TimeValueOfPosition(position));
}

ByteVector EncodeSpeedStream(const Profile& profile) {
  ByteVector out;
  for (const Operation& op : profile.operations) {
    AppendBlockHeader(out, op);
    const std::vector<RecordedSample> samples = RecordSamples(op);
    const std::vector<bool> marks = RecorderMarks(samples);
    std::uint16_t prev = 0;  // every block's first run starts from 0
    EncodeBlockBody(out, samples, marks, prev, [](const RecordedSample& s) { return s.speed; },
                    [&](std::uint32_t n, std::uint16_t v, bool mark) {
                      AppendItem(out, 0x00, n, static_cast<std::uint16_t>(v | (mark ? 0x8000 : 0)));
                    });
  }
  out.insert(out.end(), std::begin(kEndMark), std::end(kEndMark));
  return out;
}

ByteVector EncodeEngineStream(const Profile& profile) {
  ByteVector out;
  std::uint16_t prev = 0;  // the engine line runs on across blocks
  for (const Operation& op : profile.operations) {
    AppendBlockHeader(out, op);
    const std::vector<RecordedSample> samples = RecordSamples(op);
    const std::vector<bool> no_ends(samples.size(), false);
    EncodeBlockBody(out, samples, no_ends, prev, [](const RecordedSample& s) { return s.rpm; },
                    [&](std::uint32_t n, std::uint16_t v, bool) { AppendItem(out, 0x10, n, v); });
  }
  out.insert(out.end(), std::begin(kEndMark), std::end(kEndMark));
  return out;
}

}  // namespace sim
