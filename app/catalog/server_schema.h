// The schema of the catalog server: the PostgreSQL database where every
// office pushes the rows of its local catalog and head office reads them.
// Held here as SQL, one step per version, so that any server is brought
// forward from whatever version it is at, in order, and so that
// `mvra catalog --init-server --print` shows exactly what runs. The steps
// are fixed text: nothing from outside goes into them.
// Schema and what flows where: docs/catalog.md.
#ifndef MVRA_APP_CATALOG_SERVER_SCHEMA_H_
#define MVRA_APP_CATALOG_SERVER_SCHEMA_H_

#include <span>

namespace mvra::app {

// The version this mvra writes. A server at a later version refuses this
// mvra (it would write rows it does not understand); one at an earlier
// version is brought forward by `mvra catalog --init-server`.
inline constexpr int kServerSchemaVersion = 2;

// The steps: step i (from 0) takes a server at version i to version i + 1;
// step 0 makes version 1 on a database that has none of it. Each step
// ends by recording its version in mvra.schema_version.
std::span<const char* const> ServerSchemaSteps();

// The SQL that reads a server's version: whether it has the version
// table at all (version 0 when not), then the version.
inline constexpr const char* kServerHasVersionQuery =
    "SELECT to_regclass('mvra.schema_version') IS NOT NULL";
inline constexpr const char* kServerVersionQuery = "SELECT max(version) FROM mvra.schema_version";

// The tables an office pushes to, one per kind of queued row, each keyed
// by (office, key) with the highest revision kept. The names are fixed:
// they are never taken from outside text.
inline constexpr const char* kServerTables[] = {"mvra.records", "mvra.findings", "mvra.days"};

}  // namespace mvra::app

#endif  // MVRA_APP_CATALOG_SERVER_SCHEMA_H_
