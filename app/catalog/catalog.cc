#include "app/catalog/catalog.h"

#include <utility>

#if MVRA_HAVE_SQLITE

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <thread>

#include "base/calendar.h"

namespace mvra::app {
namespace {

// The one place of the schema's version; a catalog of version 4 gains the
// queue in place, one of an earlier one is copied aside and made anew when
// opened.
constexpr int kSchemaVersion = 5;
constexpr int kQueueSinceVersion = 5;
// "MVRA": tells a catalog of mvra (from schema 4 on) from another database.
constexpr std::int32_t kApplicationId = 0x4D565241;
constexpr int kBusyTimeoutMs = 30000;  // a writer holds the lock for one batch at most
constexpr int kOpenRetryMs = 20;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS records (
  path TEXT PRIMARY KEY,
  size INTEGER NOT NULL,
  mtime INTEGER NOT NULL,
  ctime INTEGER NOT NULL,
  file_id INTEGER NOT NULL,
  status INTEGER NOT NULL,
  problem TEXT NOT NULL DEFAULT '',
  kind TEXT NOT NULL DEFAULT 'operation',
  read_time INTEGER, driver_code INTEGER, driver_name BLOB, driver_post BLOB,
  share_code INTEGER, share_name BLOB, car_code INTEGER, car_name BLOB,
  rec_start INTEGER, rec_end INTEGER, work_days INTEGER, work_time INTEGER,
  start_distance INTEGER, end_distance INTEGER,
  info_max_speed INTEGER, info_max_speed_at INTEGER,
  toll1 BLOB, toll2 BLOB, toll3 BLOB, toll4 BLOB, toll5 BLOB, toll6 BLOB, toll7 BLOB, toll8 BLOB,
  start INTEGER, end INTEGER, distance INTEGER, max_speed INTEGER, max_speed_at INTEGER,
  running_time INTEGER, longest_driving INTEGER, longest_driving_from INTEGER,
  rule_limits TEXT NOT NULL DEFAULT '', day24 INTEGER NOT NULL DEFAULT 0, first_move INTEGER,
  stops BLOB, driving BLOB,
  checksum INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS records_start ON records(start);
CREATE TABLE IF NOT EXISTS findings (
  file TEXT NOT NULL REFERENCES records(path) ON DELETE CASCADE,
  rule TEXT NOT NULL,
  driver INTEGER NOT NULL,
  car INTEGER NOT NULL,
  start INTEGER NOT NULL,
  end INTEGER NOT NULL,
  value REAL NOT NULL,
  unit TEXT NOT NULL,
  figure INTEGER NOT NULL DEFAULT 0,
  decimals INTEGER NOT NULL DEFAULT 0,
  what TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS findings_file ON findings(file);
)sql";

// What waits to go to the catalog server: the latest state of each row
// (a record, its findings, its driving per day) changed since the last
// push, written in the transaction of the change. queue_state names the
// office the queue is kept for ('' for none: no server set) and the last
// revision given.
constexpr const char* kQueueSchema = R"sql(
CREATE TABLE IF NOT EXISTS queue (
  kind TEXT NOT NULL,
  key TEXT NOT NULL,
  office TEXT NOT NULL,
  revision INTEGER NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0,
  content TEXT,
  PRIMARY KEY (kind, key)
);
CREATE TABLE IF NOT EXISTS queue_state (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  office TEXT NOT NULL DEFAULT '',
  revision INTEGER NOT NULL DEFAULT 0
);
INSERT OR IGNORE INTO queue_state (id) VALUES (1);
)sql";
constexpr const char* kQueueColumns = "kind, key, office, revision, deleted, content";

// The record columns, in the order that Bind and Read walk them; the
// checksum covers them all.
constexpr const char* kRecordColumns =
    "path, size, mtime, ctime, file_id, status, problem, kind, read_time, driver_code, driver_name, "
    "driver_post, share_code, share_name, car_code, car_name, rec_start, rec_end, work_days, "
    "work_time, start_distance, end_distance, info_max_speed, info_max_speed_at, toll1, toll2, "
    "toll3, toll4, toll5, toll6, toll7, toll8, start, end, distance, max_speed, max_speed_at, "
    "running_time, longest_driving, longest_driving_from, rule_limits, day24, first_move, stops, "
    "driving";
constexpr int kRecordColumnCount = 45;
// The columns of a finding after its file, which the checksum of its
// record covers, in the order stored.
constexpr const char* kFindingColumns =
    "rule, driver, car, start, end, value, unit, figure, decimals, what";
constexpr int kFindingColumnCount = 10;

// Rule data as BLOBs: each stop as its start and end (4 bytes each, least
// significant first) and a byte that is 1 for a stop running to the end of
// the data; each day's driving as 4 bytes.
constexpr std::size_t kStopBytes = 9;

void PutU32(std::string* out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out->push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

std::uint32_t GetU32(const std::string& in, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 0; k < 4; ++k) {
    v |= std::uint32_t{static_cast<unsigned char>(in[at + static_cast<std::size_t>(k)])} << (8 * k);
  }
  return v;
}

std::string StopBytes(const std::vector<rules::Stop>& stops) {
  std::string out;
  for (const rules::Stop& s : stops) {
    PutU32(&out, s.start);
    PutU32(&out, s.end);
    out.push_back(s.to_end ? 1 : 0);
  }
  return out;
}

bool StopsOf(const std::string& in, std::vector<rules::Stop>* stops) {
  if (in.size() % kStopBytes != 0) return false;
  for (std::size_t at = 0; at < in.size(); at += kStopBytes) {
    stops->push_back({GetU32(in, at), GetU32(in, at + 4), in[at + 8] != 0});
  }
  return true;
}

std::string DayBytes(const std::vector<std::uint32_t>& days) {
  std::string out;
  for (std::uint32_t d : days) PutU32(&out, d);
  return out;
}

bool DaysOf(const std::string& in, std::vector<std::uint32_t>* days) {
  if (in.size() % 4 != 0) return false;
  for (std::size_t at = 0; at < in.size(); at += 4) days->push_back(GetU32(in, at));
  return true;
}

constexpr const char* kFolderClause = " WHERE ?1 = '' OR path = ?1 OR substr(path, 1, length(?1) + 1) = ?1 || '/'";

std::size_t FieldLength(const char* field, std::size_t width) {
  std::size_t n = 0;
  while (n < width && field[n] != '\0') ++n;
  return n;
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return rc_ == SQLITE_OK; }
  sqlite3_stmt* get() const { return stmt_; }

