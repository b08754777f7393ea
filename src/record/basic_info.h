// The basic-info record of a record file: 356 bytes whose thirteen number
// fields are big-endian in the file and host order in memory; the texts
// are moved byte for byte. Shared by the import (which writes it) and the
// option data functions (which read, set and rewrite it).
#ifndef MVRA_RECORD_BASIC_INFO_H_
#define MVRA_RECORD_BASIC_INFO_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "mvra.h"

namespace mvra {

inline constexpr std::size_t kBasicInfoSize = sizeof(OptData_BasicInfo);  // 356

// Offsets of the thirteen number fields, the only ones whose byte order
// is converted.
inline constexpr std::size_t kBasicInfoNumberOffsets[13] = {0,   4,   64,  88,  128, 132, 136,
                                                            140, 144, 148, 152, 156, 160};

// The record in file byte order.
void BasicInfoToFile(const OptData_BasicInfo& host, std::span<std::uint8_t, kBasicInfoSize> out);

// Fills `host` from a block in file byte order: at most 356 bytes are
// taken; a shorter block leaves the rest of the record zero.
void BasicInfoFromFile(Bytes block, OptData_BasicInfo* host);

// The record as the setter's failure log line lists it: every field in
// record order as name=value joined by ':', numbers in host order, texts
// up to their NUL or the end of their field. Writes at most out.size() - 1
// bytes and a terminator; returns the length written.
inline constexpr std::size_t kBasicInfoTextMax = 1024;  // longer than any record prints
std::size_t FormatBasicInfo(const OptData_BasicInfo& record, std::span<char> out);

}  // namespace mvra

#endif  // MVRA_RECORD_BASIC_INFO_H_
