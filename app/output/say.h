// Messages on err. A message names paths and texts from outside (a record
// file, a folder, a master's name), and every one of them must reach the
// terminal through the one escaping rule, or a crafted name could move the
// cursor or retitle the window. Say takes nothing else: its arguments are
// Shown text (made only by ShownPath and ShownText, which escape), Literal
// pieces (text fixed in the program) and numbers, and its format is
// checked against them when the program is compiled. A std::string or a
// char pointer does not compile, so a message cannot print a raw path.
//
//   Say(io, "check", "%s: the path is longer than %d bytes", ShownPath(f), 259);
//   Say(io, "list", "%zu file%s left out", n, Plural(n));
#ifndef MVRA_APP_OUTPUT_SAY_H_
#define MVRA_APP_OUTPUT_SAY_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/output/io.h"

namespace mvra::app {

// Text that is fit for the terminal: a path or an outside text after the
// escaping rule of app/render/text.h.
class Shown {
 public:
  const char* c_str() const { return text_.c_str(); }
  const std::string& str() const { return text_; }

 private:
  explicit Shown(std::string text) : text_(std::move(text)) {}
  friend Shown ShownPath(std::string_view path);
  friend Shown ShownText(std::string_view cp932);
  std::string text_;
};

// ShowPath and ShowText of app/render/text.h, as Shown.
Shown ShownPath(std::string_view path);
Shown ShownText(std::string_view cp932);

// A piece of text fixed in the program (only a constant makes one).
class Literal {
 public:
  consteval Literal(const char* text) : text_(text) {}  // NOLINT: a literal is one
  const char* c_str() const { return text_; }

 private:
  const char* text_;
};

// "" for one, "s" for any other count (or the words given).
constexpr Literal Plural(std::size_t n, Literal one = "", Literal many = "s") {
  return n == 1 ? one : many;
}

namespace say_internal {

void FormatMismatch();  // not constexpr: reaching it makes a format fail to compile

// What a printf conversion takes: 's' text, 'i' an integer of `size`
// bytes, 'f' a double.
struct Conversion {
  char kind;
  std::size_t size;
};

template <class T>
constexpr Conversion ArgOf() {
  if constexpr (std::is_same_v<T, Shown> || std::is_same_v<T, Literal>) {
    return {'s', 0};
  } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    // printf promotes the small integers to int.
    return {'i', sizeof(T) < sizeof(int) ? sizeof(int) : sizeof(T)};
  } else if constexpr (std::is_floating_point_v<T>) {
    return {'f', sizeof(double)};
  } else {
    static_assert(sizeof(T) == 0, "Say takes Shown text, a Literal or a number (a flag in words)");
    return {'?', 0};
  }
}

// Checks each conversion of `format` against the argument it takes.
consteval void Check(const char* format, const Conversion* args, std::size_t count) {
  std::size_t used = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    std::size_t size = sizeof(int);
    if (*p == 'z') {
      size = sizeof(std::size_t);
      ++p;
    } else if (*p == 'l' && p[1] == 'l') {
      size = sizeof(long long);
      p += 2;
    } else if (*p == 'l') {
      size = sizeof(long);
      ++p;
    }
    if (used == count) FormatMismatch();  // more conversions than arguments
    const Conversion a = args[used++];
    switch (*p) {
      case 's':
        if (a.kind != 's') FormatMismatch();
        break;
      case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
        if (a.kind != 'i' || a.size != size) FormatMismatch();
        break;
      case 'f': case 'g': case 'e':
        if (a.kind != 'f') FormatMismatch();
        break;
      default:
        FormatMismatch();  // a conversion Say does not take ('*' widths, %p, %n)
    }
  }
  if (used != count) FormatMismatch();  // more arguments than conversions
}

inline const char* Pass(const Shown& s) { return s.c_str(); }
inline const char* Pass(Literal l) { return l.c_str(); }
template <class T>
  requires std::is_arithmetic_v<T>
T Pass(T v) {
  return v;
}

}  // namespace say_internal

// A format checked against the arguments Say is given.
template <class... Args>
class SayFormat {
 public:
  consteval SayFormat(const char* text) : text_(text) {  // NOLINT: a literal is one
    constexpr say_internal::Conversion kArgs[sizeof...(Args) + 1] = {
        say_internal::ArgOf<Args>()..., {'-', 0}};
    say_internal::Check(text, kArgs, sizeof...(Args));
  }
  const char* text() const { return text_; }

 private:
  const char* text_;
};

namespace say_internal {

// The message of `format` and `args`, the lead before it and a line end
// after it.
template <class... Args>
std::string Line(std::string lead, const char* format, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    lead += format;
  } else {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    const int n = std::snprintf(nullptr, 0, format, Pass(args)...);
    if (n > 0) {
      const std::size_t at = lead.size();
      lead.resize(at + static_cast<std::size_t>(n) + 1);
      std::snprintf(lead.data() + at, static_cast<std::size_t>(n) + 1, format, Pass(args)...);
      lead.resize(at + static_cast<std::size_t>(n));
    }
#pragma GCC diagnostic pop
  }
  lead += '\n';
  return lead;
}

// One write, so that the messages of processes that share a terminal do
// not cut into each other's lines.
void Write(const Output& io, const std::string& line);

}  // namespace say_internal

// Prints MESSAGE and a line end on err: a line that goes on a message
// ("  what to do: ...").
template <class... Args>
void SayMore(const Output& io, SayFormat<std::type_identity_t<Args>...> format,
             const Args&... args) {
  say_internal::Write(io, say_internal::Line(std::string(), format.text(), args...));
}

// Prints "mvra COMMAND: MESSAGE" and a line end on err ("mvra: MESSAGE"
// for a null command).
template <class... Args>
void Say(const Output& io, const char* command, SayFormat<std::type_identity_t<Args>...> format,
         const Args&... args) {
  std::string lead = "mvra";
  if (command != nullptr) lead += std::string(" ") + command;
  lead += ": ";
  say_internal::Write(io, say_internal::Line(std::move(lead), format.text(), args...));
}

}  // namespace mvra::app

#endif  // MVRA_APP_OUTPUT_SAY_H_