  void Int(int at, std::int64_t v) { sqlite3_bind_int64(stmt_, at, v); }
  void Real(int at, double v) { sqlite3_bind_double(stmt_, at, v); }
  void Text(int at, const std::string& v) {
    sqlite3_bind_text(stmt_, at, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  void Bytes(int at, const std::string& v) {
    sqlite3_bind_blob(stmt_, at, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  std::string ColumnBytes(int at) const {
    const void* b = sqlite3_column_blob(stmt_, at);
    return b == nullptr ? std::string()
                        : std::string(static_cast<const char*>(b),
                                      static_cast<std::size_t>(sqlite3_column_bytes(stmt_, at)));
  }
  void Blob(int at, const char* field, std::size_t width) {
    sqlite3_bind_blob(stmt_, at, field, static_cast<int>(FieldLength(field, width)),
                      SQLITE_TRANSIENT);
  }
  std::int64_t ColumnInt(int at) const { return sqlite3_column_int64(stmt_, at); }
  double ColumnReal(int at) const { return sqlite3_column_double(stmt_, at); }
  std::string ColumnText(int at) const {
    const unsigned char* t = sqlite3_column_text(stmt_, at);
    return t == nullptr ? std::string()
                        : std::string(reinterpret_cast<const char*>(t),
                                      static_cast<std::size_t>(sqlite3_column_bytes(stmt_, at)));
  }
  // A text column into a fixed field, NUL-terminated within it.
  void ColumnField(int at, char* field, std::size_t width) const {
    const void* b = sqlite3_column_blob(stmt_, at);
    std::size_t n = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, at));
    std::memset(field, 0, width);
    if (b == nullptr) return;
    if (n > width - 1) n = width - 1;
    std::memcpy(field, b, n);
  }

  int Step() { return sqlite3_step(stmt_); }
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

void BindEntry(Statement& s, const CatalogEntry& e) {
  const OptData_BasicInfo& b = e.figures.info;
  const RecordFigures& f = e.figures;
  int at = 1;
  s.Text(at++, e.path);
  s.Int(at++, e.stamp.size);
  s.Int(at++, e.stamp.mtime);
  s.Int(at++, e.stamp.ctime);
  s.Int(at++, e.stamp.file_id);
  s.Int(at++, e.status);
  s.Text(at++, e.problem);
  s.Text(at++, f.kind == RecordKind::kDay ? "day" : "operation");
  s.Int(at++, b.lReadTime);
  s.Int(at++, b.lDriverCode);
  s.Blob(at++, b.szDriverName, sizeof b.szDriverName);
  s.Blob(at++, b.szDriverPostName, sizeof b.szDriverPostName);
  s.Int(at++, b.lShareCode);
  s.Blob(at++, b.szShareName, sizeof b.szShareName);
  s.Int(at++, b.lCarCode);
  s.Blob(at++, b.szCarName, sizeof b.szCarName);
  s.Int(at++, b.lRecStartTime);
  s.Int(at++, b.lRecEndTime);
  s.Int(at++, b.lWorkDayNum);
  s.Int(at++, b.lWorkTime);
  s.Int(at++, b.lRecStartDistance);
  s.Int(at++, b.lRecEndDistance);
  s.Int(at++, b.lMaxSpd);
  s.Int(at++, std::int64_t{b.lMaxSpdTime} * 2 + (b.lMaxSpdTime05sec != 0 ? 1 : 0));
  const char* tolls[] = {b.szEtcTollName1, b.szEtcTollName2, b.szEtcTollName3, b.szEtcTollName4,
                         b.szEtcTollName5, b.szEtcTollName6, b.szEtcTollName7, b.szEtcTollName8};
  for (const char* t : tolls) s.Blob(at++, t, sizeof b.szEtcTollName1);
  s.Int(at++, f.start);
  s.Int(at++, f.end);
  s.Int(at++, f.distance);
  s.Int(at++, f.max_speed);
  s.Int(at++, f.max_speed_at);
  s.Int(at++, f.running_time);
  s.Int(at++, f.longest_driving);
  s.Int(at++, f.longest_driving_from);
  const bool rules = e.status == 0 && e.has_rules;
  s.Text(at++, rules ? e.rules.limits : std::string());
  s.Int(at++, rules && e.rules.day24 ? 1 : 0);
  s.Int(at++, rules ? e.rules.first_move : 0);
  s.Bytes(at++, rules ? StopBytes(e.rules.stops) : std::string());
  s.Bytes(at++, rules ? DayBytes(e.rules.driving) : std::string());
}

CatalogEntry ReadEntry(const Statement& s) {
  CatalogEntry e;
  OptData_BasicInfo& b = e.figures.info;
  RecordFigures& f = e.figures;
  int at = 0;
  auto i32 = [&] { return static_cast<std::int32_t>(s.ColumnInt(at++)); };
  auto u32 = [&] { return static_cast<std::uint32_t>(s.ColumnInt(at++)); };
  e.path = s.ColumnText(at++);
  e.stamp.size = s.ColumnInt(at++);
  e.stamp.mtime = s.ColumnInt(at++);
  e.stamp.ctime = s.ColumnInt(at++);
  e.stamp.file_id = s.ColumnInt(at++);
  e.status = i32();
  e.problem = s.ColumnText(at++);
  f.kind = s.ColumnText(at++) == "day" ? RecordKind::kDay : RecordKind::kOperation;
  b.lReadTime = i32();
  b.lDriverCode = i32();
  s.ColumnField(at++, b.szDriverName, sizeof b.szDriverName);
  s.ColumnField(at++, b.szDriverPostName, sizeof b.szDriverPostName);
  b.lShareCode = i32();
  s.ColumnField(at++, b.szShareName, sizeof b.szShareName);
  b.lCarCode = i32();
  s.ColumnField(at++, b.szCarName, sizeof b.szCarName);
  b.lRecStartTime = i32();
  b.lRecEndTime = i32();
  b.lWorkDayNum = i32();
  b.lWorkTime = i32();
  b.lRecStartDistance = i32();
  b.lRecEndDistance = i32();
  b.lMaxSpd = i32();
  const std::uint32_t max_at = u32();
  b.lMaxSpdTime = static_cast<std::int32_t>(max_at / 2);
  b.lMaxSpdTime05sec = static_cast<std::int32_t>(max_at % 2);
  char* tolls[] = {b.szEtcTollName1, b.szEtcTollName2, b.szEtcTollName3, b.szEtcTollName4,
                   b.szEtcTollName5, b.szEtcTollName6, b.szEtcTollName7, b.szEtcTollName8};
  for (char* t : tolls) s.ColumnField(at++, t, sizeof b.szEtcTollName1);
  f.start = u32();
  f.end = u32();
  f.distance = i32();
  f.max_speed = i32();
  f.max_speed_at = u32();
  f.running_time = i32();
  f.longest_driving = i32();
  f.longest_driving_from = u32();
  e.rules.limits = s.ColumnText(at++);
  e.rules.day24 = s.ColumnInt(at++) != 0;
  e.rules.first_move = u32();
  const bool stops = StopsOf(s.ColumnBytes(at++), &e.rules.stops);
  const bool days = DaysOf(s.ColumnBytes(at++), &e.rules.driving);
  // Rule data that does not read back whole is as good as none: the check
  // then decodes the record.
  e.has_rules = e.status == 0 && !e.rules.limits.empty() && stops && days;
  if (!e.has_rules) e.rules = RecordRuleData{};
  return e;
}

// Scale of a figure with `decimals` digits after the point.
double Scale(int decimals) {
  double scale = 1;
  for (int k = 0; k < decimals; ++k) scale *= 10;
  return scale;
}

// The checksum of a record: FNV-1a over the values of its row and of its
// findings as SQLite gives them back, each with its kind and length, so
// that a value changed, moved or lost behind SQLite's back shows.
class RowDigest {
 public:
  // The columns [first, first + count) of the current row of `s`.
  void Columns(sqlite3_stmt* s, int first, int count) {
    for (int at = first; at < first + count; ++at) {
      // The kind first: reading a value as another kind converts it.
      switch (sqlite3_column_type(s, at)) {
        case SQLITE_INTEGER: Tagged('i', static_cast<std::uint64_t>(sqlite3_column_int64(s, at))); break;
        case SQLITE_FLOAT: {
          const double v = sqlite3_column_double(s, at);
          std::uint64_t bits;
          std::memcpy(&bits, &v, sizeof bits);
          Tagged('f', bits);
          break;
        }
        case SQLITE_TEXT: {
          const unsigned char* t = sqlite3_column_text(s, at);
          Bytes(t, static_cast<std::size_t>(sqlite3_column_bytes(s, at)));
          break;
        }
        case SQLITE_BLOB: {
          const void* b = sqlite3_column_blob(s, at);
          Bytes(b, static_cast<std::size_t>(sqlite3_column_bytes(s, at)));
          break;
        }
        default: Bytes(nullptr, 0); break;  // NULL: as empty bytes
      }
    }
  }
  std::int64_t value() const { return static_cast<std::int64_t>(hash_); }

 private:
  void Byte(std::uint8_t b) {
    hash_ ^= b;
    hash_ *= 0x100000001B3ULL;
  }
  void Tagged(char tag, std::uint64_t v) {
    Byte(static_cast<std::uint8_t>(tag));
    for (int k = 0; k < 8; ++k) Byte(static_cast<std::uint8_t>(v >> (8 * k)));
  }
  void Bytes(const void* data, std::size_t n) {
    Tagged('b', n);
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t k = 0; k < n && p != nullptr; ++k) Byte(p[k]);
  }

  std::uint64_t hash_ = 0xCBF29CE484222325ULL;
};

bool IsBusy(int rc) { return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED; }
bool IsUnreadable(int rc) { return (rc & 0xFF) == SQLITE_NOTADB || (rc & 0xFF) == SQLITE_CORRUPT; }
// What SQLite answers when the file or its folder (for the journal) cannot
// be written.
bool IsReadOnly(int rc) {
  return (rc & 0xFF) == SQLITE_READONLY || (rc & 0xFF) == SQLITE_CANTOPEN ||
         (rc & 0xFF) == SQLITE_PERM;
}

// What a database file holds, read without writing to it.
// kForward: a catalog of the schema before the queue, which gains it in
// place.
enum class Holds { kNothing, kCurrent, kForward, kOlder, kNewer, kForeign };

struct Identity {
  Holds holds = Holds::kForeign;
  int version = 0;
};

// The columns of `table`; empty when there is no such table.
bool ColumnsOf(sqlite3* db, const char* table, std::set<std::string>* columns, int* rc) {
  const std::string sql = std::string("PRAGMA table_info(") + table + ")";
  Statement s(db, sql.c_str());
  if (!s.ok()) return *rc = sqlite3_errcode(db), false;
  while ((*rc = s.Step()) == SQLITE_ROW) columns->insert(s.ColumnText(1));
  return *rc == SQLITE_DONE;
}

bool HasColumns(const std::set<std::string>& have, const std::string& list) {
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(at, end - at);
    name.erase(0, name.find_first_not_of(' '));
    if (have.count(name) == 0) return false;
    at = end + 1;
  }
  return true;
}

// Returns SQLite's code of the first read that failed, else SQLITE_OK.
int Identify(sqlite3* db, Identity* id) {
  std::int64_t values[3] = {0, 0, 0};
  const char* reads[3] = {"PRAGMA application_id", "PRAGMA user_version",
                          "SELECT count(*) FROM sqlite_master"};
  for (int k = 0; k < 3; ++k) {
    Statement s(db, reads[k]);
    if (!s.ok()) return sqlite3_errcode(db);
    const int rc = s.Step();
    if (rc != SQLITE_ROW) return rc;
    values[k] = s.ColumnInt(0);
  }
  const std::int64_t app = values[0];
  id->version = static_cast<int>(values[1]);
  std::set<std::string> records;
  std::set<std::string> findings;
  std::set<std::string> queue;
  int rc = SQLITE_OK;
  if (!ColumnsOf(db, "records", &records, &rc) || !ColumnsOf(db, "findings", &findings, &rc) ||
      !ColumnsOf(db, "queue", &queue, &rc)) {
    return rc;
  }
  const bool tables = HasColumns(records, std::string(kRecordColumns) + ", checksum") &&
                      HasColumns(findings, std::string("file, ") + kFindingColumns);
  if (values[2] == 0 && app == 0 && id->version == 0) {
    id->holds = Holds::kNothing;
  } else if (app == kApplicationId) {
    if (id->version > kSchemaVersion) {
      id->holds = Holds::kNewer;
    } else if (id->version == kSchemaVersion) {
      id->holds = tables && HasColumns(queue, kQueueColumns) ? Holds::kCurrent : Holds::kForeign;
    } else if (id->version == kQueueSinceVersion - 1) {
      id->holds = tables ? Holds::kForward : Holds::kForeign;
    } else {
      id->holds = Holds::kOlder;
    }
  } else if (app == 0 && id->version >= 1 && id->version <= 3 &&
             HasColumns(records, "path, size")) {
    // Before schema 4 a catalog of mvra carried no application id.
    id->holds = Holds::kOlder;
  } else {
    id->holds = Holds::kForeign;
  }
  return SQLITE_OK;
}

// Identify in a read transaction of its own, so that its reads see one
// state of the file: another process making the catalog meanwhile commits
// its tables, application id and version at once, and a look between two of
// those reads would take the half-seen file for another program's.
int IdentifyAtOnce(sqlite3* db, Identity* id) {
  if (const int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
    return rc;
  }
  const int rc = Identify(db, id);
  sqlite3_exec(db, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  return rc;
}

// A connection to `name` with `flags`, waiting for a busy writer.
struct Connection {
  sqlite3* db = nullptr;
  int rc = SQLITE_OK;
};

// A connection is used by the one thread that holds its Catalog, so it
// goes without SQLite's own mutexes (taken around every column read).
Connection Connect(const std::string& name, int flags) {
  Connection c;
  c.rc = sqlite3_open_v2(name.c_str(), &c.db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (c.db != nullptr) {
    sqlite3_busy_timeout(c.db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(c.db, 1);
  }
  return c;
}

// "file:" URI of a path, for opening it with URI parameters.
std::string FileUri(const std::string& path) {
  std::string uri = "file:";
  for (const char c : path) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '?' || c == '#' || c == '%' || u < 0x21 || u >= 0x7F) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", u);
      uri += hex;
    } else {
      uri += (c == '\\') ? '/' : c;
    }
  }
  return uri;
}

}  // namespace

struct Catalog::Db {
  sqlite3* db = nullptr;
  // Seal's statements, prepared at its first call: a refresh seals every
  // row it writes. Each is reset after every use.
  std::unique_ptr<Statement> seal_row, seal_found, seal_update;
  ~Db() {
    seal_row.reset();
    seal_found.reset();
    seal_update.reset();
    sqlite3_close_v2(db);
  }

