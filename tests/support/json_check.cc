#include "support/json_check.h"

#include <cstdint>

namespace mvra::test {
namespace {

class Checker {
 public:
  Checker(std::string_view text, std::vector<std::string>* strings)
      : text_(text), strings_(strings) {}

  bool Document(std::string* why) {
    Space();
    const bool ok = Value(0) && (Space(), at_ == text_.size() || Fail("text after the value"));
    if (!ok) *why = error_ + " at byte " + std::to_string(at_);
    return ok;
  }

 private:
  bool Fail(const char* what) {
    if (error_.empty()) error_ = what;
    return false;
  }
  bool More() const { return at_ < text_.size(); }
  char Peek() const { return More() ? text_[at_] : '\0'; }
  void Space() {
    while (More() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++at_;
  }
  bool Literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return Fail("not a value");
    at_ += word.size();
    return true;
  }

  bool Value(int depth) {
    if (depth > 200) return Fail("nested too deep");
    switch (Peek()) {
      case '{': return Object(depth);
      case '[': return Array(depth);
      case '"': return String();
      case 't': return Literal("true");
      case 'f': return Literal("false");
      case 'n': return Literal("null");
      default: return Number();
    }
  }

  bool Object(int depth) {
    ++at_;
    Space();
    if (Peek() == '}') return ++at_, true;
    for (;;) {
      if (Peek() != '"') return Fail("a key expected");
      if (!String()) return false;
      Space();
      if (Peek() != ':') return Fail("':' expected");
      ++at_;
      Space();
      if (!Value(depth + 1)) return false;
      Space();
      if (Peek() == '}') return ++at_, true;
      if (Peek() != ',') return Fail("',' or '}' expected");
      ++at_;
      Space();
    }
  }

  bool Array(int depth) {
    ++at_;
    Space();
    if (Peek() == ']') return ++at_, true;
    for (;;) {
      if (!Value(depth + 1)) return false;
      Space();
      if (Peek() == ']') return ++at_, true;
      if (Peek() != ',') return Fail("',' or ']' expected");
      ++at_;
      Space();
    }
  }

  bool Digits() {
    const std::size_t from = at_;
    while (Peek() >= '0' && Peek() <= '9') ++at_;
    return at_ > from;
  }

  bool Number() {
    if (Peek() == '-') ++at_;
    if (Peek() == '0') {
      ++at_;
    } else if (!Digits()) {
      return Fail("not a value");
    }
    if (Peek() == '.' && (++at_, !Digits())) return Fail("digits expected after '.'");
    if (Peek() == 'e' || Peek() == 'E') {
      ++at_;
      if (Peek() == '+' || Peek() == '-') ++at_;
      if (!Digits()) return Fail("digits expected in the exponent");
    }
    return true;
  }

  static void Append(char32_t c, std::string* out) {
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }

  bool Hex4(char32_t* value) {
    *value = 0;
    for (int k = 0; k < 4; ++k, ++at_) {
      const char h = Peek();
      const int v = h >= '0' && h <= '9'   ? h - '0'
                    : h >= 'a' && h <= 'f' ? h - 'a' + 10
                    : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                           : -1;
      if (v < 0) return Fail("four hex digits expected after \\u");
      *value = *value << 4 | static_cast<char32_t>(v);
    }
    return true;
  }

  // One UTF-8 character of the string's raw text, checked whole.
  bool Utf8(std::string* out) {
    const auto c = static_cast<unsigned char>(Peek());
    const int follow = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2
                       : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
    if (follow < 0) return Fail("a byte that is not UTF-8");
    char32_t cp = c & (follow == 1 ? 0x1F : follow == 2 ? 0x0F : 0x07);
    for (int k = 1; k <= follow; ++k) {
      if (at_ + k >= text_.size()) return Fail("a cut UTF-8 character");
      const auto f = static_cast<unsigned char>(text_[at_ + k]);
      if ((f & 0xC0) != 0x80) return Fail("a byte that is not UTF-8");
      cp = cp << 6 | (f & 0x3F);
    }
    if ((follow == 2 && cp < 0x800) || (follow == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return Fail("an overlong form or a surrogate in UTF-8");
    }
    out->append(text_.substr(at_, static_cast<std::size_t>(follow) + 1));
    at_ += static_cast<std::size_t>(follow) + 1;
    return true;
  }

  bool String() {
    ++at_;
    std::string value;
    for (;;) {
      if (!More()) return Fail("a string without its closing quote");
      const auto c = static_cast<unsigned char>(Peek());
      if (c == '"') break;
      if (c < 0x20) return Fail("a raw control character in a string");
      if (c >= 0x80) {
        if (!Utf8(&value)) return false;
        continue;
      }
      ++at_;
      if (c != '\\') {
        value.push_back(static_cast<char>(c));
        continue;
      }
      const char e = Peek();
      ++at_;
      switch (e) {
        case '"': case '\\': case '/': value.push_back(e); break;
        case 'b': value.push_back('\b'); break;
        case 'f': value.push_back('\f'); break;
        case 'n': value.push_back('\n'); break;
        case 'r': value.push_back('\r'); break;
        case 't': value.push_back('\t'); break;
        case 'u': {
          char32_t cp = 0;
          if (!Hex4(&cp)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return Fail("a lone low surrogate");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            char32_t low = 0;
            if (text_.substr(at_, 2) != "\\u") return Fail("a lone high surrogate");
            at_ += 2;
            if (!Hex4(&low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("a lone high surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          Append(cp, &value);
          break;
        }
        default: return Fail("an unknown escape");
      }
    }
    ++at_;
    if (strings_ != nullptr) strings_->push_back(std::move(value));
    return true;
  }

  std::string_view text_;
  std::vector<std::string>* strings_;
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace

bool IsStrictJson(std::string_view text, std::string* why, std::vector<std::string>* strings) {
  return Checker(text, strings).Document(why);
}

}  // namespace mvra::test
