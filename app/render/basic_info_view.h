// A record's basic info as basic-info shows it and report's JSON carries
// it: one FIELD=VALUE line per field, or one JSON member per field.
#ifndef MVRA_APP_RENDER_BASIC_INFO_VIEW_H_
#define MVRA_APP_RENDER_BASIC_INFO_VIEW_H_

#include <cstdio>
#include <string>

#include "app/render/json.h"
#include "mvra.h"

namespace mvra::app {

// FIELD=VALUE lines, texts shown escaped.
void PrintBasicInfoLines(std::FILE* out, const OptData_BasicInfo& info);

// The fields for --fields: the friendly name, the record's own name, the
// kind of value and what the field holds, one line each, in record order.
void PrintBasicInfoFieldList(std::FILE* out);

// The member "basic_info" of the enclosing object: a text per text field,
// a number per other field.
void BasicInfoJson(JsonWriter& json, const OptData_BasicInfo& info);

// The document {"file": PATH, "basic_info": {...}}.
std::string BasicInfoDocument(const std::string& path, const OptData_BasicInfo& info);

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_BASIC_INFO_VIEW_H_
