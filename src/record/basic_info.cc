#include "record/basic_info.h"

#include <cstdio>
#include <cstring>

#include "base/text.h"

namespace mvra {
namespace {

enum class FieldFormat { kHex, kCode, kNumber, kText };

struct BasicInfoField {
  const char* name;
  std::size_t offset;
  std::size_t width;
  FieldFormat format;
};

// The 25 fields in record order with the conversion the log line uses.
constexpr BasicInfoField kFields[] = {
    {"lReadTime", 0, 4, FieldFormat::kHex},
    {"lDriverCode", 4, 4, FieldFormat::kCode},
    {"szDriverName", 8, 20, FieldFormat::kText},
    {"szDriverPostName", 28, 36, FieldFormat::kText},
    {"lShareCode", 64, 4, FieldFormat::kCode},
    {"szShareName", 68, 20, FieldFormat::kText},
    {"lCarCode", 88, 4, FieldFormat::kCode},
    {"szCarName", 92, 36, FieldFormat::kText},
    {"lRecStartTime", 128, 4, FieldFormat::kHex},
    {"lRecEndTime", 132, 4, FieldFormat::kHex},
    {"lWorkDayNum", 136, 4, FieldFormat::kNumber},
    {"lWorkTime", 140, 4, FieldFormat::kNumber},
    {"lRecStartDistance", 144, 4, FieldFormat::kNumber},
    {"lRecEndDistance", 148, 4, FieldFormat::kNumber},
    {"lMaxSpd", 152, 4, FieldFormat::kNumber},
    {"lMaxSpdTime", 156, 4, FieldFormat::kHex},
    {"lMaxSpdTime05sec", 160, 4, FieldFormat::kNumber},
    {"szEtcTollName1", 164, 24, FieldFormat::kText},
    {"szEtcTollName2", 188, 24, FieldFormat::kText},
    {"szEtcTollName3", 212, 24, FieldFormat::kText},
    {"szEtcTollName4", 236, 24, FieldFormat::kText},
    {"szEtcTollName5", 260, 24, FieldFormat::kText},
    {"szEtcTollName6", 284, 24, FieldFormat::kText},
    {"szEtcTollName7", 308, 24, FieldFormat::kText},
    {"szEtcTollName8", 332, 24, FieldFormat::kText},
};

}  // namespace

void BasicInfoToFile(const OptData_BasicInfo& host, std::span<std::uint8_t, kBasicInfoSize> out) {
  std::memcpy(out.data(), &host, kBasicInfoSize);
  for (std::size_t offset : kBasicInfoNumberOffsets) {
    std::uint32_t v;
    std::memcpy(&v, out.data() + offset, 4);
    StoreBe32(out.data() + offset, v);
  }
}

void BasicInfoFromFile(Bytes block, OptData_BasicInfo* host) {
  std::uint8_t raw[kBasicInfoSize] = {};
  // A file without an option part gives an empty block (no data pointer).
  if (!block.empty()) {
    std::memcpy(raw, block.data(), block.size() < kBasicInfoSize ? block.size() : kBasicInfoSize);
  }
  for (std::size_t offset : kBasicInfoNumberOffsets) {
    const std::uint32_t v = LoadBe32(raw + offset);
    std::memcpy(raw + offset, &v, 4);
  }
  std::memcpy(host, raw, kBasicInfoSize);
}

std::size_t FormatBasicInfo(const OptData_BasicInfo& record, std::span<char> out) {
  if (out.empty()) return 0;
  const auto* raw = reinterpret_cast<const char*>(&record);
  std::size_t used = 0;
  out[0] = 0;
  for (const BasicInfoField& f : kFields) {
    const std::size_t room = out.size() - used;
    char* at = out.data() + used;
    const char* sep = used == 0 ? "" : ":";
    int n;
    if (f.format == FieldFormat::kText) {
      const std::string_view text = FieldText(raw + f.offset, f.width);
      n = std::snprintf(at, room, "%s%s=%.*s", sep, f.name, static_cast<int>(text.size()),
                        text.data());
    } else {
      std::int32_t v;
      std::memcpy(&v, raw + f.offset, 4);
      switch (f.format) {
        case FieldFormat::kHex:
          n = std::snprintf(at, room, "%s%s=0x%08X", sep, f.name, static_cast<unsigned>(v));
          break;
        case FieldFormat::kCode:
          n = std::snprintf(at, room, "%s%s=%08d", sep, f.name, static_cast<int>(v));
          break;
        default:
          n = std::snprintf(at, room, "%s%s=%d", sep, f.name, static_cast<int>(v));
          break;
      }
    }
    if (n < 0) break;
    if (static_cast<std::size_t>(n) >= room) {  // cut: the buffer is full
      used = out.size() - 1;
      break;
    }
    used += static_cast<std::size_t>(n);
  }
  return used;
}

}  // namespace mvra
