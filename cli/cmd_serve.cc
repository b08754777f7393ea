// mvra serve [--ini FILE] [--listen ADDR:PORT]: the browser application.
// Serves the pages and the API of web/ on the loopback (127.0.0.1:8080 by
// default; port 0 picks a free one) until SIGTERM or Ctrl-C.
#include <string>

#include "app/session/library.h"
#include "command.h"
#include "web/server/serve.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {kIniOption, "--listen"};

}  // namespace

int RunServe(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("serve");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error)) return UsageError(io, self, error);
  if (!parsed.positional.empty()) return UsageError(io, self, "unexpected " + parsed.positional[0]);
  web::ServeOptions options;
  options.ini = parsed.Get(kIniOption, "");
  if (parsed.Has(kIniOption) && options.ini.empty()) return UsageError(io, self, "--ini needs a FILE");
  options.listen_given = parsed.Has("--listen");
  options.listen = parsed.Get("--listen", options.listen);
  return web::Serve(options, io);
}

}  // namespace mvra::cli