  std::string Error(const char* what) const {
    return std::string(what) + ": " + sqlite3_errmsg(db);
  }
  int Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
};

bool CatalogBuiltIn() { return true; }

Catalog::Catalog(std::unique_ptr<Db> db) : db_(std::move(db)) {}
Catalog::~Catalog() = default;

namespace {

constexpr const char* kReadOnlyWords =
    "the catalog cannot be written (the file or its folder is read-only)";

std::string CopyAsideName(const std::string& file, int version, int n) {
  return file + ".schema-" + std::to_string(version) + "-" + std::to_string(n);
}

// Copies the database of `db` whole to a new file beside `file`; "" when
// that fails (*error says why).
std::string CopyAside(sqlite3* db, const std::string& file, int version, std::string* error) {
  for (int n = 1; n < 1000; ++n) {
    const std::string aside = CopyAsideName(file, version, n);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(aside), ec)) continue;
    Statement s(db, "VACUUM INTO ?1");
    if (!s.ok()) break;
    s.Text(1, aside);
    if (s.Step() == SQLITE_DONE) return aside;
    // Another process took the name first: try the next one.
    if (!std::filesystem::exists(std::filesystem::path(aside), ec)) break;
  }
  *error = std::string("cannot copy the catalog of an earlier mvra aside: ") + sqlite3_errmsg(db);
  return "";
}

}  // namespace

