// Aligned tables for a terminal: cells of UTF-8 text in columns, padded
// by the columns the terminal gives them (an East Asian wide character
// takes two), numeric columns to the right.
#ifndef MVRA_APP_RENDER_TABLE_H_
#define MVRA_APP_RENDER_TABLE_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace mvra::app {

// Columns a terminal gives the UTF-8 text: East Asian wide characters take two.
std::size_t DisplayWidth(const std::string& utf8);

// Rows of cells printed in aligned columns; numeric columns to the right.
// Cells hold text as shown (control characters already escaped).
class Table {
 public:
  Table(std::vector<std::string> header, std::vector<bool> right);
  void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  void Print(std::FILE* out) const;

 private:
  std::vector<bool> right_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_TABLE_H_
