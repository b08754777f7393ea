#include "app/session/basic_info_fields.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/render/format.h"

namespace mvra::app {
namespace {

#define MVRA_FIELD(name, friendly, kind, what) \
  { #name, friendly, what, offsetof(OptData_BasicInfo, name), sizeof(OptData_BasicInfo::name), \
    FieldKind::kind }

constexpr BasicInfoField kFields[] = {
    MVRA_FIELD(lReadTime, "read-time", kTime, "when the record was imported (the PC's clock)"),
    MVRA_FIELD(lDriverCode, "driver", kCode, "driver code (sets driver-name from the crew master)"),
    MVRA_FIELD(szDriverName, "driver-name", kText, "driver's name"),
    MVRA_FIELD(szDriverPostName, "driver-post", kText, "driver's post name"),
    MVRA_FIELD(lShareCode, "share-code", kCode, "co-driver code (sets share-name from the crew master)"),
    MVRA_FIELD(szShareName, "share-name", kText, "co-driver's name"),
    MVRA_FIELD(lCarCode, "car", kCode, "car number (sets car-name from the car master)"),
    MVRA_FIELD(szCarName, "car-name", kText, "car's name"),
    MVRA_FIELD(lRecStartTime, "start", kTime, "operation start"),
    MVRA_FIELD(lRecEndTime, "end", kTime, "operation end"),
    MVRA_FIELD(lWorkDayNum, "work-days", kNumber, "days the operation covers"),
    MVRA_FIELD(lWorkTime, "work-time", kNumber, "working time"),
    MVRA_FIELD(lRecStartDistance, "start-odometer", kNumber, "odometer at the start (10 m)"),
    MVRA_FIELD(lRecEndDistance, "end-odometer", kNumber, "odometer at the end (10 m)"),
    MVRA_FIELD(lMaxSpd, "max-speed", kNumber, "highest speed (0.1 km/h)"),
    MVRA_FIELD(lMaxSpdTime, "max-speed-time", kTime, "when the highest speed was reached"),
    MVRA_FIELD(lMaxSpdTime05sec, "max-speed-half", kNumber, "1: half a second after max-speed-time"),
    MVRA_FIELD(szEtcTollName1, "toll1", kText, "toll name 1"),
    MVRA_FIELD(szEtcTollName2, "toll2", kText, "toll name 2"),
    MVRA_FIELD(szEtcTollName3, "toll3", kText, "toll name 3"),
    MVRA_FIELD(szEtcTollName4, "toll4", kText, "toll name 4"),
    MVRA_FIELD(szEtcTollName5, "toll5", kText, "toll name 5"),
    MVRA_FIELD(szEtcTollName6, "toll6", kText, "toll name 6"),
    MVRA_FIELD(szEtcTollName7, "toll7", kText, "toll name 7"),
    MVRA_FIELD(szEtcTollName8, "toll8", kText, "toll name 8"),
};

#undef MVRA_FIELD

static_assert(sizeof kFields / sizeof kFields[0] == 25, "every field of the record");

std::int32_t IntAt(const OptData_BasicInfo& info, std::size_t offset) {
  std::int32_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(&info) + offset, sizeof v);
  return v;
}

bool ParseInt(const std::string& text, long long lo, long long hi, std::int32_t* value) {
  if (text.empty() || text.size() > 12) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size() || v < lo || v > hi) return false;
  *value = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace

std::span<const BasicInfoField> BasicInfoFields() { return kFields; }

const BasicInfoField* FindBasicInfoField(const std::string& name) {
  for (const BasicInfoField& f : kFields) {
    if (name == f.name || name == f.friendly) return &f;
  }
  return nullptr;
}

std::string FieldValue(const OptData_BasicInfo& info, const BasicInfoField& field) {
  const char* at = reinterpret_cast<const char*>(&info) + field.offset;
  switch (field.kind) {
    case FieldKind::kText: {
      const void* nul = std::memchr(at, 0, field.width);
      const std::size_t n = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - at)
                                : field.width;
      return std::string(at, n);
    }
    case FieldKind::kCode: {
      char text[16];
      std::snprintf(text, sizeof text, "%08d", static_cast<int>(IntAt(info, field.offset)));
      return text;
    }
    case FieldKind::kTime:
    case FieldKind::kNumber:
      break;
  }
  return std::to_string(IntAt(info, field.offset));
}

std::string ShowField(const OptData_BasicInfo& info, const BasicInfoField& field) {
  std::string value = FieldValue(info, field);
  const std::int32_t seconds = IntAt(info, field.offset);
  if (field.kind == FieldKind::kTime && seconds != 0) {
    value += " (" + FormatTime(seconds) + ")";
  }
  return value;
}

bool SetField(OptData_BasicInfo* info, const BasicInfoField& field, const std::string& value,
              std::string* error, const char* named) {
  const std::string name = named != nullptr ? named : field.name;
  char* at = reinterpret_cast<char*>(info) + field.offset;
  std::int32_t number = 0;
  switch (field.kind) {
    case FieldKind::kText:
      if (value.size() >= field.width) {
        *error = name + " holds at most " + std::to_string(field.width - 1) +
                 " bytes (a Japanese character takes two)";
        return false;
      }
      std::memset(at, 0, field.width);
      std::memcpy(at, value.data(), value.size());
      return true;
    case FieldKind::kCode:
      if (!ParseInt(value, 0, 99999999, &number)) {
        *error = name + " is 0 to 99999999";
        return false;
      }
      break;
    case FieldKind::kNumber:
      if (!ParseInt(value, INT32_MIN, INT32_MAX, &number)) {
        *error = name + " is a 32-bit signed number";
        return false;
      }
      break;
    case FieldKind::kTime: {
      bool half = false;
      if (!ParseInt(value, 0, INT32_MAX, &number) &&
          (!ParseTime(value, &number, &half) || half)) {
        *error = name + " is whole seconds since 1970 or YYYY-MM-DD HH:MM:SS";
        return false;
      }
      break;
    }
  }
  std::memcpy(at, &number, sizeof number);
  return true;
}

}  // namespace mvra::app
