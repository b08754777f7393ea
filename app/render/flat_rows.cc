#include "app/render/flat_rows.h"

#include "app/render/text.h"

namespace mvra::app {

std::string FixedText(std::int64_t scaled, int decimals) {
  JsonWriter j(0);
  j.Fixed(scaled, decimals);
  std::string text = j.str();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void FlatRowJson(JsonWriter& j, const std::vector<std::string_view>& columns, const FlatRow& row) {
  j.BeginObject();
  for (std::size_t c = 0; c < columns.size() && c < row.size(); ++c) {
    j.Key(columns[c]);
    const FlatCell& cell = row[c];
    switch (cell.kind) {
      case FlatCell::Kind::kText: j.String(cell.text); break;
      case FlatCell::Kind::kNumber: j.Fixed(cell.scaled, cell.decimals); break;
      case FlatCell::Kind::kNull: j.Null(); break;
    }
  }
  j.EndObject();
}

void FlatRowsJson(JsonWriter& j, const std::vector<std::string_view>& columns,
                  const std::vector<FlatRow>& rows) {
  j.BeginArray();
  for (const FlatRow& row : rows) FlatRowJson(j, columns, row);
  j.EndArray();
}

void FlatRowsCsv(CsvWriter& csv, const std::vector<std::string_view>& columns,
                 const std::vector<FlatRow>& rows) {
  std::vector<std::string> fields(columns.begin(), columns.end());
  csv.Row(fields);
  for (const FlatRow& row : rows) {
    fields.clear();
    for (const FlatCell& cell : row) {
      switch (cell.kind) {
        case FlatCell::Kind::kText: fields.push_back(ValidUtf8(cell.text)); break;
        case FlatCell::Kind::kNumber: fields.push_back(FixedText(cell.scaled, cell.decimals)); break;
        case FlatCell::Kind::kNull: fields.emplace_back(); break;
      }
    }
    csv.Row(fields);
  }
}

}  // namespace mvra::app
