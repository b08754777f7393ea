#include "app/catalog/server.h"

#include <string_view>
#include <utility>

#include "app/catalog/server_schema.h"

#if MVRA_HAVE_PQ
#include <libpq-fe.h>

#include <cstdlib>
#endif

namespace mvra::app {

std::string ServerSchemaScript() {
  std::string out;
  const auto steps = ServerSchemaSteps();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    out += "-- version " + std::to_string(i + 1) + "\nBEGIN;" + steps[i] + "COMMIT;\n";
  }
  return out;
}

#if MVRA_HAVE_PQ

namespace {

// The office waits this long at most for a server that does not answer.
constexpr const char* kConnectTimeoutSeconds = "3";
// Rows per server transaction.
constexpr std::size_t kPushBatch = 64;
// Serialises two --init-server runs on one database.
constexpr const char* kInitLock = "SELECT pg_advisory_xact_lock(1297502785)";

struct ConnInfo {
  std::vector<std::pair<std::string, std::string>> options;  // keyword, value: those given
  std::string Get(std::string_view key) const {
    for (const auto& [k, v] : options) {
      if (k == key) return v;
    }
    return "";
  }
};

bool ParseConnInfo(const std::string& conninfo, ConnInfo* out) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  // The parser's message may quote the string, password and all: it is
  // not passed on.
  if (error != nullptr) PQfreemem(error);
  if (options == nullptr) return false;
  for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    if (o->val != nullptr && *o->val != '\0') out->options.emplace_back(o->keyword, o->val);
  }
  PQconninfoFree(options);
  return true;
}

std::string Environment(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? "" : v;
}

