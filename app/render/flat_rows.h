// Rows of named cells that a listing writes alike as JSON objects and as
// CSV lines, so that both forms hold the same rows and columns.
#ifndef MVRA_APP_RENDER_FLAT_ROWS_H_
#define MVRA_APP_RENDER_FLAT_ROWS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/render/csv.h"
#include "app/render/json.h"

namespace mvra::app {

struct FlatCell {
  enum class Kind { kText, kNumber, kNull };
  Kind kind = Kind::kNull;
  std::string text;       // kText: UTF-8
  std::int64_t scaled = 0;  // kNumber: `decimals` digits after the point
  int decimals = 0;
};

inline FlatCell TextCell(std::string utf8) { return {FlatCell::Kind::kText, std::move(utf8), 0, 0}; }
inline FlatCell NumberCell(std::int64_t scaled, int decimals = 0) {
  return {FlatCell::Kind::kNumber, {}, scaled, decimals};
}
inline FlatCell NullCell() { return {}; }

using FlatRow = std::vector<FlatCell>;

// The rows as a JSON array of objects keyed by `columns`.
void FlatRowsJson(JsonWriter& j, const std::vector<std::string_view>& columns,
                  const std::vector<FlatRow>& rows);
// One JSON object of a row.
void FlatRowJson(JsonWriter& j, const std::vector<std::string_view>& columns, const FlatRow& row);
// The header line and the rows as CSV: a number as JSON writes it, null
// as an empty field.
void FlatRowsCsv(CsvWriter& csv, const std::vector<std::string_view>& columns,
                 const std::vector<FlatRow>& rows);

// A scaled number as JSON writes it ("12.50", "-3").
std::string FixedText(std::int64_t scaled, int decimals);

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_FLAT_ROWS_H_
