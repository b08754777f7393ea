#include "base/master_lines.h"

#include <cstring>
#include <string_view>

#include "base/sjis.h"
#include "base/text.h"

namespace mvra {
namespace {

// Text limits of the line's fields, in bytes without the terminator.
inline constexpr std::size_t kCrewNameChars = 16;
inline constexpr std::size_t kCrewTextChars = 32;
inline constexpr std::size_t kCarNameChars = 35;

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Field 1 (and crew field 6) as a decimal number: leading white space, an
// optional sign and the digits that follow; anything after them ignored; no
// digits give 0. False when the number does not fit 32 bits.
bool ParseNumber(std::string_view f, std::int32_t* value) {
  std::size_t k = 0;
  while (k < f.size() && IsSpace(f[k])) ++k;
  bool negative = false;
  if (k < f.size() && (f[k] == '+' || f[k] == '-')) negative = f[k++] == '-';
  std::int64_t v = 0;
  for (; k < f.size() && f[k] >= '0' && f[k] <= '9'; ++k) {
    v = v * 10 + (f[k] - '0');
    if (v > static_cast<std::int64_t>(INT32_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  *value = static_cast<std::int32_t>(v);
  return true;
}

// The first six fields of one line (without its line feed). Each comma or
// carriage return ends a field, and so does the end of a line that has no
// carriage return: a master saved with LF-only line ends gives its last
// field as a CR LF one does. A comma is never the second byte of a
// double-byte character.
struct Fields {
  std::string_view text[6];
  int count = 0;
};

Fields SplitFields(std::string_view line) {
  Fields f;
  std::size_t begin = 0;
  std::size_t k = 0;
  for (; k < line.size() && f.count < 6; k += sjis::CharLength(line, k)) {
    if (line[k] == ',' || line[k] == '\r') {
      f.text[f.count++] = line.substr(begin, k - begin);
      begin = k + 1;
    }
  }
  if (k >= line.size() && f.count < 6 && (line.empty() || line.back() != '\r')) {
    f.text[f.count++] = line.substr(begin);
  }
  return f;
}

// Copies a field cut to `chars` bytes (never splitting a double-byte
// character) into a record field of `width` bytes, zero-filled.
void CopyText(char* dst, std::size_t width, std::size_t chars, std::string_view src) {
  std::memset(dst, 0, width);
  CopyField(dst, chars + 1, src);
}

// Walks the lines of a master file in order, giving each one whose field
// 1 converts to a number its code and fields, until `visit` returns true.
template <typename Visit>
void ForEachLine(Bytes master, Visit visit) {
  const std::string_view all(reinterpret_cast<const char*>(master.data()), master.size());
  std::size_t start = 0;
  std::size_t from = 0;  // the byte just after a line feed is not a line end
  while (from < all.size()) {
    const std::size_t lf = all.find('\n', from);
    if (lf == std::string_view::npos) break;
    const Fields f = SplitFields(all.substr(start, lf - start));
    std::int32_t value = 0;
    if (f.count >= 1 && ParseNumber(f.text[0], &value) && visit(value, f)) return;
    start = lf + 1;
    from = lf + 2;
  }
}

// The fields of the first line whose field 1 converts to `code`; false
// when none does.
bool FindLine(Bytes master, std::int32_t code, Fields* found) {
  bool hit = false;
  ForEachLine(master, [&](std::int32_t value, const Fields& f) {
    if (value != code) return false;
    *found = f;
    return hit = true;
  });
  return hit;
}

std::map<std::int32_t, std::string> NamesOf(Bytes master, std::size_t width, std::size_t chars) {
  std::map<std::int32_t, std::string> names;
  ForEachLine(master, [&](std::int32_t code, const Fields& f) {
    if (names.count(code) != 0) return false;
    std::string field(width, '\0');
    CopyText(field.data(), width, chars, f.count >= 2 ? f.text[1] : std::string_view());
    names.emplace(code, std::string(FieldText(field.data(), width)));
    return false;
  });
  return names;
}

}  // namespace

Status FindCrewLine(Bytes master, std::int32_t code, CrewMasterRec* out) {
  Fields f;
  if (!FindLine(master, code, &f)) return kCrewNotFound;
  CrewMasterRec rec{};
  rec.lCrewCode = code;
  CopyText(rec.szCrewName, sizeof rec.szCrewName, kCrewNameChars, f.text[1]);
  CopyText(rec.szCrewField3, sizeof rec.szCrewField3, kCrewTextChars, f.text[2]);
  CopyText(rec.szCrewPostName, sizeof rec.szCrewPostName, kCrewTextChars, f.text[3]);
  std::int32_t field6 = 0;
  if (f.count >= 6 && ParseNumber(f.text[5], &field6)) rec.lCrewField6 = field6;
  *out = rec;
  return kOk;
}

Status FindCarLine(Bytes master, std::int32_t code, CarMasterRec* out) {
  Fields f;
  if (!FindLine(master, code, &f)) return kCarNotFound;
  CarMasterRec rec{};
  rec.lCarNumber = code;  // field 1 converted, equal to the code
  CopyText(rec.szCarName, sizeof rec.szCarName, kCarNameChars, f.text[1]);
  *out = rec;
  return kOk;
}

std::map<std::int32_t, std::string> CrewNames(Bytes master) {
  return NamesOf(master, sizeof(CrewMasterRec::szCrewName), kCrewNameChars);
}

std::map<std::int32_t, std::string> CarNames(Bytes master) {
  return NamesOf(master, sizeof(CarMasterRec::szCarName), kCarNameChars);
}

}  // namespace mvra
