#include "web/server/http_server.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace mvra::web {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

http::response<http::string_body> ToBeast(const Response& r, unsigned version, bool keep_alive) {
  http::response<http::string_body> res{static_cast<http::status>(r.status), version};
  res.set(http::field::server, "mvra");
  if (!r.content_type.empty() && r.status != 204 && r.status != 304) {
    res.set(http::field::content_type, r.content_type);
  }
  for (const auto& [name, value] : r.headers) res.insert(name, value);
  res.body() = r.body;
  res.keep_alive(keep_alive);
  res.prepare_payload();
  return res;
}

Response Plain(int status, const std::string& text) {
  Response r = Response::Error(status, text);
  AddSecurityHeaders(r, true);
  return r;
}

}  // namespace

void AddSecurityHeaders(Response& r, bool api) {
  // default-src 'self' with nothing inline and nothing from elsewhere: the
  // pages work offline and an injected script does not run.
  r.headers.emplace_back("Content-Security-Policy",
                         "default-src 'self'; script-src 'self'; style-src 'self'; "
                         "img-src 'self' data:; connect-src 'self'; object-src 'none'; "
                         "base-uri 'none'; form-action 'self'; frame-ancestors 'none'");
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  r.headers.emplace_back("Referrer-Policy", "no-referrer");
  r.headers.emplace_back("X-Frame-Options", "DENY");
  r.headers.emplace_back("Cross-Origin-Resource-Policy", "same-origin");
  if (api) r.headers.emplace_back("Cache-Control", "no-store");
}

struct HttpServer::Impl {
  HttpLimits limits;
  RawHandler handler;
  net::io_context ioc{1};
  std::optional<tcp::acceptor> acceptor;
  std::atomic<std::size_t> open{0};
  std::atomic<std::size_t> answering{0};  // requests read whose answer is not written yet
  std::vector<std::thread> threads;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
  net::signal_set signals{ioc};
  std::mutex mu;
  std::condition_variable cv;
  bool signalled = false;

  void Accept();
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, HttpServer::Impl& server)
      : stream_(std::move(socket)), server_(server) {
    ++server_.open;
    beast::error_code ec;
    const tcp::endpoint peer = stream_.socket().remote_endpoint(ec);
    if (!ec) client_ = peer.address().to_string();
  }
  ~Connection() {
    Answered();
    --server_.open;
  }

  void Start(bool refuse) {
    if (refuse) {
      // Past the bound: told so without reading, then closed.
      Send(Plain(503, "the server has too many connections open; try again shortly"), 11, false);
      return;
    }
    Read();
  }

 private:
  void Read() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.limits.header_bytes));
    parser_->body_limit(server_.limits.body_bytes);
    stream_.expires_after(server_.limits.request_time);
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&Connection::OnRead, shared_from_this()));
  }

  void OnRead(beast::error_code ec, std::size_t) {
    if (ec == http::error::body_limit) {
      Send(Plain(413, "the request body is larger than the server takes"), 11, false);
      return;
    }
    if (ec == http::error::header_limit) {
      Send(Plain(431, "the request's headers are larger than the server takes"), 11, false);
      return;
    }
    if (ec == beast::error::timeout || ec == http::error::end_of_stream ||
        ec == net::error::eof || ec == net::error::connection_reset ||
        ec == net::error::operation_aborted) {
      Close();
      return;
    }
    if (ec) {
      Send(Plain(400, "the request is not well-formed HTTP"), 11, false);
      return;
    }
    const http::request<http::string_body>& req = parser_->get();
    ++server_.answering;
    counted_ = true;
    RawRequest raw;
    raw.method = std::string(req.method_string());
    raw.target = std::string(req.target());
    for (const auto& field : req) {
      std::string name = Lower(std::string(field.name_string()));
      std::string value(field.value());
      auto [it, fresh] = raw.headers.emplace(name, value);
      if (!fresh) it->second += ", " + value;  // repeated headers joined, as HTTP allows
    }
    raw.body = req.body();
    raw.client_address = client_;
    Response response;
    try {
      response = server_.handler(raw);
    } catch (const std::exception&) {
      response = Plain(500, "the server failed on this request; see its log");
    }
    Send(response, req.version(), req.keep_alive());
  }

  void Send(const Response& response, unsigned version, bool keep_alive) {
    auto res = std::make_shared<http::response<http::string_body>>(
        ToBeast(response, version, keep_alive));
    stream_.expires_after(server_.limits.request_time);
    http::async_write(stream_, *res,
                      [self = shared_from_this(), res, keep_alive](beast::error_code ec,
                                                                   std::size_t) {
                        self->Answered();
                        if (ec || !keep_alive) {
                          self->Close();
                          return;
                        }
                        self->Read();
                      });
  }

  void Answered() {
    if (counted_) --server_.answering;
    counted_ = false;
  }

  void Close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.socket().close(ec);
  }

  beast::tcp_stream stream_;
  HttpServer::Impl& server_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::string client_;
  bool counted_ = false;  // this connection's request is in `answering`
};

}  // namespace