std::unique_ptr<Catalog> Catalog::Open(const std::string& file, std::string* error,
                                       OpenFailure* why, bool read_only_ok) {
  OpenFailure unused;
  if (why == nullptr) why = &unused;
  *why = OpenFailure::kOther;
  auto db = std::make_unique<Db>();
  Connection c = Connect(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  db->db = c.db;
  if (c.rc != SQLITE_OK) {
    *error = db->db != nullptr ? db->Error("cannot open the catalog")
                               : "cannot open the catalog: out of memory";
    if (IsReadOnly(c.rc)) *why = OpenFailure::kReadOnly;
    return nullptr;
  }
  // What the file holds is read before anything is written to it: a
  // database that is not this schema's catalog is left as it is.
  Identity id;
  int rc = IdentifyAtOnce(db->db, &id);
  bool read_only = IsReadOnly(rc);
  auto refused = [&](Holds holds) {
    if (holds == Holds::kForeign) {
      *why = OpenFailure::kForeign;
      *error = "the catalog file is a database of another program, not a catalog of mvra";
    } else {
      *why = OpenFailure::kNewer;
      *error = "the catalog was made by a later mvra (schema " + std::to_string(id.version) +
               ", this mvra knows " + std::to_string(kSchemaVersion) + ")";
    }
    return nullptr;
  };
  if (!read_only && rc != SQLITE_OK) {
    if (IsUnreadable(rc)) *why = OpenFailure::kUnreadable;
    *error = IsUnreadable(rc) ? db->Error("the catalog file is not a readable database")
                              : db->Error("cannot read the catalog");
    return nullptr;
  }
  if (!read_only && (id.holds == Holds::kForeign || id.holds == Holds::kNewer)) {
    return refused(id.holds);
  }
  read_only = read_only || sqlite3_db_readonly(db->db, "main") == 1;
  if (!read_only) {
    // Switching a new file to write-ahead logging needs the file to itself
    // and reports a busy file at once, without the busy wait, while another
    // process does the same: that is waited for here.
    for (int waited = 0;; waited += kOpenRetryMs) {
      rc = db->Exec("PRAGMA journal_mode=WAL");
      if (!IsBusy(rc) || waited >= kBusyTimeoutMs) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(kOpenRetryMs));
    }
    if (rc == SQLITE_OK) rc = db->Exec("PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL");
    if (rc == SQLITE_OK) {
      rc = db->Exec("BEGIN IMMEDIATE");
      if (rc == SQLITE_OK) db->Exec("ROLLBACK");
    }
    read_only = IsReadOnly(rc);
    if (!read_only && rc != SQLITE_OK) {
      if (IsUnreadable(rc)) *why = OpenFailure::kUnreadable;
      *error = db->Error("cannot open the catalog");
      return nullptr;
    }
  }
  if (read_only) {
    if (!read_only_ok) {
      *why = OpenFailure::kReadOnly;
      *error = kReadOnlyWords;
      return nullptr;
    }
    // Read-only, and in write-ahead-log mode, a folder that cannot be
    // written holds no shared-memory file: the file is then read as it is.
    db = std::make_unique<Db>();
    db->db = Connect(file, SQLITE_OPEN_READONLY).db;
    rc = db->db == nullptr ? SQLITE_NOMEM : IdentifyAtOnce(db->db, &id);
    if (IsReadOnly(rc)) {
      db = std::make_unique<Db>();
      db->db = Connect(FileUri(file) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI).db;
      rc = db->db == nullptr ? SQLITE_NOMEM : IdentifyAtOnce(db->db, &id);
    }
    if (rc != SQLITE_OK) {
      if (IsUnreadable(rc)) *why = OpenFailure::kUnreadable;
      *error = db->db == nullptr ? std::string("cannot open the catalog: out of memory")
                                 : db->Error("cannot read the catalog");
      return nullptr;
    }
    if (id.holds == Holds::kForeign || id.holds == Holds::kNewer) return refused(id.holds);
    if (id.holds != Holds::kCurrent && id.holds != Holds::kForward) {
      *why = OpenFailure::kReadOnly;
      *error = std::string(kReadOnlyWords) + ", and it " +
               (id.holds == Holds::kNothing ? "is empty" : "is of an earlier mvra");
      return nullptr;
    }
    auto catalog = std::unique_ptr<Catalog>(new Catalog(std::move(db)));
    catalog->read_only_ = true;
    *why = OpenFailure::kNone;
    return catalog;
  }

  // An older catalog of ours goes aside whole before its tables are made
  // anew, so that nothing it held is lost.
  std::string aside;
  if (id.holds == Holds::kOlder) {
    aside = CopyAside(db->db, file, id.version, error);
    if (aside.empty()) return nullptr;
  }
  const int old_version = id.version;
  // The schema is made, or checked, under the write lock, so that two
  // processes that find no catalog make it once.
  if (db->Exec("BEGIN IMMEDIATE") != SQLITE_OK) {
    *error = db->Error("cannot lock the catalog");
    return nullptr;
  }
  rc = Identify(db->db, &id);
  bool ok = rc == SQLITE_OK;
  std::string notice;
  if (!ok) {
    if (IsUnreadable(rc)) *why = OpenFailure::kUnreadable;
    *error = db->Error("cannot read the catalog");
  } else if (id.holds == Holds::kForeign || id.holds == Holds::kNewer) {
    refused(id.holds);
    ok = false;
  } else if (id.holds == Holds::kOlder && aside.empty()) {
    // Made older between the two looks: another program is at work on it.
    *error = "the catalog changed while it was opened: try again";
    ok = false;
  } else if (id.holds == Holds::kForward) {
    // Its rows stay: the queue is added beside them.
    const std::string sql =
        std::string(kQueueSchema) + "PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";";
    ok = db->Exec(sql.c_str()) == SQLITE_OK;
    if (!ok) *error = db->Error("cannot add the queue to the catalog");
  } else if (id.holds == Holds::kNothing || id.holds == Holds::kOlder) {
    const std::string sql =
        std::string(id.holds == Holds::kOlder
                        ? "DROP TABLE IF EXISTS findings; DROP TABLE IF EXISTS records;"
                        : "") +
        kSchema + kQueueSchema + "PRAGMA application_id=" + std::to_string(kApplicationId) +
        "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";";
    ok = db->Exec(sql.c_str()) == SQLITE_OK;
    if (!ok) {
      if (IsUnreadable(sqlite3_errcode(db->db))) *why = OpenFailure::kUnreadable;
      *error = db->Error("cannot make the catalog's tables");
    } else if (id.holds == Holds::kOlder) {
      notice = "the catalog of an earlier mvra (schema " + std::to_string(old_version) +
               ") is kept as " + aside + "; a new one is made, and every record file is decoded "
               "again";
    }
  }
  if (ok && db->Exec("COMMIT") != SQLITE_OK) {
    *error = db->Error("cannot make the catalog's tables");
    ok = false;
  }
  if (!ok) db->Exec("ROLLBACK");
  // Another process made the new catalog between the copy and the lock;
  // its own copy keeps the old one.
  if (!aside.empty() && notice.empty()) {
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(aside), ec);
  }
  if (!ok) return nullptr;
  *why = OpenFailure::kNone;
  auto catalog = std::unique_ptr<Catalog>(new Catalog(std::move(db)));
  catalog->notice_ = std::move(notice);
  return catalog;
}

