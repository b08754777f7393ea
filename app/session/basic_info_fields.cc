#include "app/session/basic_info_fields.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/render/format.h"

namespace mvra::app {
namespace {

#define MVRA_FIELD(name, kind) \
  { #name, offsetof(OptData_BasicInfo, name), sizeof(OptData_BasicInfo::name), FieldKind::kind }

constexpr BasicInfoField kFields[] = {
    MVRA_FIELD(lReadTime, kTime),          MVRA_FIELD(lDriverCode, kCode),
    MVRA_FIELD(szDriverName, kText),       MVRA_FIELD(szDriverPostName, kText),
    MVRA_FIELD(lShareCode, kCode),         MVRA_FIELD(szShareName, kText),
    MVRA_FIELD(lCarCode, kCode),           MVRA_FIELD(szCarName, kText),
    MVRA_FIELD(lRecStartTime, kTime),      MVRA_FIELD(lRecEndTime, kTime),
    MVRA_FIELD(lWorkDayNum, kNumber),      MVRA_FIELD(lWorkTime, kNumber),
    MVRA_FIELD(lRecStartDistance, kNumber), MVRA_FIELD(lRecEndDistance, kNumber),
    MVRA_FIELD(lMaxSpd, kNumber),          MVRA_FIELD(lMaxSpdTime, kTime),
    MVRA_FIELD(lMaxSpdTime05sec, kNumber), MVRA_FIELD(szEtcTollName1, kText),
    MVRA_FIELD(szEtcTollName2, kText),     MVRA_FIELD(szEtcTollName3, kText),
    MVRA_FIELD(szEtcTollName4, kText),     MVRA_FIELD(szEtcTollName5, kText),
    MVRA_FIELD(szEtcTollName6, kText),     MVRA_FIELD(szEtcTollName7, kText),
    MVRA_FIELD(szEtcTollName8, kText),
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
    if (name == f.name) return &f;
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
              std::string* error) {
  char* at = reinterpret_cast<char*>(info) + field.offset;
  std::int32_t number = 0;
  switch (field.kind) {
    case FieldKind::kText:
      if (value.size() >= field.width) {
        *error = std::string(field.name) + " holds at most " + std::to_string(field.width - 1) +
                 " bytes (a Japanese character takes two)";
        return false;
      }
      std::memset(at, 0, field.width);
      std::memcpy(at, value.data(), value.size());
      return true;
    case FieldKind::kCode:
      if (!ParseInt(value, 0, 99999999, &number)) {
        *error = std::string(field.name) + " is 0 to 99999999";
        return false;
      }
      break;
    case FieldKind::kNumber:
      if (!ParseInt(value, INT32_MIN, INT32_MAX, &number)) {
        *error = std::string(field.name) + " is a 32-bit signed number";
        return false;
      }
      break;
    case FieldKind::kTime: {
      bool half = false;
      if (!ParseInt(value, 0, INT32_MAX, &number) &&
          (!ParseTime(value, &number, &half) || half)) {
        *error = std::string(field.name) + " is whole seconds since 1970 or YYYY-MM-DD HH:MM:SS";
        return false;
      }
      break;
    }
  }
  std::memcpy(at, &number, sizeof number);
  return true;
}

}  // namespace mvra::app
