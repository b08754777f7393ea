// The HTTP side of the server: Boost.Beast over Asio on a pool of
// threads. It reads each request with limits (header and body size, the
// time a request may take to arrive), hands it whole to the application's
// handler on the pool thread that read it, and writes the answer. A
// connection past the bound, a request too large or too slow, and a
// malformed one get a status or are closed; none holds up the others.
#ifndef MVRA_WEB_SERVER_HTTP_SERVER_H_
#define MVRA_WEB_SERVER_HTTP_SERVER_H_

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "web/server/router.h"

namespace mvra::web {

struct HttpLimits {
  std::size_t header_bytes = 8 * 1024;   // larger: 431
  std::size_t body_bytes = 64 * 1024;    // larger: 413
  std::chrono::seconds request_time{10}; // to receive a whole request, and idle between them
  std::size_t connections = 64;          // open at once; past it a new one gets 503
  int threads = 8;
};

// A request as it arrived: method word, target (path and query, still
// encoded), headers with lower-case names, body, client address.
struct RawRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;
  std::string body;
  std::string client_address;
};

using RawHandler = std::function<Response(const RawRequest&)>;

// Adds the headers every answer carries: a Content-Security-Policy that
// lets a page load only this server's own files, no inline script or
// style and no framing; no MIME sniffing; no referrer; and for the API
// (`api`) no caching.
void AddSecurityHeaders(Response& response, bool api);

// Whether `address` is an IP address (IPv4 or IPv6, without brackets),
// and whether it is one of the loopback.
bool ParseIpAddress(const std::string& address, bool* loopback);

class HttpServer {
 public:
  HttpServer(HttpLimits limits, RawHandler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on `address`:`port` (0: a free port). False with the reason.
  bool Listen(const std::string& address, unsigned short port, std::string* error);
  // The address and port listened on.
  std::string address() const;
  unsigned short port() const;

  // Runs the pool. Returns at once; WaitForSignal then blocks.
  void Start();
  // Blocks until SIGINT or SIGTERM (Ctrl-C, or Ctrl-Break on Windows).
  void WaitForSignal();
  // Stops accepting; connections still open may finish their request.
  void StopAccepting();
  // Waits, at most the request time, until no request is being answered
  // (its handler running or its answer being written).
  void Drain();
  // Stops the pool and joins its threads.
  void Stop();

  struct Impl;  // the Asio side, of http_server.cc

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace mvra::web

#endif  // MVRA_WEB_SERVER_HTTP_SERVER_H_