// Whether one host of a connection reaches this computer only: a local
// socket (a path, or none given) or the loopback.
bool IsLocalHost(const std::string& host) {
  if (host.empty() || host[0] == '/' || host[0] == '@') return true;
  if (host == "localhost" || host == "::1" || host == "[::1]") return true;
  // 127.0.0.0/8, written as four numbers
  if (host.rfind("127.", 0) != 0) return false;
  int dots = 0;
  for (const char c : host) {
    if (c == '.') {
      ++dots;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return dots == 3;
}

std::vector<std::string> SplitHosts(const std::string& list) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (true) {
    const std::size_t comma = list.find(',', at);
    out.push_back(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out;
}

// A message with every occurrence of the password replaced.
std::string Masked(std::string text, const std::string& password) {
  if (password.empty()) return text;
  for (std::size_t at = text.find(password); at != std::string::npos;
       at = text.find(password, at + 3)) {
    text.replace(at, password.size(), "***");
  }
  return text;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  const std::size_t nl = text.find('\n');
  if (nl != std::string::npos) text = text.substr(0, nl);
  return text;
}

}  // namespace

bool ServerBuiltIn() { return true; }

std::string ServerLabel(const std::string& conninfo) {
  ConnInfo info;
  if (!ParseConnInfo(conninfo, &info)) return "[Catalog] Server=";
  std::string host = info.Get("host");
  if (host.empty()) host = info.Get("hostaddr");
  if (host.empty()) host = Environment("PGHOST");
  std::string label = "host=" + (host.empty() ? std::string("(local socket)") : host);
  for (const char* key : {"port", "dbname", "user"}) {
    const std::string v = info.Get(key);
    if (!v.empty()) label += std::string(" ") + key + "=" + v;
  }
  return Masked(label, info.Get("password"));
}

std::string ServerConnInfoProblem(const std::string& conninfo) {
  ConnInfo info;
  if (!ParseConnInfo(conninfo, &info)) {
    return "[Catalog] Server= is not a libpq connection string or URI (e.g. \"host=db.example.com "
           "dbname=fleet user=depot sslmode=verify-full\"): check its spelling";
  }
  std::string hosts = info.Get("hostaddr");
  if (hosts.empty()) hosts = info.Get("host");
  if (hosts.empty()) hosts = Environment("PGHOST");
  bool local = true;
  for (const std::string& h : SplitHosts(hosts)) local = local && IsLocalHost(h);
  if (local) return "";
  std::string mode = info.Get("sslmode");
  if (mode.empty()) mode = Environment("PGSSLMODE");
  if (mode == "require" || mode == "verify-ca" || mode == "verify-full") return "";
  return "the catalog server " + ServerLabel(conninfo) + " is not on this computer, and its " +
         (mode.empty() ? std::string("connection names no sslmode")
                       : "sslmode=" + mode + " does not require TLS") +
         ": add sslmode=verify-full (or require) to [Catalog] Server=";
}

struct ServerConnection::Conn {
  PGconn* conn = nullptr;
  std::string password;  // masked out of every message
  ~Conn() { PQfinish(conn); }
  std::string Error() const { return Masked(Trimmed(PQerrorMessage(conn)), password); }
};

ServerConnection::ServerConnection(std::unique_ptr<Conn> conn) : conn_(std::move(conn)) {}
ServerConnection::~ServerConnection() = default;

std::unique_ptr<ServerConnection> ServerConnection::Open(const std::string& conninfo,
                                                         std::string* error, bool* refused) {
  bool unused = false;
  if (refused == nullptr) refused = &unused;
  *refused = true;
  if (std::string problem = ServerConnInfoProblem(conninfo); !problem.empty()) {
    *error = std::move(problem);
    return nullptr;
  }
  ConnInfo info;
  (void)ParseConnInfo(conninfo, &info);
  auto conn = std::make_unique<Conn>();
  conn->password = info.Get("password");
  // The string's own settings come after (and so over) these.
  const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
  const char* values[] = {kConnectTimeoutSeconds, "mvra", conninfo.c_str(), nullptr};
  conn->conn = PQconnectdbParams(keys, values, 1);
  if (conn->conn == nullptr) {
    *error = "out of memory";
    return nullptr;
  }
  if (PQstatus(conn->conn) != CONNECTION_OK) {
    *refused = false;
    *error = "the catalog server " + ServerLabel(conninfo) + " does not answer (" +
             conn->Error() + ")";
    return nullptr;
  }
  // The same check on what libpq connected to, in case the environment
  // or a service file took it elsewhere.
  const char* host = PQhost(conn->conn);
  if (host != nullptr && !IsLocalHost(host) && PQsslInUse(conn->conn) == 0) {
    *error = "the catalog server " + ServerLabel(conninfo) +
             " is not on this computer and the connection does not use TLS: add "
             "sslmode=verify-full to [Catalog] Server=";
    return nullptr;
  }
  return std::unique_ptr<ServerConnection>(new ServerConnection(std::move(conn)));
}

bool ServerConnection::Query(const char* sql, std::span<const std::optional<std::string>> params,
                             std::vector<Row>* rows, std::string* error) {
  std::vector<const char*> values;
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  PGresult* r = PQexecParams(conn_->conn, sql, static_cast<int>(values.size()), nullptr,
                             values.data(), nullptr, nullptr, 0);
  const ExecStatusType status = PQresultStatus(r);
  const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  if (!ok) {
    *error = Masked(Trimmed(r != nullptr ? PQresultErrorMessage(r) : PQerrorMessage(conn_->conn)),
                    conn_->password);
  } else if (rows != nullptr) {
    rows->clear();
    for (int i = 0; i < PQntuples(r); ++i) {
      Row row;
      for (int k = 0; k < PQnfields(r); ++k) {
        if (PQgetisnull(r, i, k)) {
          row.emplace_back();
        } else {
          row.emplace_back(std::string(PQgetvalue(r, i, k),
                                       static_cast<std::size_t>(PQgetlength(r, i, k))));
        }
      }
      rows->push_back(std::move(row));
    }
  }
  PQclear(r);
  return ok;
}

bool ServerConnection::RunScript(const char* sql, std::string* error) {
  PGresult* r = PQexec(conn_->conn, sql);
  const ExecStatusType status = PQresultStatus(r);
  const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  if (!ok) {
    *error = Masked(Trimmed(r != nullptr ? PQresultErrorMessage(r) : PQerrorMessage(conn_->conn)),
                    conn_->password);
  }
  PQclear(r);
  return ok;
}

bool ServerConnection::SchemaVersion(int* version, std::string* error) {
  std::vector<Row> rows;
  *version = 0;
  if (!Query(kServerHasVersionQuery, {}, &rows, error)) return false;
  if (rows.empty() || rows[0].empty() || rows[0][0] != std::optional<std::string>("t")) return true;
  if (!Query(kServerVersionQuery, {}, &rows, error)) return false;
  if (!rows.empty() && !rows[0].empty() && rows[0][0]) *version = std::atoi(rows[0][0]->c_str());
  return true;
}

std::string ServerConnection::VersionProblem() {
  int version = 0;
  std::string error;
  if (!SchemaVersion(&version, &error)) return "cannot read the catalog server's schema: " + error;
  if (version == 0) {
    return "the catalog server has no schema of mvra yet: the database owner runs mvra catalog "
           "--init-server";
  }
  if (version > kServerSchemaVersion) {
    return "the catalog server's schema is version " + std::to_string(version) +
           ", later than this mvra knows (" + std::to_string(kServerSchemaVersion) +
           "): update mvra; nothing is written to the server until then";
  }
  if (version < kServerSchemaVersion) {
    return "the catalog server's schema is version " + std::to_string(version) +
           ", earlier than this mvra's (" + std::to_string(kServerSchemaVersion) +
           "): the database owner runs mvra catalog --init-server to bring it forward";
  }
  return "";
}

namespace {

// The upsert of each kind of queued row: the highest revision is kept,
// whatever the order the rows come in and however often.
const char* UpsertSql(const std::string& kind) {
  static constexpr const char* kRecords =
      "INSERT INTO mvra.records AS t (office, key, revision, deleted, content) "
      "VALUES ($1, $2, $3::bigint, $4::boolean, $5::jsonb) ON CONFLICT (office, key) DO UPDATE "
      "SET revision = excluded.revision, deleted = excluded.deleted, content = excluded.content, "
      "pushed = now() WHERE excluded.revision > t.revision";
  static constexpr const char* kFindings =
      "INSERT INTO mvra.findings AS t (office, key, revision, deleted, content) "
      "VALUES ($1, $2, $3::bigint, $4::boolean, $5::jsonb) ON CONFLICT (office, key) DO UPDATE "
      "SET revision = excluded.revision, deleted = excluded.deleted, content = excluded.content, "
      "pushed = now() WHERE excluded.revision > t.revision";
  static constexpr const char* kDays =
      "INSERT INTO mvra.days AS t (office, key, revision, deleted, content) "
      "VALUES ($1, $2, $3::bigint, $4::boolean, $5::jsonb) ON CONFLICT (office, key) DO UPDATE "
      "SET revision = excluded.revision, deleted = excluded.deleted, content = excluded.content, "
      "pushed = now() WHERE excluded.revision > t.revision";
  if (kind == "record") return kRecords;
  if (kind == "findings") return kFindings;
  if (kind == "days") return kDays;
  return nullptr;
}

}  // namespace

PushResult PushQueue(Catalog& catalog, const CatalogServerSettings& settings) {
  PushResult result;
  if (settings.server.empty()) return result;
  if (!catalog.QueueLength(&result.left)) {
    result.outcome = PushResult::Outcome::kFailed;
    result.message = catalog.error();
    return result;
  }
  auto refuse = [&](PushResult::Outcome outcome, const std::string& why) {
    result.outcome = outcome;
    result.message = why;
    if (result.left > 0) {
      result.message += "; " + std::to_string(result.left) + " queued change" +
                        (result.left == 1 ? " stays" : "s stay") + " for the next push";
    }
    return result;
  };
  // Settings that cannot work are said even with nothing to push: no
  // server is asked for that.
  if (settings.office.empty()) {
    return refuse(PushResult::Outcome::kRefused,
                  "[Catalog] Server= is set but Office= is not: name this office as head office "
                  "entered it with mvra catalog --add-office");
  }
  if (std::string problem = ServerConnInfoProblem(settings.server); !problem.empty()) {
    return refuse(PushResult::Outcome::kRefused, problem);
  }
  if (result.left == 0) return result;
  std::string error;
  bool refused = false;
  const std::unique_ptr<ServerConnection> server =
      ServerConnection::Open(settings.server, &error, &refused);
  if (server == nullptr) {
    return refuse(refused ? PushResult::Outcome::kRefused : PushResult::Outcome::kUnreachable,
                  error);
  }
  if (std::string problem = server->VersionProblem(); !problem.empty()) {
    return refuse(PushResult::Outcome::kRefused, problem);
  }
  result.outcome = PushResult::Outcome::kPushed;
  std::vector<QueuedRow> rows;
  std::vector<std::size_t> seen;
  while (true) {
    if (!catalog.Queued(kPushBatch, &rows)) {
      return refuse(PushResult::Outcome::kFailed, catalog.error());
    }
    if (rows.empty()) break;
    bool ok = server->Query("BEGIN", {}, nullptr, &error);
    for (std::size_t i = 0; ok && i < rows.size(); ++i) {
      const QueuedRow& r = rows[i];
      const char* sql = UpsertSql(r.kind);
      if (sql == nullptr) {
        error = "the queue holds a row of unknown kind " + r.kind;
        ok = false;
        break;
      }
      const std::optional<std::string> params[] = {
          r.office, r.key, std::to_string(r.revision), std::string(r.deleted ? "true" : "false"),
          r.deleted ? std::nullopt : std::optional<std::string>(r.content)};
      ok = server->Query(sql, params, nullptr, &error);
    }
    ok = ok && server->Query("COMMIT", {}, nullptr, &error);
    if (!ok) {
      std::string ignored;
      (void)server->Query("ROLLBACK", {}, nullptr, &ignored);
      if (error.find("row-level security") != std::string::npos) {
        error += " (is this server's user the role head office mapped to office " +
                 settings.office + " with mvra catalog --add-office?)";
      }
      (void)catalog.QueueLength(&result.left);
      return refuse(PushResult::Outcome::kFailed, "the catalog server refused the push: " + error);
    }
    // Committed on the server: only now do the rows leave the queue. A
    // failure here sends them again next time, and the server keeps one.
    if (!catalog.Unqueue(rows)) return refuse(PushResult::Outcome::kFailed, catalog.error());
    result.pushed += rows.size();
  }
  (void)catalog.QueueLength(&result.left);
  return result;
}

bool InitServer(const std::string& conninfo, std::string* message) {
  std::string error;
  const std::unique_ptr<ServerConnection> server = ServerConnection::Open(conninfo, &error);
  if (server == nullptr) return *message = error, false;
  int version = 0;
  bool ok = server->Query("BEGIN", {}, nullptr, &error) &&
            server->Query(kInitLock, {}, nullptr, &error) &&
            server->SchemaVersion(&version, &error);
  if (ok && version > kServerSchemaVersion) {
    (void)server->Query("ROLLBACK", {}, nullptr, &error);
    *message = "the catalog server's schema is version " + std::to_string(version) +
               ", later than this mvra knows (" + std::to_string(kServerSchemaVersion) +
               "): left as it is; update mvra";
    return false;
  }
  const auto steps = ServerSchemaSteps();
  for (std::size_t i = static_cast<std::size_t>(version); ok && i < steps.size(); ++i) {
    ok = server->RunScript(steps[i], &error);
  }
  ok = ok && server->Query("COMMIT", {}, nullptr, &error);
  if (!ok) {
    std::string ignored;
    (void)server->Query("ROLLBACK", {}, nullptr, &ignored);
    *message = "cannot make the catalog server's schema (nothing was changed): " + error +
               " (run it as the database's owner)";
    return false;
  }
  *message = version == kServerSchemaVersion
                 ? "the catalog server's schema is version " + std::to_string(version) +
                       " already; nothing to do"
             : version == 0
                 ? "made the catalog server's schema, version " +
                       std::to_string(kServerSchemaVersion)
                 : "brought the catalog server's schema from version " + std::to_string(version) +
                       " to " + std::to_string(kServerSchemaVersion);
  return true;
}

bool AddOffice(const std::string& conninfo, const std::string& office, const std::string& role,
               std::string* message) {
  std::string error;
  const std::unique_ptr<ServerConnection> server = ServerConnection::Open(conninfo, &error);
  if (server == nullptr) return *message = error, false;
  if (std::string problem = server->VersionProblem(); !problem.empty()) {
    return *message = problem, false;
  }
  const std::optional<std::string> params[] = {office, role};
  if (!server->Query("SELECT mvra.add_office($1, $2)", params, nullptr, &error)) {
    *message = "cannot add the office: " + error +
               " (the role must exist: CREATE ROLE ... LOGIN; run this as the database's owner)";
    return false;
  }
  *message = "office " + office + " pushes as role " + role;
  return true;
}

#else  // !MVRA_HAVE_PQ

namespace {
constexpr const char* kNotBuiltIn =
    "the catalog server is not built into this mvra (it was built without libpq)";
}

bool ServerBuiltIn() { return false; }
std::string ServerLabel(const std::string&) { return "[Catalog] Server="; }
std::string ServerConnInfoProblem(const std::string&) { return kNotBuiltIn; }

struct ServerConnection::Conn {};
ServerConnection::ServerConnection(std::unique_ptr<Conn> conn) : conn_(std::move(conn)) {}
ServerConnection::~ServerConnection() = default;
std::unique_ptr<ServerConnection> ServerConnection::Open(const std::string&, std::string* error,
                                                         bool* refused) {
  if (refused != nullptr) *refused = true;
  *error = kNotBuiltIn;
  return nullptr;
}
bool ServerConnection::SchemaVersion(int*, std::string* error) {
  return *error = kNotBuiltIn, false;
}
std::string ServerConnection::VersionProblem() { return kNotBuiltIn; }
bool ServerConnection::RunScript(const char*, std::string* error) {
  return *error = kNotBuiltIn, false;
}
bool ServerConnection::Query(const char*, std::span<const std::optional<std::string>>,
                             std::vector<Row>*, std::string* error) {
  return *error = kNotBuiltIn, false;
}

PushResult PushQueue(Catalog&, const CatalogServerSettings& settings) {
  PushResult result;
  if (settings.server.empty()) return result;
  result.outcome = PushResult::Outcome::kRefused;
  result.message = std::string(kNotBuiltIn) + "; [Catalog] Server= is not used";
  return result;
}
bool InitServer(const std::string&, std::string* message) { return *message = kNotBuiltIn, false; }
bool AddOffice(const std::string&, const std::string&, const std::string&, std::string* message) {
  return *message = kNotBuiltIn, false;
}

#endif  // MVRA_HAVE_PQ

}  // namespace mvra::app