namespace {

// The BLOB columns of a record, which its queued content holds as
// hexadecimal text.
bool IsBlobColumn(const std::string& name) {
  static const std::set<std::string> kBlobs = {
      "driver_name", "driver_post", "share_name", "car_name", "toll1", "toll2", "toll3",
      "toll4",       "toll5",       "toll6",      "toll7",    "toll8", "stops", "driving"};
  return kBlobs.count(name) != 0;
}

// The SQL giving a record's queued content: a JSON object of its columns.
std::string RecordContentSql() {
  std::string pairs;
  const std::string list = kRecordColumns;
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(at, end - at);
    name.erase(0, name.find_first_not_of(' '));
    if (!pairs.empty()) pairs += ", ";
    pairs += "'" + name + "', " + (IsBlobColumn(name) ? "hex(" + name + ")" : name);
    at = end + 1;
  }
  return "SELECT json_object(" + pairs + "), start, driving FROM records WHERE path = ?1";
}

constexpr const char* kFindingsContentSql =
    "SELECT json_object('findings', json_group_array(json_object('rule', rule, 'driver', driver, "
    "'car', car, 'start', start, 'end', end, 'value', value, 'unit', unit, 'figure', figure, "
    "'decimals', decimals, 'what', what))) FROM (SELECT * FROM findings WHERE file = ?1 "
    "ORDER BY rowid)";

// A record's driving per calendar day as queued content; "" when it has
// none (no rule data).
std::string DaysContent(std::uint32_t start, const std::string& driving) {
  std::vector<std::uint32_t> days;
  if (driving.empty() || !DaysOf(driving, &days)) return "";
  std::int64_t year = 0;
  int month = 0;
  int day = 0;
  CivilFromDays(static_cast<std::int64_t>(start / 2) / 86400, &year, &month, &day);
  char first[32];
  std::snprintf(first, sizeof first, "%04lld-%02d-%02d", static_cast<long long>(year), month, day);
  std::string out = std::string("{\"first_day\":\"") + first + "\",\"driving\":[";
  for (std::size_t i = 0; i < days.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(days[i]);
  }
  return out + "]}";
}

// The office the queue is kept for and the last revision given.
struct QueueState {
  std::string office;
  std::int64_t revision = 0;
};

bool ReadQueueState(sqlite3* db, QueueState* state) {
  Statement s(db, "SELECT office, revision FROM queue_state WHERE id = 1");
  if (!s.ok() || s.Step() != SQLITE_ROW) return false;
  state->office = s.ColumnText(0);
  state->revision = s.ColumnInt(1);
  return true;
}

// A revision above every one given before and above the time now in
// microseconds, so that a catalog made anew still gives revisions above
// those the server holds from the old one.
std::int64_t NextRevision(QueueState* state) {
  const std::int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  state->revision = std::max(state->revision + 1, now);
  return state->revision;
}

