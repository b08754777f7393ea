#include "record/record_header.h"

#include <cstddef>

#include "mvra.h"

namespace mvra {

RecordFileHeader ParseFileHeader(std::span<const std::uint8_t, kFileHeaderSize> raw) {
  const std::uint8_t* h = raw.data();
  return RecordFileHeader{LoadBe32(h + kHdrDataOffset),   LoadBe32(h + kHdrDataSize),
                          LoadBe32(h + kHdrReadTime),     LoadBe32(h + kHdrOptionOffset),
                          LoadBe32(h + kHdrOptionSize),   LoadBe32(h + kHdrReadTime2)};
}

bool OptionPartAsImported(const RecordFileHeader& h, std::uint64_t file_size, Bytes part) {
  if (h.option_size != kImportedOptionSize || part.size() != kImportedOptionSize) return false;
  if (h.data_offset != kDataPartOffset || h.read_time2 != h.read_time ||
      std::uint64_t{h.option_offset} != std::uint64_t{kDataPartOffset} + h.data_size ||
      file_size != std::uint64_t{h.option_offset} + kImportedOptionSize) {
    return false;
  }
  const std::uint8_t* o = part.data();
  if (LoadBe32(o + kOptBasicInfoOffset) != kOptionHeaderSize ||
      LoadBe32(o + kOptBasicInfoSize) != kRecordBasicInfoSize ||
      LoadBe32(o + kOptStampTime) != h.read_time ||
      LoadBe32(o + kOptionHeaderSize) != h.read_time) {  // the record's lReadTime
    return false;
  }
  for (std::uint32_t i = kOptRecKind + 1; i < kOptionHeaderSize; ++i) {
    if (o[i] != 0) return false;
  }
  for (std::uint32_t i = kOptionHeaderSize + kRecordBasicInfoSize; i < kImportedOptionSize; ++i) {
    if (o[i] != 0) return false;
  }
  return true;
}

bool ReadRecordClaim(const RecordFileHeader& header, std::uint64_t file_size, Bytes part,
                     RecordClaim* claim) {
  if (part.size() < kOptionHeaderSize + kRecordBasicInfoSize) return false;
  const std::uint8_t* o = part.data();
  const std::uint8_t* info = o + kOptionHeaderSize;
  claim->kind = o[kOptRecKind];
  claim->stamp = LoadBe32(o + kOptStampTime);
  claim->start_time = LoadBe32(info + offsetof(OptData_BasicInfo, lRecStartTime));
  claim->driver_code =
      static_cast<std::int32_t>(LoadBe32(info + offsetof(OptData_BasicInfo, lDriverCode)));
  claim->car_code =
      static_cast<std::int32_t>(LoadBe32(info + offsetof(OptData_BasicInfo, lCarCode)));
  claim->as_imported = OptionPartAsImported(header, file_size, part);
  return true;
}

}  // namespace mvra
