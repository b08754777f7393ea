// mvra card [--slot N]: opens the library, checks the card in the reader
// and prints the card's driver code and its directory (every slot in use),
// as an aligned table or with --json as one JSON object.
//
// The library answers the card check and the driver code; it has no call
// that lists the directory, so the management block is read here through
// the reader driver directly, read-only (the only driver call made here).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/card/card_access.h"
#include "app/card/card_directory.h"
#include "command.h"
#include "app/render/json.h"
#include "app/session/library.h"
#include "app/render/table.h"
#include "app/render/text.h"
#include "mvra.h"
#include "vexio.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {"--slot", kIniOption, kLogOption};
constexpr const char* kFlags[] = {kJsonFlag};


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

void PrintTable(const Output& io, std::int32_t slot, std::int32_t code, const CardDirectory& dir) {
  std::fprintf(io.out, "slot:          %d\n", static_cast<int>(slot));
  std::fprintf(io.out, "driver code:   %08d\n", static_cast<int>(code));
  std::fprintf(io.out, "layout stamp:  %s\n", Hex(dir.layout_stamp).c_str());
  std::fprintf(io.out, "files:         %zu\n", dir.entries.size());
  if (dir.entries.empty()) return;
  // Names come from the card: shown escaped, the column as wide as the
  // widest of them shows on a terminal.
  std::size_t width = 11;
  for (const DirectoryEntry& e : dir.entries) width = std::max(width, DisplayWidth(ShowText(e.name)));
  std::string header = "NAME";
  header.append(width - header.size(), ' ');
  std::fprintf(io.out, "%-4s  %s  %-10s  %-10s  %10s  %s\n", "SLOT", header.c_str(), "START",
               "END", "SIZE", "STAMP");
  for (const DirectoryEntry& e : dir.entries) {
    std::uint64_t size = 0;
    const std::string size_text = SizeOf(e, &size) ? std::to_string(size) : "-";
    std::string name = ShowText(e.name);
    name.append(width - DisplayWidth(name), ' ');
    std::fprintf(io.out, "%-4d  %s  %s  %s  %10s  %s\n", e.slot, name.c_str(),
                 Hex(e.start).c_str(), Hex(e.end).c_str(), size_text.c_str(),
                 Hex(e.stamp).c_str());
  }
}

void PrintJson(const Output& io, std::int32_t slot, std::int32_t code, const CardDirectory& dir) {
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
  std::fputs(json.str().c_str(), io.out);
}

int ShowCard(const char* command, std::int32_t rw, std::int32_t slot, bool as_json,
             const Output& io) {
  const std::int32_t check = MVRA_CardCheck(rw, slot);
  if (check != 0) return CardFailure(io, command, slot, "no usable card", check);
  std::int32_t code = 0;
  if (const std::int32_t rc = MVRA_GetDriverCode(rw, slot, &code); rc != 0) {
    return CardFailure(io, command, slot, "the card's driver code cannot be read", rc);
  }
  std::vector<std::uint8_t> block;
  if (const std::int32_t rc = ReadManagementBlock(slot, &block); rc != 0) {
    return Failure(io, command,
                   "the management block of the card in slot " + std::to_string(slot) +
                       " cannot be read (driver status " + std::to_string(rc) +
                       "): take the card out, put it back and try again");
  }
  CardDirectory dir;
  ParseCardDirectory(block, &dir);
  if (as_json) {
    PrintJson(io, slot, code, dir);
  } else {
    PrintTable(io, slot, code, dir);
  }
  return kExitOk;
}

}  // namespace

int RunCard(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("card");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (!parsed.positional.empty()) return UsageError(io, self, "unexpected " + parsed.positional[0]);
  long long slot = 1;
  if (parsed.Has("--slot") && !ParseNumber(parsed.Get("--slot", ""), 1, 2, &slot)) {
    return UsageError(io, self, "--slot is 1 or 2");
  }
  const bool as_json = parsed.HasFlag(kJsonFlag);
  return WithLibrary(self.name, parsed, io, [&](std::int32_t rw) {
    return ShowCard(self.name, rw, static_cast<std::int32_t>(slot), as_json, io);
  });
}

}  // namespace mvra::cli
