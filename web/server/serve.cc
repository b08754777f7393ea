#include "web/server/serve.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "app/options/args.h"
#include "app/output/say.h"
#include "app/session/library.h"
#include "app/session/settings.h"
#include "base/cp932_unicode.h"
#include "base/text.h"
#include "web/server/auth.h"
#include "web/server/http_server.h"
#include "web/server/library_thread.h"
#include "web/server/service.h"

namespace mvra::web {
namespace {

constexpr const char* kCommand = "serve";
constexpr std::size_t kShortestPassword = 8;
// A session ends after this long without a request.
constexpr std::chrono::seconds kSessionIdle{30 * 60};

// The server's own time on a request, from its read to its answer's
// making, as a Server-Timing header value: "app;dur=MILLISECONDS" with
// three decimals (whatever the locale).
std::string ServerTiming(std::chrono::steady_clock::duration took) {
  const long long us = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
  char text[48];
  std::snprintf(text, sizeof text, "app;dur=%lld.%03lld", us / 1000, us % 1000);
  return text;
}

}  // namespace

bool ParseListen(const std::string& text, std::string* address, unsigned short* port,
                 std::string* error) {
  std::string host;
  std::string digits;
  if (!text.empty() && text[0] == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      return *error = "--listen takes ADDR:PORT ([IPV6]:PORT for IPv6)", false;
    }
    host = text.substr(1, close - 1);
    digits = text.substr(close + 2);
  } else {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || text.find(':') != colon) {
      return *error = "--listen takes ADDR:PORT ([IPV6]:PORT for IPv6)", false;
    }
    host = text.substr(0, colon);
    digits = text.substr(colon + 1);
  }
  long long number = 0;
  if (!app::ParseNumber(digits, 0, 65535, &number)) {
    return *error = "the port of --listen is 0 to 65535 (0: any free port)", false;
  }
  bool loopback = false;
  if (!ParseIpAddress(host, &loopback)) {
    return *error = "the address of --listen is an IP address, such as 127.0.0.1", false;
  }
  *address = host;
  *port = static_cast<unsigned short>(number);
  return true;
}

std::string ListenRefusal(const std::string& address, bool given,
                          const std::vector<std::string>& passwords, const std::string& ini) {
  if (passwords.empty()) {
    return "no administrator is set in " + ini +
           ": add AdminName1=NAME and AdminPass1=PASSWORD (8 characters or more) to its "
           "[General] section, then start mvra serve again";
  }
  // Even on the loopback every user of this computer reaches the server:
  // an administrator without a password would let any of them in.
  for (const std::string& p : passwords) {
    if (p.empty()) {
      return "an administrator in " + ini +
             " has no password: give each AdminNameN its AdminPassN (8 characters or more), "
             "then start mvra serve again";
    }
  }
  bool loopback = false;
  if (!ParseIpAddress(address, &loopback)) return address + " is not an IP address";
  if (loopback) return "";
  if (!given) return "an address other than the loopback is taken only when given with --listen";
  for (const std::string& p : passwords) {
    // Characters, not bytes: a password typed in Japanese counts as typed.
    std::size_t characters = 0;
    for (const char c : p) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (characters < kShortestPassword) {
      return "serving on " + address +
             ", which other machines reach, needs every administrator's password (AdminPassN "
             "in " + ini + ") to be 8 characters or more; lengthen the short ones, or serve "
             "on 127.0.0.1";
    }
  }
  return "";
}

int Serve(const ServeOptions& options, const app::Output& io) {
  std::string address;
  unsigned short port = 0;
  std::string error;
  if (!ParseListen(options.listen, &address, &port, &error)) {
    Say(io, kCommand, "%s", app::ShownPath(error));
    return app::kExitUsage;
  }
  app::ParsedArgs parsed;
  if (!options.ini.empty()) parsed.options[app::kIniOption] = options.ini;
  std::string ini;
  if (!app::ResolveSettingsFile(kCommand, parsed, io, &ini)) return app::kExitFailure;
  Settings settings;
  app::ReadSettingsFile(ini, &settings);
  std::vector<Admin> admins = AdminsOf(settings);
  std::vector<std::string> passwords;
  for (const Admin& a : admins) passwords.push_back(a.password);
  if (const std::string refusal = ListenRefusal(address, options.listen_given, passwords, ini);
      !refusal.empty()) {
    Say(io, kCommand, "%s", app::ShownPath(refusal));
    return app::kExitFailure;
  }
  ServeSettings serve;
  serve.ini = ini;
  serve.data_folder = app::LocalPath(std::string(FieldText(settings.szDataFolder)));
  serve.left_stamp = Cp932ToUtf8(FieldText(settings.szLeftStamp));
  serve.right_stamp = Cp932ToUtf8(FieldText(settings.szRightStamp));
  const app::CatalogServerSettings catalog_server = app::ReadCatalogServerSettings(ini);
  serve.catalog_server = !catalog_server.server.empty();
  serve.office = catalog_server.office;

  LibraryThread library;
  if (!library.Start(ini, io)) return app::kExitFailure;
  Service service(serve, std::move(admins), library, kSessionIdle);
  HttpServer server(HttpLimits{}, [&service, &io](const RawRequest& raw) {
    const auto began = std::chrono::steady_clock::now();
    Response r = service.Handle(raw);
    r.headers.emplace_back("Server-Timing", ServerTiming(std::chrono::steady_clock::now() - began));
    // The method, the path without its query, the status: never a body,
    // a header or a query, which may hold a password or a token.
    const std::string path = raw.target.substr(0, raw.target.find('?'));
    Say(io, kCommand, "%s %s %d", app::ShownPath(raw.method), app::ShownPath(path), r.status);
    return r;
  });
  if (!server.Listen(address, port, &error)) {
    Say(io, kCommand, "%s", app::ShownPath(error));
    library.Stop();
    return app::kExitFailure;
  }
  server.Start();
  const std::string host = server.address().find(':') != std::string::npos
                               ? "[" + server.address() + "]"
                               : server.address();
  std::fprintf(io.out, "listening on http://%s:%u/\n", host.c_str(),
               static_cast<unsigned>(server.port()));
  std::fflush(io.out);
  server.WaitForSignal();
  Say(io, kCommand, "stopping: the calls under way finish, then the library closes");
  server.StopAccepting();
  const int closed = library.Stop();
  server.Drain();  // the answers of the calls that finished reach their clients
  server.Stop();
  return closed == app::kExitOk ? app::kExitOk : app::kExitFailure;
}

}  // namespace mvra::web
