// What a command left out of the records it was given (files set aside
// as copies of an operation another file holds, files gone before they
// were read, files that could not be read), as each output shows it: the
// same words and the same members in every command.
#ifndef MVRA_APP_RENDER_LEFT_OUT_H_
#define MVRA_APP_RENDER_LEFT_OUT_H_

#include <string>

#include "app/output/io.h"
#include "app/render/json.h"
#include "app/session/record_set.h"

namespace mvra::app {

// A line on out for each file set aside, and a note on err for each file
// gone. Unreadable files are told where they were met.
void PrintLeftOut(const Output& io, const char* command, const LeftOut& left_out);

// The notes on err alone, for a command whose out is a document (JSON)
// that carries the rest.
void NoteVanished(const Output& io, const char* command, const LeftOut& left_out);

// The members "duplicates" (each with "file", the one set aside, "counted"
// and "counted_edited"), "vanished" and "unreadable" (each with "file" and
// "status") of the enclosing object.
void LeftOutJson(JsonWriter& j, const LeftOut& left_out);

// A section of a report's first page naming every file left out and why;
// empty when nothing was.
std::string LeftOutHtml(const LeftOut& left_out);

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_LEFT_OUT_H_
