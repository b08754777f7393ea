// Members of the API's JSON documents as text for a page: what a member
// holds, whatever its type, never an exception on a document of another
// shape.
#ifndef MVRA_WEB_PAGES_JSON_TEXT_H_
#define MVRA_WEB_PAGES_JSON_TEXT_H_

#include <cstdint>
#include <string>

#include "web/pages/render.h"

namespace mvra::web {

// The member `key` of an object: a string as it is, a number or a boolean
// as JSON writes it, "" for anything else or a missing member.
std::string MemberText(const Json& object, const char* key);
// The member as a number; `fallback` when it is none.
double MemberNumber(const Json& object, const char* key, double fallback = 0);
// The member `key` of the member `outer` ("driver" -> "code").
const Json& Member(const Json& object, const char* key);

// "2024-04-01T08:00:00" as "2024-04-01 08:00:00".
std::string ShownTime(const std::string& iso);
// Seconds (with a half) as "H:MM:SS[.5]".
std::string ShownSeconds(double seconds);

}  // namespace mvra::web

#endif  // MVRA_WEB_PAGES_JSON_TEXT_H_
