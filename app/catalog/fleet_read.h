// Head office's read of the catalog server named by the settings file's
// [Catalog] Server=: every office's rows, as FleetRows (fleet_rows.h).
#ifndef MVRA_APP_CATALOG_FLEET_READ_H_
#define MVRA_APP_CATALOG_FLEET_READ_H_

#include <string>

#include "app/catalog/fleet_rows.h"
#include "app/output/io.h"

namespace mvra::app {

enum class FleetFailure {
  kNone,
  kNoServer,    // the settings name no server ([Catalog] Server=)
  kNotBuiltIn,  // this mvra is built without the server's client library
  kNoAnswer,    // the server does not answer, or refuses the connection
  kRefused,     // it answers, but its schema is not one this mvra reads, or a read failed
};

// Reads every office's rows from the server the settings file `ini`
// names. False with `error` (no password in it) and `why` when it cannot.
bool ReadFleet(const std::string& ini, FleetRows* out, std::string* error, FleetFailure* why);

// ReadFleet for a command: says on err what failed and what to do, and
// gives the exit status (kExitUsage without a server, else kExitFailure);
// kExitOk when read.
int ReadFleetFor(const Output& io, const char* command, const std::string& ini, FleetRows* out);

// Says on err each file of `listing` that its office could not read.
void SayUnreadable(const Output& io, const char* command, const FleetListing& listing);

}  // namespace mvra::app

#endif  // MVRA_APP_CATALOG_FLEET_READ_H_
