// The fields of a record's basic info, one row each in record order, so
// that showing and setting them walk one table.
#ifndef MVRA_APP_SESSION_BASIC_INFO_FIELDS_H_
#define MVRA_APP_SESSION_BASIC_INFO_FIELDS_H_

#include <cstddef>
#include <span>
#include <string>

#include "mvra.h"

namespace mvra::app {

enum class FieldKind {
  kTime,    // seconds on the recorder's clock (the read time: the PC's local clock)
  kCode,    // a crew code or car number, eight digits
  kNumber,  // a signed count
  kText,    // NUL-terminated within its field
};

struct BasicInfoField {
  const char* name;      // the record's own name
  const char* friendly;  // the same field for people: "toll1", "driver", "start"
  const char* what;      // in words, for the listing of the fields
  std::size_t offset;
  std::size_t width;  // bytes
  FieldKind kind;
};

std::span<const BasicInfoField> BasicInfoFields();
// The field of either name (the record's own or the friendly one); null
// for none.
const BasicInfoField* FindBasicInfoField(const std::string& name);

// The field's value as --set reads it back: a decimal number (codes with
// eight digits) or the text as held, up to its NUL or the field's end.
std::string FieldValue(const OptData_BasicInfo& info, const BasicInfoField& field);
// FieldValue, with times also as a calendar time: "1711958400 (2024-04-01 08:00:00)".
std::string ShowField(const OptData_BasicInfo& info, const BasicInfoField& field);

// Sets the field from `value`: a text of at most width - 1 bytes (the rest
// of the field is cleared), a number in the field's range, or for times a
// number or a calendar time. False with a reason, naming the field as
// `named` (default its own name), when the value does not fit.
bool SetField(OptData_BasicInfo* info, const BasicInfoField& field, const std::string& value,
              std::string* error, const char* named = nullptr);

}  // namespace mvra::app

#endif  // MVRA_APP_SESSION_BASIC_INFO_FIELDS_H_
