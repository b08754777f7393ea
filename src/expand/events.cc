#include "expand/events.h"

#include <cstring>

#include "base/bytes.h"
#include "base/time_value.h"
#include "expand/expand_state.h"
#include "record/record_file.h"

namespace mvra {

namespace {

Status LoadEvents(const char* path, EventList& list) {
  RecordFileReader file;
  if (const Status s = file.Open(path, platform::Share::kRead); s != kOk) return s;
  RecordFileHeader header;
  if (const Status s = file.ReadHeader(&header); s != kOk) return s;
  SectionEntry table[kSectionCount];
  if (const Status s = file.ReadSectionTable(header, table); s != kOk) return s;
  const std::uint64_t d = header.data_offset;
  const SectionEntry& events = table[kSectionEvents];
  if (!file.Contains(d + events.offset, events.size)) return kFileRead;

  ByteBuffer section;
  if (!section.Allocate(events.size)) return kNoMemory;
  if (const Status s = file.ReadAt(d + events.offset, section.span()); s != kOk) return s;
  file.Close();

  // The records up to the first of kind 0xFF; the first record counts
  // even when it is that one. A trailing part shorter than a record is no
  // record.
  const std::uint32_t whole = events.size / kEventRecordSize;
  std::uint32_t count = 0;
  while (count < whole) {
    const bool no_more = section.data()[std::size_t{count} * kEventRecordSize] == kEventNone;
    if (no_more && count > 0) break;
    ++count;
    if (no_more) break;
  }

  if (!list.records.Allocate(std::size_t{count} * kEventRecordSize)) return kNoMemory;
  if (count > 0) std::memcpy(list.records.data(), section.data(), list.records.size());
  list.count = count;
  return kOk;
}

}  // namespace

Status fnDivideEvent(EventList& list, const char* path) {
  if (list.path[0] != 0 && std::strcmp(list.path, path) == 0) return kOk;
  list.Clear();
  if (const Status s = LoadEvents(path, list); s != kOk) {
    list.Clear();
    return s;
  }
  // A path too long to keep is loaded every time rather than mistaken
  // for another one that shares its first 259 bytes.
  if (std::strlen(path) < sizeof list.path) std::strcpy(list.path, path);
  return kOk;
}

bool FindEvent(const EventList& list, std::uint8_t kind, EventDirection direction,
               MVRA_EVENT* event) {
  for (std::uint32_t n = 0; n < list.count; ++n) {
    const std::uint32_t i = direction == EventDirection::kFirst ? n : list.count - 1 - n;
    const std::uint8_t* r = list.records.data() + std::size_t{i} * kEventRecordSize;
    if (r[0] != kind) continue;
    event->lEventTime = static_cast<std::int32_t>(TimeValueSeconds(LoadBe32(r + 1)));
    event->lEventDistance = static_cast<std::int32_t>(LoadBe32(r + 5));
    return true;
  }
  return false;
}

}  // namespace mvra