// Queues the current state of the records `paths` (a tombstone for one
// that is gone), inside the caller's transaction. Nothing when the queue
// is kept for no office.
bool EnqueuePaths(sqlite3* db, std::span<const std::string> paths) {
  QueueState state;
  if (!ReadQueueState(db, &state)) return false;
  if (state.office.empty() || paths.empty()) return true;
  Statement record(db, RecordContentSql().c_str());
  Statement findings(db, kFindingsContentSql);
  Statement put(db,
                "INSERT INTO queue (kind, key, office, revision, deleted, content) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (kind, key) DO UPDATE SET "
                "office = excluded.office, revision = excluded.revision, "
                "deleted = excluded.deleted, content = excluded.content");
  Statement save(db, "UPDATE queue_state SET revision = ?1 WHERE id = 1");
  if (!record.ok() || !findings.ok() || !put.ok() || !save.ok()) return false;
  auto queue = [&](const char* kind, const std::string& key, const std::string* content) {
    put.Text(1, kind);
    put.Text(2, key);
    put.Text(3, state.office);
    put.Int(4, NextRevision(&state));
    put.Int(5, content == nullptr ? 1 : 0);
    if (content != nullptr) put.Text(6, *content);
    const bool ok = put.Step() == SQLITE_DONE;
    put.Reset();
    return ok;
  };
  bool ok = true;
  for (std::size_t i = 0; ok && i < paths.size(); ++i) {
    const std::string& path = paths[i];
    record.Text(1, path);
    const int rc = record.Step();
    if (rc == SQLITE_ROW) {
      const std::string content = record.ColumnText(0);
      const std::string days =
          DaysContent(static_cast<std::uint32_t>(record.ColumnInt(1)), record.ColumnBytes(2));
      findings.Text(1, path);
      ok = findings.Step() == SQLITE_ROW;
      const std::string found = ok ? findings.ColumnText(0) : std::string();
      findings.Reset();
      ok = ok && queue("record", path, &content) && queue("findings", path, &found) &&
           queue("days", path, days.empty() ? nullptr : &days);
    } else {
      ok = rc == SQLITE_DONE && queue("record", path, nullptr) &&
           queue("findings", path, nullptr) && queue("days", path, nullptr);
    }
    record.Reset();
  }
  save.Int(1, state.revision);
  return ok && save.Step() == SQLITE_DONE;
}

}  // namespace

bool Catalog::KeepQueueFor(const std::string& office) {
  if (read_only_) return true;
  QueueState state;
  if (!ReadQueueState(db_->db, &state)) return error_ = db_->Error("cannot read the queue"), false;
  if (state.office == office) return true;
  if (db_->Exec("BEGIN IMMEDIATE") != SQLITE_OK) {
    return error_ = db_->Error("cannot lock the catalog"), false;
  }
  bool ok = ReadQueueState(db_->db, &state);
  if (ok && state.office != office) {
    Statement set(db_->db, "UPDATE queue_state SET office = ?1 WHERE id = 1");
    ok = set.ok() && db_->Exec("DELETE FROM queue") == SQLITE_OK;
    if (ok) {
      set.Text(1, office);
      ok = set.Step() == SQLITE_DONE;
    }
    std::vector<std::string> paths;
    Statement all(db_->db, "SELECT path FROM records ORDER BY path");
    ok = ok && all.ok();
    int rc = SQLITE_DONE;
    while (ok && (rc = all.Step()) == SQLITE_ROW) paths.push_back(all.ColumnText(0));
    ok = ok && rc == SQLITE_DONE && EnqueuePaths(db_->db, paths);
  }
  if (!ok || db_->Exec("COMMIT") != SQLITE_OK) {
    error_ = db_->Error("cannot write the queue");
    db_->Exec("ROLLBACK");
    return false;
  }
  return true;
}

bool Catalog::Queued(std::size_t most, std::vector<QueuedRow>* out) {
  out->clear();
  Statement s(db_->db,
              "SELECT kind, key, office, revision, deleted, content FROM queue "
              "ORDER BY revision LIMIT ?1");
  if (!s.ok()) return error_ = db_->Error("cannot read the queue"), false;
  s.Int(1, static_cast<std::int64_t>(most));
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) {
    QueuedRow r;
    r.kind = s.ColumnText(0);
    r.key = s.ColumnText(1);
    r.office = s.ColumnText(2);
    r.revision = s.ColumnInt(3);
    r.deleted = s.ColumnInt(4) != 0;
    r.content = s.ColumnText(5);
    out->push_back(std::move(r));
  }
  if (rc != SQLITE_DONE) return error_ = db_->Error("cannot read the queue"), false;
  return true;
}

bool Catalog::QueueLength(std::size_t* n) {
  Statement s(db_->db, "SELECT count(*) FROM queue");
  if (!s.ok() || s.Step() != SQLITE_ROW) return error_ = db_->Error("cannot read the queue"), false;
  *n = static_cast<std::size_t>(s.ColumnInt(0));
  return true;
}

bool Catalog::Unqueue(std::span<const QueuedRow> rows) {
  if (rows.empty()) return true;
  if (db_->Exec("BEGIN IMMEDIATE") != SQLITE_OK) {
    return error_ = db_->Error("cannot lock the catalog"), false;
  }
  // A row changed again since it was read keeps its newer revision queued.
  Statement del(db_->db, "DELETE FROM queue WHERE kind = ?1 AND key = ?2 AND revision = ?3");
  bool ok = del.ok();
  for (std::size_t i = 0; ok && i < rows.size(); ++i) {
    del.Text(1, rows[i].kind);
    del.Text(2, rows[i].key);
    del.Int(3, rows[i].revision);
    ok = del.Step() == SQLITE_DONE;
    del.Reset();
  }
  if (!ok || db_->Exec("COMMIT") != SQLITE_OK) {
    error_ = db_->Error("cannot write the queue");
    db_->Exec("ROLLBACK");
    return false;
  }
  return true;
}

bool Catalog::Stamps(const std::string& folder, std::map<std::string, FileStamp>* out,
                     std::vector<std::string>* damaged) {
  out->clear();
  std::vector<CatalogEntry> entries;
  if (!Entries(folder, &entries, false, damaged)) return false;
  for (const CatalogEntry& e : entries) (*out)[e.path] = e.stamp;
  return true;
}

