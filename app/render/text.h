// Text from cards and record files as the application shows it. The
// library's texts are code page 932 and come from outside: a slot name or
// a toll name may hold any byte, escape sequences included. Paths come
// from outside too: a folder may be named in code page 932 or hold any
// byte but '/'.
//
// The one rule, for every output (terminal, JSON, CSV, HTML, SVG): text
// is converted from code page 932 to UTF-8 here, and a byte that is no
// character of the code page is written as the four characters "\xNN"
// (its value in hex). Where the output cannot hold a control character
// (the terminal, CSV, HTML, SVG), a control character (C0, DEL, C1) is
// written the same way; JSON escapes control characters itself.
#ifndef MVRA_APP_RENDER_TEXT_H_
#define MVRA_APP_RENDER_TEXT_H_

#include <string>
#include <string_view>

namespace mvra::app {

// Code page 932 text as UTF-8, a byte that is no character as "\xNN";
// control characters stay (for JSON, which escapes them).
std::string TextUtf8(std::string_view cp932);

// Bytes meant to be UTF-8 as valid UTF-8: each byte that is not part of a
// UTF-8 character becomes "\xNN". The writers of JSON, HTML and SVG pass
// every string through it, so no byte string can make their output
// invalid.
std::string ValidUtf8(std::string_view bytes);

// Code page 932 text as UTF-8 for a terminal or a table, control
// characters escaped as well, so no byte of the text can move the cursor
// or change the terminal.
std::string ShowText(std::string_view cp932);

// ShowText for a file written as UTF-8 (an HTML report, an SVG chart, a
// CSV table): control characters escaped, every other character as it is,
// whatever the terminal takes.
std::string FileText(std::string_view cp932);

// Whether the locale the environment names takes UTF-8: the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty decides ("C",
// "POSIX" and 8-bit or other multi-byte locales do not); none set is
// taken as UTF-8, as terminals are today. Null for an unset variable.
bool LocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang);

// For a terminal that does not take UTF-8 (LANG=C, an 8-bit locale): the
// bytes of UTF-8 would show as garbage there, and some of them (0x9B)
// would start escape sequences. While on, ShowText and ShowPath show each
// character past ASCII as "\u{XXXX}", and JSON text has it as "\uXXXX".
void SetAsciiTerminal(bool on);
bool AsciiTerminal();

// Text typed by the user (UTF-8) in code page 932, for a field of the
// library. Returns false when it holds a character the code page lacks.
bool TypedText(std::string_view utf8, std::string* cp932);

// A file path as UTF-8: a path that is valid UTF-8 already (as Linux
// names files) stays as it is, any other is taken as code page 932 (as
// the library and Windows name them), as TextUtf8 takes it. For JSON.
std::string PathText(std::string_view path);

// PathText for a file written as UTF-8 (HTML, SVG, CSV): control
// characters escaped as FileText does.
std::string FilePath(std::string_view path);

// A path as typed, or copied from what the application printed (PathText),
// back to the name on disk: when `path` names nothing but its code page
// 932 spelling does (a folder the library created from a Windows settings
// file), that spelling; otherwise `path` as it is. On Windows, where
// arguments arrive in the code page already, always `path`.
std::string DiskPath(const std::string& path);

// The last part of `path`, after its last '/' or '\\'. In a code page
// 932 path the second byte of a double-byte character (ソ is 83 5C) is no
// separator; UTF-8 holds no such byte.
std::string_view PathFileName(std::string_view path);

// PathText for a terminal or a table, control characters escaped as
// ShowText does.
std::string ShowPath(std::string_view path);

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_TEXT_H_
