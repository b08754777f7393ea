#include "base/cp932_unicode.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace mvra {
namespace {

// Trail bytes run from 0x40 to 0xFC, which makes 189 columns in a row.
constexpr int kTrailFirst = 0x40;
constexpr int kTrailCount = 0xFD - kTrailFirst;

// A zero entry marks a pair without a character. Entries have 16 bits, so no code point above
// U+FFFF can be encoded.
constexpr std::uint16_t kDoubleByte[][kTrailCount] = {
#include "base/cp932_table.inc"
};
constexpr int kRows = sizeof(kDoubleByte) / sizeof(kDoubleByte[0]);
static_assert(kRows == 60, "lead bytes 81-9F and E0-FC");

// The table row of a lead byte, or -1.
int LeadRow(unsigned char c) {
  if (c >= 0x81 && c <= 0x9F) return c - 0x81;
  // The second lead range follows the 31 rows of the first, so 0xE0 is row 31. RowLead must stay
  // the exact inverse.
  if (c >= 0xE0 && c <= 0xFC) return c - 0xE0 + (0xA0 - 0x81);
  return -1;
}

unsigned char RowLead(int row) {
  return static_cast<unsigned char>(row < 0xA0 - 0x81 ? 0x81 + row : 0xE0 + row - (0xA0 - 0x81));
}

// Each following byte carries six bits, for example U+3042 becomes E3 81 82.
void AppendUtf8(char32_t c, std::string* out) {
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

// Code point -> double-byte code, sorted by code point; several codes map
// to one code point in a few places (NEC and IBM extensions): the first
// in code order wins, as Windows encodes them.
const std::vector<std::pair<char32_t, std::uint16_t>>& ReverseTable() {
  // Built once and never freed, so the returned reference stays valid until the process ends.
  static const auto* table = [] {
    auto* t = new std::vector<std::pair<char32_t, std::uint16_t>>;
    for (int row = 0; row < kRows; ++row) {
      for (int i = 0; i < kTrailCount; ++i) {
        if (kDoubleByte[row][i] == 0) continue;
        t->emplace_back(kDoubleByte[row][i],
                        static_cast<std::uint16_t>(RowLead(row) << 8 | (kTrailFirst + i)));
      }
    }
    // Entries were added in ascending code order. A stable sort keeps that order among equal code
    // points, so the lower_bound in EncodeCp932 lands on the lowest code.
    std::stable_sort(t->begin(), t->end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return t;
  }();
  return *table;
}

}  // namespace

// `*pos` must be below text.size(), since the first byte is read unchecked.
char32_t DecodeCp932(std::string_view text, std::size_t* pos) {
  const auto c = static_cast<unsigned char>(text[*pos]);
  if (c < 0x80) {
    ++*pos;
    return c;
  }
  if (c >= 0xA1 && c <= 0xDF) {  // half-width katakana
    ++*pos;
    return 0xFF61 + (c - 0xA1);
  }
  const int row = LeadRow(c);
  if (row >= 0 && *pos + 1 < text.size()) {
    const auto t = static_cast<unsigned char>(text[*pos + 1]);
    // The range test has to come before the table lookup. When the pair fails, only the lead byte
    // is consumed: 81 20 gives U+FFFD and then a space.
    if (t >= kTrailFirst && t < kTrailFirst + kTrailCount && kDoubleByte[row][t - kTrailFirst]) {
      *pos += 2;
      return kDoubleByte[row][t - kTrailFirst];
    }
  }
  ++*pos;
  return 0xFFFD;
}

std::string Cp932ToUtf8(std::string_view text) {
  std::string out;
  // A double-byte character grows from two bytes to at most three, hence the extra half;
  // half-width katakana grow from one to three and may still cause a reallocation.
  out.reserve(text.size() + text.size() / 2);
  for (std::size_t pos = 0; pos < text.size();) AppendUtf8(DecodeCp932(text, &pos), &out);
  return out;
}

bool EncodeCp932(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
    return true;
  }
  if (c >= 0xFF61 && c <= 0xFF9F) {
    out->push_back(static_cast<char>(0xA1 + (c - 0xFF61)));
    return true;
  }
  const auto& table = ReverseTable();
  const auto it = std::lower_bound(table.begin(), table.end(), c,
                                   [](const auto& e, char32_t v) { return e.first < v; });
  // lower_bound gives the first entry not below `c`, which may be a larger code point or the end.
  if (it == table.end() || it->first != c) return false;
  out->push_back(static_cast<char>(it->second >> 8));
  out->push_back(static_cast<char>(it->second & 0xFF));
  return true;
}

bool DecodeUtf8(std::string_view text, std::size_t* pos, char32_t* c) {
  const std::size_t i = *pos;
  if (i >= text.size()) return false;
  const auto b = static_cast<unsigned char>(text[i]);
  int extra;
  char32_t v;
  if (b < 0x80) {
    extra = 0;
    v = b;
  } else if ((b & 0xE0) == 0xC0) {
    extra = 1;
    v = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2;
    v = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3;
    v = b & 0x07;
  } else {
    return false;
  }
  if (text.size() - i <= static_cast<std::size_t>(extra)) return false;
  for (int k = 1; k <= extra; ++k) {
    const auto t = static_cast<unsigned char>(text[i + k]);
    if ((t & 0xC0) != 0x80) return false;
    v = v << 6 | (t & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (v < kMin[extra] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
  *c = v;
  *pos = i + 1 + static_cast<std::size_t>(extra);
  return true;
}

bool Utf8ToCp932(std::string_view text, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < text.size();) {
    char32_t c;
    if (!DecodeUtf8(text, &i, &c) || !EncodeCp932(c, out)) return false;
  }
  return true;
}

std::string Utf16ToCp932(std::span<const std::uint8_t> utf16, bool big_endian) {
  const std::size_t units = utf16.size() / 2;
  const auto unit = [&](std::size_t i) -> char32_t {
    const std::uint8_t* b = utf16.data() + 2 * i;
    return big_endian ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]);
  };
  std::string out;
  out.reserve(units * 2);
  for (std::size_t i = 0; i < units; ++i) {
    char32_t c = unit(i);
    // D83D DE00 joins to U+1F600 and yields one '?', not two. A high surrogate without a low one
    // stays as it is, and the next unit is handled in its own round.
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == units) break;  // the pair's second half is cut off
      const char32_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (!EncodeCp932(c, &out)) out.push_back('?');
  }
  return out;
}

}  // namespace mvra