bool Catalog::Seal(const std::string& path) {
  RowDigest digest;
  std::int64_t stored = 0;
  Db& d = *db_;
  if (d.seal_row == nullptr) {
    const std::string row =
        std::string("SELECT ") + kRecordColumns + " FROM records WHERE path = ?1";
    const std::string found = std::string("SELECT ") + kFindingColumns +
                              " FROM findings WHERE file = ?1 ORDER BY rowid";
    d.seal_row = std::make_unique<Statement>(d.db, row.c_str());
    d.seal_found = std::make_unique<Statement>(d.db, found.c_str());
    d.seal_update =
        std::make_unique<Statement>(d.db, "UPDATE records SET checksum = ?2 WHERE path = ?1");
  }
  Statement& r = *d.seal_row;
  Statement& f = *d.seal_found;
  Statement& seal = *d.seal_update;
  if (!r.ok() || !f.ok() || !seal.ok()) return false;
  struct Resets {
    Statement* s[3];
    ~Resets() {
      for (Statement* each : s) each->Reset();
    }
  } resets{{&r, &f, &seal}};
  r.Text(1, path);
  if (r.Step() != SQLITE_ROW) return false;
  digest.Columns(r.get(), 0, kRecordColumnCount);
  f.Text(1, path);
  int rc;
  while ((rc = f.Step()) == SQLITE_ROW) digest.Columns(f.get(), 0, kFindingColumnCount);
  if (rc != SQLITE_DONE) return false;
  stored = digest.value();
  seal.Text(1, path);
  seal.Int(2, stored);
  return seal.Step() == SQLITE_DONE;
}

bool Catalog::Put(std::span<const CatalogEntry> entries) {
  if (entries.empty()) return true;
  if (db_->Exec("BEGIN IMMEDIATE") != SQLITE_OK) {
    return error_ = db_->Error("cannot lock the catalog"), false;
  }
  std::string values = "?";
  for (int i = 1; i < kRecordColumnCount; ++i) values += ",?";
  const std::string insert =
      std::string("INSERT INTO records (") + kRecordColumns + ") VALUES (" + values + ")";
  Statement del(db_->db, "DELETE FROM records WHERE path = ?1");
  Statement ins(db_->db, insert.c_str());
  Statement found(db_->db,
                  "INSERT INTO findings (file, rule, driver, car, start, end, value, unit, figure, "
                  "decimals, what) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
  bool ok = del.ok() && ins.ok() && found.ok();
  for (std::size_t i = 0; ok && i < entries.size(); ++i) {
    const CatalogEntry& e = entries[i];
    // Deleting first drops the findings of what the file held before.
    del.Text(1, e.path);
    ok = del.Step() == SQLITE_DONE;
    del.Reset();
    BindEntry(ins, e);
    ok = ok && ins.Step() == SQLITE_DONE;
    ins.Reset();
    const bool rules = e.status == 0 && e.has_rules;
    for (std::size_t k = 0; ok && rules && k < e.rules.findings.size(); ++k) {
      const rules::Finding& f = e.rules.findings[k];
      found.Text(1, e.path);
      found.Text(2, rules::RuleName(f.rule));
      found.Int(3, e.figures.info.lDriverCode);
      found.Int(4, e.figures.info.lCarCode);
      found.Int(5, f.start);
      found.Int(6, f.end);
      found.Real(7, static_cast<double>(f.value) / Scale(f.decimals));
      found.Text(8, f.unit);
      found.Int(9, f.value);
      found.Int(10, f.decimals);
      found.Text(11, f.what);
      ok = found.Step() == SQLITE_DONE;
      found.Reset();
    }
    ok = ok && Seal(e.path);
  }
  if (ok) {
    std::vector<std::string> paths;
    for (const CatalogEntry& e : entries) paths.push_back(e.path);
    ok = EnqueuePaths(db_->db, paths);
  }
  if (!ok || db_->Exec("COMMIT") != SQLITE_OK) {
    error_ = db_->Error("cannot write the catalog");
    db_->Exec("ROLLBACK");
    return false;
  }
  return true;
}

bool Catalog::Remove(std::span<const std::string> paths) {
  if (paths.empty()) return true;
  if (db_->Exec("BEGIN IMMEDIATE") != SQLITE_OK) {
    return error_ = db_->Error("cannot lock the catalog"), false;
  }
  Statement del(db_->db, "DELETE FROM records WHERE path = ?1");
  bool ok = del.ok();
  for (std::size_t i = 0; ok && i < paths.size(); ++i) {
    del.Text(1, paths[i]);
    ok = del.Step() == SQLITE_DONE;
    del.Reset();
  }
  ok = ok && EnqueuePaths(db_->db, paths);
  if (!ok || db_->Exec("COMMIT") != SQLITE_OK) {
    error_ = db_->Error("cannot write the catalog");
    db_->Exec("ROLLBACK");
    return false;
  }
  return true;
}

bool Catalog::Entries(const std::string& folder, std::vector<CatalogEntry>* out,
                      bool findings, std::vector<std::string>* damaged) {
  out->clear();
  if (damaged != nullptr) damaged->clear();
  // One read transaction, so that the findings belong to the records read.
  if (db_->Exec("BEGIN") != SQLITE_OK) {
    return error_ = db_->Error("cannot read the catalog"), false;
  }
  std::vector<std::string> bad;
  const bool ok = ReadEntries(folder, out, findings, &bad);
  db_->Exec(ok ? "COMMIT" : "ROLLBACK");
  if (damaged != nullptr) *damaged = std::move(bad);
  return ok;
}

bool Catalog::ReadEntries(const std::string& folder, std::vector<CatalogEntry>* out,
                          bool findings, std::vector<std::string>* damaged) {
  const std::string sql = std::string("SELECT ") + kRecordColumns + ", checksum FROM records" +
                          kFolderClause + " ORDER BY start, path";
  Statement s(db_->db, sql.c_str());
  if (!s.ok()) return error_ = db_->Error("cannot read the catalog"), false;
  s.Text(1, folder);
  std::vector<RowDigest> digests;
  std::vector<std::int64_t> sealed;
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) {
    digests.emplace_back().Columns(s.get(), 0, kRecordColumnCount);
    sealed.push_back(s.ColumnInt(kRecordColumnCount));
    out->push_back(ReadEntry(s));
  }
  if (rc != SQLITE_DONE) return error_ = db_->Error("cannot read the catalog"), false;
  std::map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < out->size(); ++i) index[(*out)[i].path] = i;
  // Every finding counts in its record's checksum; only those of rule data
  // asked for are read out.
  const std::string found =
      std::string("SELECT file, ") + kFindingColumns +
      " FROM findings WHERE ?1 = '' OR file = ?1 OR substr(file, 1, length(?1) + 1) = ?1 || '/' "
      "ORDER BY rowid";
  Statement f(db_->db, found.c_str());
  if (!f.ok()) return error_ = db_->Error("cannot read the findings"), false;
  f.Text(1, folder);
  while ((rc = f.Step()) == SQLITE_ROW) {
    const auto it = index.find(f.ColumnText(0));
    if (it == index.end()) continue;
    digests[it->second].Columns(f.get(), 1, kFindingColumnCount);
    CatalogEntry& e = (*out)[it->second];
    if (!findings || !e.has_rules) continue;
    rules::Finding finding;
    finding.start = static_cast<std::uint32_t>(f.ColumnInt(4));
    finding.end = static_cast<std::uint32_t>(f.ColumnInt(5));
    finding.unit = rules::FindingUnit(f.ColumnText(7));
    finding.value = f.ColumnInt(8);
    finding.decimals = static_cast<int>(f.ColumnInt(9));
    finding.what = f.ColumnText(10);
    if (!rules::RuleOfName(f.ColumnText(1), &finding.rule) || finding.decimals < 0 ||
        finding.decimals > 6 || *finding.unit == '\0') {
      // A finding this mvra cannot show as found: the record is decoded.
      e.has_rules = false;
      e.rules = RecordRuleData{};
      continue;
    }
    e.rules.findings.push_back(std::move(finding));
  }
  if (rc != SQLITE_DONE) return error_ = db_->Error("cannot read the findings"), false;
  // A record whose row or findings changed behind SQLite's back is left
  // out: its file is decoded again.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < out->size(); ++i) {
    if (digests[i].value() != sealed[i]) {
      damaged->push_back((*out)[i].path);
      continue;
    }
    if (kept != i) (*out)[kept] = std::move((*out)[i]);
    ++kept;
  }
  out->resize(kept);
  return true;
}

