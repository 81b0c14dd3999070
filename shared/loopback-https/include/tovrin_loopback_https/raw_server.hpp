#pragma once
// A server that answers each request with the bytes a test gives it, exactly as given, then closes:
// what no well-made server library sends (a head cut short, a line that starts with CR or NUL). Plain,
// TLS with a test authority's certificate, or a proxy that takes CONNECT and speaks TLS in the tunnel.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tovrin_loopback_https {

// Bytes with any NUL they hold, from a literal.
template <std::size_t N>
constexpr std::string_view bytes(const char (&text)[N]) {
  return {text, N - 1};
}

// Answers whose head does not end in a blank line. libcurl takes the connection's end for the end of
// the answer and a line that starts with CR (or NUL) for the end of the head; `status` is the status
// an answer is judged by, or 0 when its head never ended.
struct BrokenHead {
  std::string_view name;
  std::string_view bytes;
  long status;
};
inline constexpr BrokenHead BROKEN_HEADS[] = {
    {"a status line alone, then the end", bytes("HTTP/1.1 302\n"), 0},
    {"a success's status line, then the end", bytes("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n"), 0},
    {"a redirect's headers, then the end", bytes("HTTP/1.1 302 Found\r\nLocation: /file\r\n"), 0},
    {"an interim head, then a final one cut short", bytes("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n"), 0},
    {"an error page after a line that starts with CR", bytes("HTTP/1.1 500 Oops\r\n\rX\n<html>error page</html>"), 500},
    {"a refusal after a line that starts with CR",
     bytes("HTTP/1.1 403 Forbidden\r\nContent-Length: 9\r\n\rX\nforbidden"), 403},
    {"an error page after a line that starts with NUL", bytes("HTTP/1.1 500 Oops\r\n\0X\n<html>error page</html>"), 0},
};

// Answers whose status line libcurl takes though it does not read as a status line should, or reads
// as no final status may: libcurl reports "200" for a version it cannot read, "4" for "HTTP/204",
// and takes a switch of protocols for the answer. Each comes with a page no client may take.
struct GarbledStatus {
  std::string_view name;
  std::string_view bytes;
};
inline constexpr GarbledStatus GARBLED_STATUSES[] = {
    {"a version that does not read", "HTTP/F.1 404 Not Found\r\nContent-Length: 23\r\n\r\n<html>error page</html>"},
    {"a version that does not read, after a 100",
     "HTTP/1.1 100 Continue\r\n\r\nHTTP/F.1 404 Not Found\r\nContent-Length: 23\r\n\r\n<html>error page</html>"},
    {"a version that does not read, after a 103",
     "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\nHTTP/F.1 404 Not Found\r\nContent-Length: "
     "23\r\n\r\n<html>error page</html>"},
    {"an interim head whose version does not read",
     "HTTP/F.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 23\r\n\r\n<html>error page</html>"},
    {"a redirect whose version does not read",
     "HTTP/F.1 302 Found\r\nLocation: /file\r\nContent-Length: 23\r\n\r\n<html>error page</html>"},
    {"a version that does not read, its head ended by a line that starts with CR",
     "HTTP/F.1 404 Not Found\r\n\rX\n<html>error page</html>"},
    {"a version in lower case", "http/1.1 404 Not Found\r\nContent-Length: 23\r\n\r\n<html>error page</html>"},
    {"a version no answer has", "HTTP/2.0 200 OK\r\nContent-Length: 23\r\n\r\n<html>error page</html>"},
    {"a version run into its status", "HTTP/204 103\r\nContent-Length: 23\r\n\r\n<html>error page</html>"},
    {"a version run into its status, after a 100",
     "HTTP/1.1 100 Continue\r\n\r\nHTTP/204 103\r\nContent-Length: 23\r\n\r\n<html>error page</html>"},
    {"two blanks before the status", "HTTP/1.1  200 OK\r\nContent-Length: 23\r\n\r\n<html>error page</html>"},
    {"a status run into its reason", "HTTP/1.1 200OK\r\nContent-Length: 23\r\n\r\n<html>error page</html>"},
    {"a status of two digits", "HTTP/2 20 OK\r\nContent-Length: 23\r\n\r\n<html>error page</html>"},
    {"a status of four digits", "HTTP/2 2000\r\nContent-Length: 23\r\n\r\n<html>error page</html>"},
    {"a status below zero", "HTTP/2 -404\r\nContent-Length: 23\r\n\r\n<html>error page</html>"},
    {"a status past 599", "HTTP/1.1 600 Beyond\r\nContent-Length: 23\r\n\r\n<html>error page</html>"},
    {"a switch of protocols nobody asked for",
     "HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\nConnection: Upgrade\r\n\r\n<html>error page</html>"},
    {"a switch of protocols after a 100",
     "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 101 Switching Protocols\r\n\r\n<html>error page</html>"},
};

// Answers with a line in their head longer than libcurl holds (100 KiB), which it reports as "Out of
// memory": a status line with a long reason, or a long header. Each comes with a page no client may take.
struct OverlongHead {
  std::string name;
  std::string bytes;
};
const std::vector<OverlongHead>& overlong_heads();

class RawServer {
 public:
  enum class Kind { Plain, Tls, TlsProxy };
  // The bytes for one request, given its head as received (the tunnelled one behind a proxy).
  using Answer = std::function<std::string(std::string_view request)>;
  struct Tls {
    std::string cert;  // PEM files
    std::string key;
  };

  // On `address` ("127.0.0.1", "::1", ...) at a free port; TLS needs `tls`.
  explicit RawServer(Answer answer, Kind kind = Kind::Plain, Tls tls = {}, std::string address = "127.0.0.1");
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;
  ~RawServer();

  bool ok() const { return listener_ >= 0; }
  int port() const { return port_; }
  // "scheme://address:port", the address in brackets when it is IPv6.
  std::string origin() const;
  // The first line of every head received, a proxy's CONNECT lines included, in order.
  std::vector<std::string> requests() const;

 private:
  void serve(int connection);
  void close_connection(int connection);

  Answer answer_;
  Kind kind_;
  std::string address_;
  struct Context;
  std::unique_ptr<Context> tls_;
  int listener_ = -1;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<int> open_;  // connections being served
  std::vector<std::thread> workers_;
  std::thread thread_;
};

inline constexpr RawServer::Kind RAW_KINDS[] = {RawServer::Kind::Plain, RawServer::Kind::Tls,
                                                RawServer::Kind::TlsProxy};

// A server sending one broken head (or any bytes), and where a client asks for it: behind the proxy it
// stands for 127.0.0.2, an address off loopback and off every bypass list.
struct BrokenHeadServer {
  BrokenHeadServer(std::string_view bytes, RawServer::Kind kind, RawServer::Tls tls);
  BrokenHeadServer(const BrokenHead& head, RawServer::Kind kind, RawServer::Tls tls)
      : BrokenHeadServer(head.bytes, kind, std::move(tls)) {}
  RawServer server;
  std::string origin;                // scheme://host:port
  std::optional<std::string> proxy;  // "http://127.0.0.1:port", when the server stands behind one
};

// The first line of a request head: "GET /path HTTP/1.1".
std::string_view request_line(std::string_view request);
// The path of a request line's target.
std::string_view request_path(std::string_view request);

}  // namespace tovrin_loopback_https
