// Seeded generator of well-formed and hostile streams for robustness tests
// and fuzz seeds. The same kind, seed and mutation mask always give the same
// bytes on every platform.
#ifndef MVRA_SIM_HOSTILE_H_
#define MVRA_SIM_HOSTILE_H_

#include <cstdint>
#include <string>

#include "streams.h"

namespace sim {

enum class StreamKind : std::uint8_t { kSpeed, kEngine, kDay24 };

// Damage the generator may apply; a seed picks one to three of those in the
// mask (none for about one seed in eight: a well-formed stream).
enum Mutation : std::uint32_t {
  kTruncate = 1u << 0,      // cut inside the last records; no end mark
  kFarStamp = 1u << 1,      // time stamps / time records far in the future or past
  kZeroRuns = 1u << 2,      // run lengths 0 (speed, engine)
  kTiny = 1u << 3,          // the whole stream is 1 to 3 bytes
  kGarbage = 1u << 4,       // random bytes overwritten or inserted
  kOddMarkers = 1u << 5,    // 24-hour start markers at odd and unaligned offsets
  kAbsurdCodes = 1u << 6,   // driver code FFFFFFFF (and car codes past 8 digits)
  kManyBlocks = 1u << 7,    // 1,025 or more blocks or day groups
  kDroppedRecord = 1u << 8, // a 24-hour group without its car record
  kAllMutations = 0x1FF,
};

struct HostileStream {
  ByteVector bytes;
  std::uint32_t applied = 0;  // the Mutation bits actually applied
  std::string what;           // a readable list of them, for test messages
};

HostileStream MakeHostileStream(StreamKind kind, std::uint64_t seed,
                                std::uint32_t mask = kAllMutations);

}  // namespace sim

#endif  // MVRA_SIM_HOSTILE_H_
