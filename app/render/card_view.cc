#include "app/render/card_view.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/render/json.h"
#include "app/render/table.h"
#include "app/render/text.h"

namespace mvra::app {
namespace {

std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(v));
  return text;
}

// An end before the start gives no size.
bool SizeOf(const DirectoryEntry& e, std::uint64_t* size) {
  if (e.end < e.start) return false;
  *size = std::uint64_t{e.end} - e.start + 1;
  return true;
}

}  // namespace

void PrintCardDirectory(std::FILE* out, std::int32_t slot, std::int32_t code, const CardDirectory& dir) {
  std::fprintf(out, "slot:          %d\n", static_cast<int>(slot));
  std::fprintf(out, "driver code:   %08d\n", static_cast<int>(code));
  std::fprintf(out, "layout stamp:  %s\n", Hex(dir.layout_stamp).c_str());
  std::fprintf(out, "files:         %zu\n", dir.entries.size());
  if (dir.entries.empty()) return;
  // Names come from the card: shown escaped, the column as wide as the
  // widest of them shows on a terminal.
  std::size_t width = 11;
  for (const DirectoryEntry& e : dir.entries) width = std::max(width, DisplayWidth(ShowText(e.name)));
  std::string header = "NAME";
  header.append(width - header.size(), ' ');
  std::fprintf(out, "%-4s  %s  %-10s  %-10s  %10s  %s\n", "SLOT", header.c_str(), "START",
               "END", "SIZE", "STAMP");
  for (const DirectoryEntry& e : dir.entries) {
    std::uint64_t size = 0;
    const std::string size_text = SizeOf(e, &size) ? std::to_string(size) : "-";
    std::string name = ShowText(e.name);
    name.append(width - DisplayWidth(name), ' ');
    std::fprintf(out, "%-4d  %s  %s  %s  %10s  %s\n", e.slot, name.c_str(),
                 Hex(e.start).c_str(), Hex(e.end).c_str(), size_text.c_str(),
                 Hex(e.stamp).c_str());
  }
}

void PrintCardDirectoryJson(std::FILE* out, std::int32_t slot, std::int32_t code, const CardDirectory& dir) {
  JsonWriter json;
  json.BeginObject();
  json.Field("slot", static_cast<std::int64_t>(slot));
  json.Field("driver_code", static_cast<std::int64_t>(code));
  json.Field("layout_stamp", static_cast<std::int64_t>(dir.layout_stamp));
  json.Key("files").BeginArray();
  for (const DirectoryEntry& e : dir.entries) {
    json.BeginObject();
    json.Field("slot", e.slot);
    json.Key("name").Text(e.name);
    json.Field("start", static_cast<std::int64_t>(e.start));
    json.Field("end", static_cast<std::int64_t>(e.end));
    std::uint64_t size = 0;
    if (SizeOf(e, &size)) {
      json.Field("size", static_cast<std::int64_t>(size));
    } else {
      json.Key("size").Null();
    }
    json.Field("stamp", static_cast<std::int64_t>(e.stamp));
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  std::fputs(json.str().c_str(), out);
}

}  // namespace mvra::app
