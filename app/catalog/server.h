// The catalog server: connecting to it (libpq), the checks of its
// connection string, its schema's version, the push of a local catalog's
// queue, and what the database owner does (--init-server, --add-office).
// Built with libpq only (MVRA_HAVE_PQ); ServerBuiltIn() tells, and every
// call without it fails with the reason.
// Schema and what flows where: docs/catalog.md.
#ifndef MVRA_APP_CATALOG_SERVER_H_
#define MVRA_APP_CATALOG_SERVER_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/catalog/catalog.h"
#include "app/session/settings.h"

namespace mvra::app {

bool ServerBuiltIn();

// How messages name the server of `conninfo`: its host, port, database
// and user, never its password (nor the string itself, which may hold it).
std::string ServerLabel(const std::string& conninfo);

// "" when `conninfo` may be used; otherwise what is wrong and what to do:
// not a connection string, or a host other than the loopback or a local
// socket without sslmode require, verify-ca or verify-full.
std::string ServerConnInfoProblem(const std::string& conninfo);

// One connection to the server, closed with it.
class ServerConnection {
 public:
  // Connects within a few seconds (the string's own connect_timeout if it
  // gives one). None, with *error saying why (password masked), when the
  // string is refused or the server does not answer; *refused tells the
  // one from the other.
  static std::unique_ptr<ServerConnection> Open(const std::string& conninfo, std::string* error,
                                                bool* refused = nullptr);
  ~ServerConnection();
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;

  // The server's schema version (0: none made) into *version.
  [[nodiscard]] bool SchemaVersion(int* version, std::string* error);
  // "" when this mvra may read and write the server's rows; otherwise why
  // not and what to do (no schema, a later one, an earlier one).
  std::string VersionProblem();

  using Row = std::vector<std::optional<std::string>>;  // text; none for NULL
  // Runs `sql` with `params` ($1, $2, ... as text; none for NULL), its
  // rows in *rows when given. Fixed SQL only: outside text goes in params.
  [[nodiscard]] bool Query(const char* sql, std::span<const std::optional<std::string>> params,
                           std::vector<Row>* rows, std::string* error);
  // Runs fixed statements, several at once, without parameters: the
  // schema's steps.
  [[nodiscard]] bool RunScript(const char* sql, std::string* error);

 private:
  struct Conn;
  explicit ServerConnection(std::unique_ptr<Conn> conn);
  std::unique_ptr<Conn> conn_;
};

struct PushResult {
  enum class Outcome {
    kNothing,      // no server set, or nothing queued
    kPushed,       // every queued row is on the server
    kUnreachable,  // the server does not answer: the rows stay queued
    kRefused,      // settings or schema stop it: the rows stay queued
    kFailed,       // the server or the catalog failed midway: the rest stays queued
  };
  Outcome outcome = Outcome::kNothing;
  std::size_t pushed = 0;  // rows the server committed
  std::size_t left = 0;    // rows still queued
  std::string message;     // what to say, for anything but kNothing and kPushed
};

// Pushes the queue of `catalog` to the server of `settings`, in batches,
// each one server transaction; a batch's rows leave the queue only after
// the server's commit. Does nothing without a server or with nothing
// queued (the server is then not asked).
PushResult PushQueue(Catalog& catalog, const CatalogServerSettings& settings);

// The statements of --init-server, every step from version 0, as text.
std::string ServerSchemaScript();
// Creates or brings forward the server's schema, in one transaction.
// *message says what was done, or why not.
[[nodiscard]] bool InitServer(const std::string& conninfo, std::string* message);
// Maps `role` to `office` (and makes it a member of the offices' group).
[[nodiscard]] bool AddOffice(const std::string& conninfo, const std::string& office,
                             const std::string& role, std::string* message);

}  // namespace mvra::app

#endif  // MVRA_APP_CATALOG_SERVER_H_
