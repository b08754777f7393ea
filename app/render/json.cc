#include "app/render/json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/render/text.h"

namespace mvra::app {

std::string JsonQuote(std::string_view bytes) {
  // A stray byte (raw code page 932 text, a cut character) would make the
  // whole document invalid.
  const std::string valid = ValidUtf8(bytes);
  const std::string_view utf8 = valid;
  std::string out = "\"";
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char ch = utf8[i];
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80 && (AsciiTerminal() || c == 0xC2)) {
      // A character past ASCII: escaped when the terminal takes ASCII
      // only, and always when it is a C1 control (U+0080..U+009F), which
      // some terminals obey.
      const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (i + n <= utf8.size()) {
        char32_t cp = n == 4 ? c & 0x07 : n == 3 ? c & 0x0F : n == 2 ? c & 0x1F : 0xFFFD;
        for (std::size_t k = 1; k < n; ++k) {
          cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        if (AsciiTerminal() || cp <= 0x9F) {
          char buf[16];
          if (cp > 0xFFFF) {
            const char32_t v = cp - 0x10000;
            std::snprintf(buf, sizeof buf, "\\u%04X\\u%04X", static_cast<unsigned>(0xD800 + (v >> 10)),
                          static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
          } else {
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
          }
          out += buf;
          i += n - 1;
          continue;
        }
      }
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", c);
          out += buf;
        } else {
          out.push_back(ch);
        }
    }
  }
  out += '"';
  return out;
}

void JsonWriter::NewLine() {
  if (indent_ == 0) return;
  out_ += '\n';
  out_.append(has_value_.size() * static_cast<std::size_t>(indent_), ' ');
}

void JsonWriter::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_value_.empty()) {
    if (has_value_.back()) out_ += ',';
    has_value_.back() = true;
    NewLine();
  }
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  out_ += '{';
  has_value_.push_back(false);
  return *this;
}

void JsonWriter::Close(char bracket) {
  const bool any = has_value_.back();
  has_value_.pop_back();
  if (any) NewLine();
  out_ += bracket;
}

JsonWriter& JsonWriter::EndObject() {
  Close('}');
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  out_ += '[';
  has_value_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  Close(']');
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  BeforeValue();
  out_ += JsonQuote(key);
  out_ += indent_ ? ": " : ":";
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view utf8) {
  BeforeValue();
  out_ += JsonQuote(utf8);
  return *this;
}

JsonWriter& JsonWriter::Text(std::string_view cp932) { return String(TextUtf8(cp932)); }

JsonWriter& JsonWriter::Path(std::string_view path) { return String(PathText(path)); }

JsonWriter& JsonWriter::Number(std::int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Fixed(std::int64_t scaled, int decimals) {
  BeforeValue();
  std::int64_t div = 1;
  for (int i = 0; i < decimals; ++i) div *= 10;
  const bool negative = scaled < 0;
  const std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(scaled)
                                     : static_cast<std::uint64_t>(scaled);
  if (negative) out_ += '-';
  out_ += std::to_string(mag / static_cast<std::uint64_t>(div));
  if (decimals > 0) {
    std::string frac = std::to_string(mag % static_cast<std::uint64_t>(div));
    out_ += '.';
    out_.append(static_cast<std::size_t>(decimals) - frac.size(), '0');
    out_ += frac;
  }
  return *this;
}

JsonWriter& JsonWriter::Double(double value) {
  BeforeValue();
  if (!std::isfinite(value)) {
    out_ += "null";
    return *this;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", value);
  // The shortest text that reads back as the same double.
  for (int precision = 1; precision < 17; ++precision) {
    char shorter[32];
    std::snprintf(shorter, sizeof shorter, "%.*g", precision, value);
    if (std::strtod(shorter, nullptr) == value) {
      std::snprintf(buf, sizeof buf, "%s", shorter);
      break;
    }
  }
  out_ += buf;
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
  return *this;
}

std::string JsonWriter::str() const {
  return has_value_.empty() && !out_.empty() ? out_ + "\n" : out_;
}

}  // namespace mvra::app
