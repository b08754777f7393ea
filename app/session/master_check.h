// The application's check of a master file before an import. The library
// reads a master's bytes as code page 932 and takes a line only when it
// ends with a line feed; a master saved as UTF-8, or whose last line has
// no line end, gives garbled or missing names in every record imported,
// without a word. This check finds both, so the import can say so.
#ifndef MVRA_APP_SESSION_MASTER_CHECK_H_
#define MVRA_APP_SESSION_MASTER_CHECK_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/session/library.h"

namespace mvra::app {

// One thing wrong with a master file's text: the first line (from 1) it
// is seen on, how many further lines show it, and what it is, in words
// that say what to do.
struct MasterTextProblem {
  std::size_t line = 0;
  std::size_t more_lines = 0;
  std::string what;
};

// The problems of a master file's bytes, in this order: a UTF-8
// byte-order mark; lines in UTF-8 (valid UTF-8 with multi-byte sequences
// that are no code page 932 text, or that hold a sequence of three bytes
// or more, as Japanese text in UTF-8 does and code page 932 text almost
// never does); other lines that are no code page 932 text; a last line
// without a line end. None for a sound file, and none for an empty one.
std::vector<MasterTextProblem> CheckMasterText(std::string_view bytes);

// Whether `text` is valid UTF-8 holding at least one multi-byte sequence;
// *longest is the length of its longest sequence.
bool IsMultiByteUtf8(std::string_view text, int* longest);

// Whether `text` is code page 932 text throughout: every byte a character
// of its own or the lead of a double-byte character the code page holds.
bool IsCp932Text(std::string_view text);

// The warnings about the master files `masters`, one sentence each:
// "the crew master PATH, line N WHAT" (with the count of further lines).
// A master that is not there, or cannot be read, is MissingMasters'
// concern; one larger than a master can sensibly be is not checked.
std::vector<std::string> MasterFileWarnings(const std::vector<MasterFile>& masters);

}  // namespace mvra::app

#endif  // MVRA_APP_SESSION_MASTER_CHECK_H_
