#include "app/catalog/fleet_read.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/output/say.h"
#include "app/session/settings.h"

#ifdef MVRA_HAVE_PQ
#include <nlohmann/json.hpp>

#include "app/catalog/server.h"
#include "app/rules/rules.h"
#endif

namespace mvra::app {
namespace {

#ifdef MVRA_HAVE_PQ
using json = nlohmann::json;

using Row = ServerConnection::Row;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unhex(const json& v, std::string* out) {
  if (!v.is_string()) return false;
  const std::string& s = v.get_ref<const std::string&>();
  if (s.size() % 2 != 0) return false;
  out->clear();
  for (std::size_t i = 0; i < s.size(); i += 2) {
    const int hi = HexDigit(s[i]);
    const int lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

std::uint32_t U32(const std::string& in, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 0; k < 4; ++k) {
    v |= std::uint32_t{static_cast<unsigned char>(in[at + static_cast<std::size_t>(k)])} << (8 * k);
  }
  return v;
}

// One record's content as an office pushed it (docs/catalog.md), every
// member checked; false for a row that is not one.
class Content {
 public:
  explicit Content(const json& doc) : doc_(doc) {}
  bool ok() const { return ok_; }

  std::int64_t Int(const char* key, std::int64_t low, std::int64_t high) {
    const auto it = doc_.find(key);
    if (it == doc_.end() || !it->is_number_integer()) return ok_ = false, 0;
    const std::int64_t v = it->get<std::int64_t>();
    if (v < low || v > high) return ok_ = false, 0;
    return v;
  }
  std::int32_t I32(const char* key) {
    return static_cast<std::int32_t>(Int(key, INT32_MIN, INT32_MAX));
  }
  std::uint32_t U32Of(const char* key) {
    return static_cast<std::uint32_t>(Int(key, 0, UINT32_MAX));
  }
  std::string Text(const char* key) {
    const auto it = doc_.find(key);
    if (it == doc_.end() || !it->is_string()) return ok_ = false, std::string();
    return it->get<std::string>();
  }
  std::string Bytes(const char* key) {
    std::string out;
    const auto it = doc_.find(key);
    if (it == doc_.end() || !Unhex(*it, &out)) ok_ = false;
    return out;
  }
  // A code page 932 name into the library's field of `width` bytes, cut
  // to leave its terminator.
  void Field(const char* key, char* field, std::size_t width) {
    const std::string bytes = Bytes(key);
    std::memset(field, 0, width);
    std::memcpy(field, bytes.data(), std::min(bytes.size(), width - 1));
  }

 private:
  const json& doc_;
  bool ok_ = true;
};

bool EntryOf(const json& doc, CatalogEntry* e) {
  if (!doc.is_object()) return false;
  Content c(doc);
  OptData_BasicInfo& b = e->figures.info;
  RecordFigures& f = e->figures;
  e->path = c.Text("path");
  e->status = c.I32("status");
  e->problem = c.Text("problem");
  f.kind = c.Text("kind") == "day" ? RecordKind::kDay : RecordKind::kOperation;
  if (e->status != 0) return c.ok();
  b.lReadTime = c.I32("read_time");
  b.lDriverCode = c.I32("driver_code");
  c.Field("driver_name", b.szDriverName, sizeof b.szDriverName);
  c.Field("driver_post", b.szDriverPostName, sizeof b.szDriverPostName);
  b.lShareCode = c.I32("share_code");
  c.Field("share_name", b.szShareName, sizeof b.szShareName);
  b.lCarCode = c.I32("car_code");
  c.Field("car_name", b.szCarName, sizeof b.szCarName);
  b.lRecStartTime = c.I32("rec_start");
  b.lRecEndTime = c.I32("rec_end");
  b.lWorkDayNum = c.I32("work_days");
  b.lWorkTime = c.I32("work_time");
  b.lRecStartDistance = c.I32("start_distance");
  b.lRecEndDistance = c.I32("end_distance");
  b.lMaxSpd = c.I32("info_max_speed");
  const std::uint32_t max_at = c.U32Of("info_max_speed_at");
  b.lMaxSpdTime = static_cast<std::int32_t>(max_at / 2);
  b.lMaxSpdTime05sec = static_cast<std::int32_t>(max_at % 2);
  char* tolls[] = {b.szEtcTollName1, b.szEtcTollName2, b.szEtcTollName3, b.szEtcTollName4,
                   b.szEtcTollName5, b.szEtcTollName6, b.szEtcTollName7, b.szEtcTollName8};
  for (int k = 0; k < 8; ++k) {
    const std::string key = "toll" + std::to_string(k + 1);
    c.Field(key.c_str(), tolls[k], sizeof b.szEtcTollName1);
  }
  f.start = c.U32Of("start");
  f.end = c.U32Of("end");
  f.distance = c.I32("distance");
  f.max_speed = c.I32("max_speed");
  f.max_speed_at = c.U32Of("max_speed_at");
  f.running_time = c.I32("running_time");
  f.longest_driving = c.I32("longest_driving");
  f.longest_driving_from = c.U32Of("longest_driving_from");
  e->rules.limits = c.Text("rule_limits");
  e->rules.day24 = c.Int("day24", 0, 1) != 0;
  e->rules.first_move = c.U32Of("first_move");
  const std::string stops = c.Bytes("stops");
  const std::string driving = c.Bytes("driving");
  if (!c.ok()) return false;
  // Rule data that does not read back whole is as good as none.
  if (stops.size() % 9 != 0 || driving.size() % 4 != 0) {
    e->rules = RecordRuleData{};
    return true;
  }
  for (std::size_t at = 0; at < stops.size(); at += 9) {
    e->rules.stops.push_back({U32(stops, at), U32(stops, at + 4), stops[at + 8] != 0});
  }
  for (std::size_t at = 0; at < driving.size(); at += 4) e->rules.driving.push_back(U32(driving, at));
  e->has_rules = !e->rules.limits.empty();
  if (!e->has_rules) e->rules = RecordRuleData{};
  return true;
}

bool FindingsOf(const json& doc, std::vector<rules::Finding>* out) {
  if (!doc.is_object() || !doc.contains("findings") || !doc["findings"].is_array()) return false;
  for (const json& item : doc["findings"]) {
    if (!item.is_object()) return false;
    Content c(item);
    rules::Finding f;
    const std::string rule = c.Text("rule");
    f.start = c.U32Of("start");
    f.end = c.U32Of("end");
    f.unit = rules::FindingUnit(c.Text("unit"));
    f.value = static_cast<double>(c.Int("figure", INT64_MIN / 2, INT64_MAX / 2));
    f.decimals = static_cast<int>(c.Int("decimals", 0, 6));
    f.what = c.Text("what");
    if (!c.ok() || !rules::RuleOfName(rule, &f.rule) || *f.unit == '\0') return false;
    out->push_back(std::move(f));
  }
  return true;
}

// The text of a column that is not NULL; "" for NULL.
const std::string& Text(const Row& row, std::size_t at) {
  static const std::string kNone;
  return at < row.size() && row[at] ? *row[at] : kNone;
}

bool ReadRows(ServerConnection& server, FleetRows* out, std::string* error, FleetFailure* why) {
  *why = FleetFailure::kRefused;
  if (std::string problem = server.VersionProblem(); !problem.empty()) {
    *error = std::move(problem);
    return false;
  }
  // One snapshot for both tables; read only, whatever the role may do.
  std::vector<Row> records, findings;
  if (!server.Query("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", {}, nullptr, error) ||
      !server.Query("SELECT office, key, content FROM mvra.records WHERE NOT deleted "
                    "ORDER BY office, key",
                    {}, &records, error) ||
      !server.Query("SELECT office, key, content FROM mvra.findings WHERE NOT deleted "
                    "ORDER BY office, key",
                    {}, &findings, error) ||
      !server.Query("COMMIT", {}, nullptr, error)) {
    *error = "the catalog server's rows cannot be read: " + *error;
    return false;
  }
  for (const Row& row : records) {
    CatalogEntry e;
    const json doc = json::parse(Text(row, 2), nullptr, false);
    if (!EntryOf(doc, &e)) {
      e = CatalogEntry{};
      e.status = -1;
      e.problem = "the catalog server's row of it is not one this mvra reads";
    }
    e.path = Text(row, 1);  // the office's own name of its file: shown, never opened
    out->offices[Text(row, 0)].push_back(std::move(e));
  }
  std::map<std::pair<std::string, std::string>, CatalogEntry*> by_key;
  for (auto& [office, rows] : out->offices) {
    for (CatalogEntry& e : rows) by_key[{office, e.path}] = &e;
  }
  for (const Row& row : findings) {
    const auto it = by_key.find({Text(row, 0), Text(row, 1)});
    if (it == by_key.end() || !it->second->has_rules) continue;
    CatalogEntry& e = *it->second;
    const json doc = json::parse(Text(row, 2), nullptr, false);
    if (!FindingsOf(doc, &e.rules.findings)) {
      // Findings this mvra cannot take: the record's rule data is none.
      e.has_rules = false;
      e.rules = RecordRuleData{};
    }
  }
  *why = FleetFailure::kNone;
  return true;
}
#endif

}  // namespace

bool ReadFleet(const std::string& ini, FleetRows* out, std::string* error, FleetFailure* why) {
  const std::string server = ReadCatalogServerSettings(ini).server;
  if (server.empty()) {
    *error = "the settings name no catalog server: set [Catalog] Server= to the fleet's "
             "PostgreSQL database (docs/catalog.md)";
    *why = FleetFailure::kNoServer;
    return false;
  }
#ifdef MVRA_HAVE_PQ
  bool refused = false;
  const std::unique_ptr<ServerConnection> connection =
      ServerConnection::Open(server, error, &refused);
  if (connection == nullptr) {
    *why = refused ? FleetFailure::kNoServer : FleetFailure::kNoAnswer;
    return false;
  }
  return ReadRows(*connection, out, error, why);
#else
  (void)out;
  *error = "this mvra is built without the catalog server's client (libpq)";
  *why = FleetFailure::kNotBuiltIn;
  return false;
#endif
}

int ReadFleetFor(const Output& io, const char* command, const std::string& ini, FleetRows* out) {
  std::string error;
  FleetFailure why = FleetFailure::kNone;
  if (ReadFleet(ini, out, &error, &why)) return kExitOk;
  Say(io, command, "%s", ShownPath(error));
  return why == FleetFailure::kNoServer || why == FleetFailure::kNotBuiltIn ? kExitUsage
                                                                            : kExitFailure;
}

void SayUnreadable(const Output& io, const char* command, const FleetListing& listing) {
  for (const Unreadable& u : listing.left_out.unreadable) {
    Say(io, command, "%s is left out: its office could not read it (%s)", ShownPath(u.file),
        ShownPath(u.what));
  }
}

}  // namespace mvra::app
