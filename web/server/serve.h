// mvra serve: the browser application's server over the application core.
#ifndef MVRA_WEB_SERVER_SERVE_H_
#define MVRA_WEB_SERVER_SERVE_H_

#include <string>
#include <vector>

#include "app/output/io.h"

namespace mvra::web {

struct ServeOptions {
  std::string ini;                      // empty: the per-user settings file
  std::string listen = "127.0.0.1:8080";
  bool listen_given = false;            // --listen was on the command line
};

// "ADDR:PORT" or "[IPV6]:PORT" taken apart; false with the reason.
bool ParseListen(const std::string& text, std::string* address, unsigned short* port,
                 std::string* error);

// Why serving on `address` with `passwords` (of every administrator) is
// refused, or empty when it is not: no administrator; or an address other
// than the loopback not given explicitly, or with a password shorter than
// 8 characters.
std::string ListenRefusal(const std::string& address, bool given,
                          const std::vector<std::string>& passwords, const std::string& ini);

// Runs the server until SIGTERM or Ctrl-C: prints "listening on
// http://ADDR:PORT/" as the first line on out, then serves; at the signal
// stops accepting, lets the library's calls under way finish, closes the
// library and returns kExitOk. kExitFailure (having said why) when it
// cannot start.
int Serve(const ServeOptions& options, const app::Output& io);

}  // namespace mvra::web

#endif  // MVRA_WEB_SERVER_SERVE_H_
