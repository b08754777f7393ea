// What a handler may use besides its request: the settings the server
// runs with, the session's CSRF token, the record ids, and the library.
//
// The library is one state per process, owned by one thread that opened
// it with the server's settings file and closes it at shutdown; a handler
// never calls it (nor a core function that needs it open) from its own
// thread, but posts the call with RunOnLibrary or Capture, which wait for
// it. Calls run one at a time, in the order posted.
#ifndef MVRA_WEB_SERVER_CONTEXT_H_
#define MVRA_WEB_SERVER_CONTEXT_H_

#include <cstdint>
#include <functional>
#include <string>

#include "app/output/io.h"
#include "web/server/catalog_snapshot.h"
#include "web/server/record_ids.h"
#include "web/server/series_cache.h"

namespace mvra::web {

// The settings the server was started with.
struct ServeSettings {
  std::string ini;          // the settings file the library was opened with
  std::string data_folder;  // where imports put record files (as this OS opens it)
  std::string left_stamp;   // the labels of the report's approval stamp boxes
  std::string right_stamp;
  // [Catalog] Server= is set: the pages and routes take an office filter,
  // reading other offices' rows from the catalog server.
  bool catalog_server = false;
  std::string office;  // [Catalog] Office=: this office's name, as held
};

// What a call run by Capture wrote and returned.
struct Captured {
  int exit = app::kExitFailure;  // the body's exit code (app/output/io.h)
  std::string out;               // what it wrote on out (a document, a table)
  std::string err;               // its messages, as the CLI prints them on err
};

class Context {
 public:
  virtual ~Context() = default;

  virtual const ServeSettings& settings() const = 0;

  // The CSRF token of the request's session; empty without one. Pages put
  // it in <meta name="csrf-token" content="...">, their scripts send it as
  // the header X-CSRF-Token.
  virtual const std::string& csrf() const = 0;

  // Runs `job` on the library thread with the reader number and waits for
  // it. False (and `job` not run) when the server is stopping.
  virtual bool RunOnLibrary(const std::function<void(std::int32_t rw)>& job) = 0;

  // Runs `body` on the library thread with an Output whose streams are
  // collected, as a CLI command's body runs inside WithLibrary.
  virtual Captured Capture(const std::function<int(const app::Output& io, std::int32_t rw)>& body) = 0;

  // The record file of the id that GET /api/v1/records gives it, from the
  // table the server keeps of the records below the data folder. False for
  // an id that is not one, or names no record (any more).
  virtual bool RecordPath(const std::string& id, std::string* path) = 0;

  // The office and that office's path of a record of another office, by
  // the id GET /api/v1/records?office= gave it. The path names a file in
  // that office: it is shown, never opened. False for an id not among
  // them.
  virtual bool FleetRecord(const std::string& id, std::string* office, std::string* path) = 0;
  // The catalog's rows of the records folder as the server keeps them
  // (for the library thread only: inside RunOnLibrary or Capture).
  virtual CatalogSnapshot& catalog() = 0;
  // The last record's decoded series (for the library thread only).
  virtual SeriesCache& series() = 0;
  // The table RecordPath reads (any thread).
  virtual RecordIds& ids() = 0;
};

}  // namespace mvra::web

#endif  // MVRA_WEB_SERVER_CONTEXT_H_
