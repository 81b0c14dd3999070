/*
 * Runs small servers that send whatever bytes a callback returns, over plain sockets, TLS, or TLS
 * inside a CONNECT tunnel. One thread accepts and gives each connection a worker, which reads a
 * head, records its first line, answers, and drains the socket before closing it. The mutex guards
 * the recorded lines and the list of open connections. The destructor relies on that list to wake
 * workers that are still waiting, and stops the accepting thread before it touches them.
 */
#include "tovrin_loopback_https/raw_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace tovrin_loopback_https {
namespace raw_server_local {
namespace {

// A peer that stops sending is let go after this: the server never holds a test up for good.
constexpr int READ_BOUND_MS = 10'000;
constexpr std::string_view END_OF_HEAD = "\r\n\r\n";

// A time-out and a failed poll both give false, which callers take as the end of input. A hang-up
// gives true, and the read that follows then reports it.
bool readable(int fd) {
  pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
  return ::poll(&p, 1, READ_BOUND_MS) > 0;
}

// A request head from a plain socket, or what came before the peer stopped.
std::string read_head(int fd) {
  std::string head;
  char block[4096];
  // The whole of `head` is searched each time, since the blank line may be split between two
  // reads. Bytes that arrive in the same block after it stay in the result.
  while (head.find(END_OF_HEAD) == std::string::npos && readable(fd)) {
    const auto n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    head.append(block, static_cast<std::size_t>(n));
  }
  return head;
}

std::string read_head(SSL* ssl, int fd) {
  std::string head;
  char block[4096];
  while (head.find(END_OF_HEAD) == std::string::npos) {
    // Bytes OpenSSL has already decrypted no longer show on the socket, so polling alone could
    // wait the full bound for data that is already here.
    if (SSL_pending(ssl) == 0 && !readable(fd)) break;
    const int n = SSL_read(ssl, block, sizeof block);
    if (n <= 0) break;
    head.append(block, static_cast<std::size_t>(n));
  }
  return head;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take only part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL turns
    // a closed peer into an error return.
    const auto n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Ends our side, then reads what the peer still sends until it closes too (or the server ends), so
// that closing sends no reset that could lose the answer on the way.
void drain(int fd) {
  ::shutdown(fd, SHUT_WR);
  char block[4096];
  // The bound applies to each wait, not to the sum: a peer that keeps sending is read until it
  // closes.
  while (readable(fd) && ::read(fd, block, sizeof block) > 0) {
  }
}

bool is_v6(std::string_view address) { return address.find(':') != std::string_view::npos; }

// A socket listening on `address` at a free port, or -1.
int listen_on(const std::string& address, int& port) {
  const bool v6 = is_v6(address);
  const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_storage storage{};
  auto* a4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* a6 = reinterpret_cast<sockaddr_in6*>(&storage);
  socklen_t length = v6 ? sizeof *a6 : sizeof *a4;
  const bool parsed = v6 ? ::inet_pton(AF_INET6, address.c_str(), &a6->sin6_addr) == 1
                         : ::inet_pton(AF_INET, address.c_str(), &a4->sin_addr) == 1;
  // The port in the zeroed storage stays 0, so bind picks a free one, and getsockname then writes
  // the chosen port back into the same storage.
  storage.ss_family = v6 ? AF_INET6 : AF_INET;
  if (!parsed || ::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(v6 ? a6->sin6_port : a4->sin_port);
  return fd;
}

}  // namespace
}  // namespace raw_server_local

struct RawServer::Context {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  ~Context() { SSL_CTX_free(ctx); }
};

const std::vector<OverlongHead>& overlong_heads() {
  // Built once, on first use. 120,000 bytes is past the 102,400 of 100 KiB, so the line is too
  // long whatever stands before it.
  static const std::vector<OverlongHead> heads = [] {
    const std::string long_text(120'000, 'R');
    const std::string page = "Content-Length: 23\r\n\r\n<html>error page</html>";
    return std::vector<OverlongHead>{
        {"a reason of 120 KB", "HTTP/1.1 200 " + long_text + "\r\n" + page},
        {"a reason of 120 KB after a 100", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 " + long_text + "\r\n" + page},
        {"a header of 120 KB", "HTTP/1.1 200 OK\r\nX-Padding: " + long_text + "\r\n" + page},
    };
  }();
  return heads;
}

// Without a CRLF, find gives npos and the whole input is the line. The view points into `request`
// and must not outlive it.
std::string_view request_line(std::string_view request) { return request.substr(0, request.find("\r\n")); }

// For "GET /file HTTP/1.1" the first blank is at 3, so four characters go and "/file" is left
// before the next blank. A line without a blank gives an empty path.
std::string_view request_path(std::string_view request) {
  std::string_view line = request_line(request);
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return {};
  line.remove_prefix(space + 1);
  return line.substr(0, line.find(' '));
}

RawServer::RawServer(Answer answer, Kind kind, Tls tls, std::string address)
    : answer_(std::move(answer)), kind_(kind), address_(std::move(address)) {
  // A certificate or key that does not load returns before a socket is made: listener_ stays -1,
  // ok() is false and no thread runs.
  if (kind_ != Kind::Plain) {
    tls_ = std::make_unique<Context>();
    if (!tls_->ctx || SSL_CTX_use_certificate_chain_file(tls_->ctx, tls.cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls_->ctx, tls.key.c_str(), SSL_FILETYPE_PEM) != 1)
      return;
  }
  const int fd = raw_server_local::listen_on(address_, port_);
  if (fd < 0) return;
  listener_ = fd;
  thread_ = std::thread([this] {
    // A peer that hangs up early makes a write fail here, not end the test program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // Workers inherit this mask from the thread that starts them. They need it because SSL_write
    // has no counterpart of MSG_NOSIGNAL.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    for (;;) {
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      // Each connection on a thread of its own: a client that keeps one open holds no other up.
      std::lock_guard lock(mutex_);
      // Listed before its worker starts, so that close_connection finds the entry to erase.
      open_.push_back(connection);
      workers_.emplace_back([this, connection] {
        serve(connection);
        close_connection(connection);
      });
    }
  });
}

RawServer::~RawServer() {
  // Shutting the listener down wakes the blocked accept. It is closed only after the join, so its
  // number can't be reused while the thread still accepts on it.
  if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
  {
    std::lock_guard lock(mutex_);
    // No connection can be added now. Shutting down the ones left ends their workers' waits at
    // once instead of after the read bound.
    for (const int connection : open_) ::shutdown(connection, SHUT_RDWR);
  }
  // Joined without the lock, because each worker takes it in close_connection before it ends.
  for (auto& worker : workers_) worker.join();
}

void RawServer::close_connection(int connection) {
  std::lock_guard lock(mutex_);
  // Erased and closed under one lock: otherwise the destructor could shut down a number that
  // already belongs to another descriptor.
  std::erase(open_, connection);
  ::close(connection);
}

std::string RawServer::origin() const {
  const bool v6 = raw_server_local::is_v6(address_);
  return fmt::format("{}://{}{}{}:{}", kind_ == Kind::Plain ? "http" : "https", v6 ? "[" : "", address_, v6 ? "]" : "",
                     port_);
}

std::vector<std::string> RawServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void RawServer::serve(int connection) {
  using namespace raw_server_local;
  const auto note = [this](std::string_view head) {
    // The lock is let go before answer_ runs, so a callback may call requests(), but callbacks of
    // different connections may run at the same time.
    std::lock_guard lock(mutex_);
    requests_.emplace_back(request_line(head));
  };
  if (kind_ == Kind::Plain) {
    const std::string head = read_head(connection);
    note(head);
    write_all(connection, answer_(head));
    return drain(connection);
  }
  // The CONNECT is granted whatever host it names, and the TLS handshake follows on the same
  // socket. A tunnelled request so leaves two lines in requests(): the CONNECT, then the inner
  // one.
  if (kind_ == Kind::TlsProxy) {
    note(read_head(connection));
    write_all(connection, "HTTP/1.1 200 Connection established\r\n\r\n");
  }
  SSL* ssl = SSL_new(tls_->ctx);
  if (ssl && SSL_set_fd(ssl, connection) == 1 && SSL_accept(ssl) == 1) {
    const std::string head = read_head(ssl, connection);
    note(head);
    const std::string out = answer_(head);
    // An empty answer skips the write, and the client sees the TLS session close with no data.
    if (!out.empty()) SSL_write(ssl, out.data(), static_cast<int>(out.size()));
    SSL_shutdown(ssl);
  }
  SSL_free(ssl);
  drain(connection);
}

// The callback keeps its own copy of the bytes, since the view may end before the server does.
BrokenHeadServer::BrokenHeadServer(std::string_view bytes, RawServer::Kind kind, RawServer::Tls tls)
    : server([answer = std::string(bytes)](std::string_view) { return answer; }, kind, std::move(tls)),
      origin(server.origin()) {
  if (kind != RawServer::Kind::TlsProxy) return;
  origin = fmt::format("https://127.0.0.2:{}", server.port());
  proxy = fmt::format("http://127.0.0.1:{}", server.port());
}

}  // namespace tovrin_loopback_https