bool Catalog::ReplaceFindings(const std::string& file, std::span<const Finding> findings) {
  if (db_->Exec("BEGIN IMMEDIATE") != SQLITE_OK) {
    return error_ = db_->Error("cannot lock the catalog"), false;
  }
  bool known = false;
  {
    Statement s(db_->db, "SELECT 1 FROM records WHERE path = ?1");
    if (s.ok()) {
      s.Text(1, file);
      known = s.Step() == SQLITE_ROW;
    }
  }
  if (!known) {
    db_->Exec("ROLLBACK");
    return error_ = file + " is not in the catalog", false;
  }
  // Findings put by hand are no longer those of the record's rule data.
  Statement forget(db_->db, "UPDATE records SET rule_limits = '' WHERE path = ?1");
  Statement del(db_->db, "DELETE FROM findings WHERE file = ?1");
  Statement ins(db_->db,
                "INSERT INTO findings (file, rule, driver, car, start, end, value, unit) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  bool ok = forget.ok() && del.ok() && ins.ok();
  if (ok) {
    forget.Text(1, file);
    del.Text(1, file);
    ok = forget.Step() == SQLITE_DONE && del.Step() == SQLITE_DONE;
  }
  for (std::size_t i = 0; ok && i < findings.size(); ++i) {
    const Finding& f = findings[i];
    ins.Text(1, file);
    ins.Text(2, f.rule);
    ins.Int(3, f.driver);
    ins.Int(4, f.car);
    ins.Int(5, f.start);
    ins.Int(6, f.end);
    ins.Real(7, f.value);
    ins.Text(8, f.unit);
    ok = ins.Step() == SQLITE_DONE;
    ins.Reset();
  }
  ok = ok && Seal(file) && EnqueuePaths(db_->db, std::span<const std::string>(&file, 1));
  if (!ok || db_->Exec("COMMIT") != SQLITE_OK) {
    error_ = db_->Error("cannot write the findings");
    db_->Exec("ROLLBACK");
    return false;
  }
  return true;
}

bool Catalog::Findings(const std::string& file, std::vector<Finding>* out) {
  out->clear();
  Statement s(db_->db,
              "SELECT file, rule, driver, car, start, end, value, unit FROM findings "
              "WHERE ?1 = '' OR file = ?1 ORDER BY rowid");
  if (!s.ok()) return error_ = db_->Error("cannot read the findings"), false;
  s.Text(1, file);
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) {
    Finding f;
    f.file = s.ColumnText(0);
    f.rule = s.ColumnText(1);
    f.driver = static_cast<std::int32_t>(s.ColumnInt(2));
    f.car = static_cast<std::int32_t>(s.ColumnInt(3));
    f.start = static_cast<std::uint32_t>(s.ColumnInt(4));
    f.end = static_cast<std::uint32_t>(s.ColumnInt(5));
    f.value = s.ColumnReal(6);
    f.unit = s.ColumnText(7);
    out->push_back(std::move(f));
  }
  if (rc != SQLITE_DONE) return error_ = db_->Error("cannot read the findings"), false;
  return true;
}

}  // namespace mvra::app

#else  // !MVRA_HAVE_SQLITE

namespace mvra::app {

struct Catalog::Db {};

bool CatalogBuiltIn() { return false; }

Catalog::Catalog(std::unique_ptr<Db> db) : db_(std::move(db)) {}
Catalog::~Catalog() = default;

std::unique_ptr<Catalog> Catalog::Open(const std::string&, std::string* error, OpenFailure* why,
                                       bool) {
  if (why != nullptr) *why = OpenFailure::kNotBuiltIn;
  *error = "the catalog is not built into this mvra (it was built without SQLite)";
  return nullptr;
}

bool Catalog::Stamps(const std::string&, std::map<std::string, FileStamp>*,
                     std::vector<std::string>*) {
  return false;
}
bool Catalog::Put(std::span<const CatalogEntry>) { return false; }
bool Catalog::Remove(std::span<const std::string>) { return false; }
bool Catalog::Entries(const std::string&, std::vector<CatalogEntry>*, bool,
                      std::vector<std::string>*) {
  return false;
}
bool Catalog::ReadEntries(const std::string&, std::vector<CatalogEntry>*, bool,
                          std::vector<std::string>*) {
  return false;
}
bool Catalog::Seal(const std::string&) { return false; }
bool Catalog::ReplaceFindings(const std::string&, std::span<const Finding>) { return false; }
bool Catalog::Findings(const std::string&, std::vector<Finding>*) { return false; }
bool Catalog::KeepQueueFor(const std::string&) { return false; }
bool Catalog::Queued(std::size_t, std::vector<QueuedRow>*) { return false; }
bool Catalog::QueueLength(std::size_t*) { return false; }
bool Catalog::Unqueue(std::span<const QueuedRow>) { return false; }

}  // namespace mvra::app

#endif  // MVRA_HAVE_SQLITE