void HttpServer::Impl::Accept() {
  acceptor->async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor->is_open()) return;
    if (!ec) {
      const bool refuse = open.load() >= limits.connections;
      std::make_shared<Connection>(std::move(socket), *this)->Start(refuse);
    }
    Accept();
  });
}

bool ParseIpAddress(const std::string& address, bool* loopback) {
  beast::error_code ec;
  const net::ip::address ip = net::ip::make_address(address, ec);
  if (ec) return false;
  *loopback = ip.is_loopback();
  return true;
}

HttpServer::HttpServer(HttpLimits limits, RawHandler handler) : impl_(std::make_unique<Impl>()) {
  impl_->limits = limits;
  impl_->handler = std::move(handler);
}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Listen(const std::string& address, unsigned short port, std::string* error) {
  beast::error_code ec;
  const net::ip::address ip = net::ip::make_address(address, ec);
  if (ec) return *error = address + " is not an IP address", false;
  const tcp::endpoint endpoint{ip, port};
  tcp::acceptor& a = impl_->acceptor.emplace(impl_->ioc);
  if (a.open(endpoint.protocol(), ec); ec) return *error = ec.message(), false;
  if (a.set_option(net::socket_base::reuse_address(true), ec); ec) return *error = ec.message(), false;
  if (a.bind(endpoint, ec); ec) {
    return *error = "cannot listen on " + address + ":" + std::to_string(port) + ": " +
                    ec.message(),
           false;
  }
  if (a.listen(net::socket_base::max_listen_connections, ec); ec) {
    return *error = ec.message(), false;
  }
  return true;
}

std::string HttpServer::address() const {
  beast::error_code ec;
  return impl_->acceptor->local_endpoint(ec).address().to_string();
}

unsigned short HttpServer::port() const {
  beast::error_code ec;
  return impl_->acceptor->local_endpoint(ec).port();
}

void HttpServer::Start() {
  Impl& s = *impl_;
  s.work.emplace(s.ioc.get_executor());
  s.signals.add(SIGINT);
  s.signals.add(SIGTERM);
#if defined(SIGBREAK)
  s.signals.add(SIGBREAK);
#endif
  s.signals.async_wait([&s](beast::error_code ec, int) {
    if (ec) return;
    std::lock_guard lock(s.mu);
    s.signalled = true;
    s.cv.notify_all();
  });
  s.Accept();
  for (int i = 0; i < s.limits.threads; ++i) {
    s.threads.emplace_back([&s] { s.ioc.run(); });
  }
}

void HttpServer::WaitForSignal() {
  std::unique_lock lock(impl_->mu);
  impl_->cv.wait(lock, [this] { return impl_->signalled; });
}

void HttpServer::StopAccepting() {
  net::post(impl_->ioc, [this] {
    beast::error_code ec;
    if (impl_->acceptor) impl_->acceptor->close(ec);
  });
}

void HttpServer::Drain() {
  const auto until = std::chrono::steady_clock::now() + impl_->limits.request_time;
  while (impl_->answering.load() > 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void HttpServer::Stop() {
  if (impl_ == nullptr) return;
  impl_->work.reset();
  impl_->ioc.stop();
  for (std::thread& t : impl_->threads) {
    if (t.joinable()) t.join();
  }
  impl_->threads.clear();
}

}  // namespace mvra::web
