/*
 * Lets one launcher per loopback port act as the holder, while later starts hand over to it. claim
 * tries to bind the port; on success a listener thread answers newcomers and queues Show or Quit
 * requests that the Receiver hands out. If the bind fails, claim plays the client: it sends a
 * hello, checks the holder's challenge, answers it, and turns the reply into an Outcome. Both ends
 * prove knowledge of a token file in the home folder by hashing it with two fresh nonces, so the
 * token itself never crosses the socket. Without a usable token the exchange still works, but
 * serve then yields no Quit.
 */
#include "palevo_launcher_native/host/single_instance.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "palevo_launcher_native/host/paths.hpp"
#include "tovrin_log/log.hpp"
#include <tovrin_i18n/utf8.hpp>

namespace palevo_launcher_native::single_instance {
namespace fs = std::filesystem;
namespace version = palevo_launcher_core::version;
using Clock = std::chrono::steady_clock;

namespace {

constexpr tovrin_log::Logger LOG{"palevo_launcher_native::single_instance"};

constexpr std::string_view HELLO = "palevo-launcher:hello ";
constexpr std::string_view CHALLENGE = "palevo-launcher:challenge ";
constexpr std::string_view AUTH = "palevo-launcher:auth ";
constexpr std::string_view RUNNING = "palevo-launcher:running ";
constexpr std::string_view SHOW = "palevo-launcher:show";

constexpr std::string_view PROOF_TAG = "palevo-launcher-instance-proof-v1:";
constexpr std::string_view SERVER_LABEL = "holder";
constexpr std::string_view CLIENT_LABEL = "joiner";

constexpr std::string_view SPACE = " \t\n\r\f\v";

std::string_view trim(std::string_view s) {
  // Once a non-blank character is found, the backward search must find one too, so the length
  // can't underflow. For " a b " the first is 1 and the last is 3, giving length 3 and "a b".
  auto first = s.find_first_not_of(SPACE);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(SPACE) - first + 1);
}

// The returned pieces are views into s, so the string behind s must outlive them. Runs of blanks
// count as one separator, and blank input gives an empty list.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (true) {
    i = s.find_first_not_of(SPACE, i);
    if (i == std::string_view::npos) break;
    auto end = s.find_first_of(SPACE, i);
    out.push_back(s.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
    if (end == std::string_view::npos) break;
    i = end;
  }
  return out;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// CRYPTO_memcmp takes the same time wherever the first difference lies, so timing doesn't tell how
// much of a guess was right. The length check comes first because the comparison reads a.size()
// bytes from both sides.
bool same_proof(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Sole owner of one descriptor. Moving leaves -1 behind, so the descriptor is closed once, by
// whichever object holds it last.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Socket& operator=(Socket&& o) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(o.fd_, -1);
    return *this;
  }
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

void set_timeout(int fd, int option, std::chrono::microseconds after) {
  timeval tv{};
  // A zero timeval means "wait forever" to setsockopt, so a zero or negative remainder is raised
  // to 1 microsecond. For example, 1'500'000 becomes 1 s plus 500'000 us.
  auto us = std::max<std::int64_t>(1, after.count());
  tv.tv_sec = static_cast<time_t>(us / 1'000'000);
  tv.tv_usec = static_cast<suseconds_t>(us % 1'000'000);
  (void)::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

Error system_error_now(int number) { return Error(ErrorKind::System, std::strerror(number)); }

std::expected<Socket, Error> connect_to(std::uint16_t port, std::chrono::milliseconds timeout) {
  // Opened non-blocking so that connect returns at once and poll can limit the wait; a blocking
  // connect would follow the kernel's own, much longer limit.
  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.fd() < 0) return std::unexpected(system_error_now(errno));
  auto address = loopback(port);
  if (::connect(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS) return std::unexpected(system_error_now(errno));
    pollfd p{socket.fd(), POLLOUT, 0};
    int ready;
    do {
      ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) return std::unexpected(Error(ErrorKind::TimedOut, "connection timed out"));
    // Writability only says that the attempt has ended. SO_ERROR tells whether it succeeded, and
    // holds the reason, such as a refused connection, when it didn't.
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length);
    if (ready < 0 || error != 0) return std::unexpected(system_error_now(error != 0 ? error : errno));
  }
  ::fcntl(socket.fd(), F_SETFL, ::fcntl(socket.fd(), F_GETFL) & ~O_NONBLOCK);
  // These limits act only on a blocking socket, which is why O_NONBLOCK is cleared first.
  // read_message later replaces the receive limit with what is left of its own deadline.
  set_timeout(socket.fd(), SO_RCVTIMEO, std::chrono::seconds(2));
  set_timeout(socket.fd(), SO_SNDTIMEO, std::chrono::seconds(1));
  return socket;
}

bool send_line(int fd, std::string_view line) {
  std::string data(line);
  data += '\n';
  std::size_t sent = 0;
  while (sent < data.size()) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a peer that has hung
    // up into an error return; otherwise SIGPIPE would by default end the launcher.
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::string hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // High half first: byte 0xAF gives "af", and 32 bytes give 64 characters.
    out += DIGITS[bytes[i] >> 4];
    out += DIGITS[bytes[i] & 0xF];
  }
  return out;
}

}  // namespace

// --- The request channel.

struct ChannelState {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<Request> requests;
  bool receiver_gone = false;
  int listen_fd = -1;
  std::thread listener;
};

Receiver::Receiver(std::shared_ptr<ChannelState> state) : state_(std::move(state)) {}

Receiver& Receiver::operator=(Receiver&& other) noexcept {
  if (this != &other) {
    // The channel held so far is shut down and its thread joined before the new one is taken over;
    // destroying a thread object that is still joinable would terminate the process.
    stop();
    state_ = std::move(other.state_);
  }
  return *this;
}

// Does nothing on a second call or on a moved-from Receiver, as state_ is empty then.
void Receiver::stop() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    // Set before the shutdown, under the same lock, so the listener finds the flag raised when its
    // accept fails and leaves its loop instead of retrying.
    state_->receiver_gone = true;
    // Wakes a listener blocked in accept, so the port is free once this returns.
    if (state_->listen_fd >= 0) ::shutdown(state_->listen_fd, SHUT_RDWR);
  }
  // The lock must be released by now, because the listener takes it on its way out. The join can
  // take as long as the connection being served.
  if (state_->listener.joinable()) state_->listener.join();
  state_.reset();
}

// Needs a live channel: after stop or a move, state_ is empty. Requests come out in the order in
// which they arrived.
std::optional<Request> Receiver::try_recv() {
  std::lock_guard lock(state_->mutex);
  if (state_->requests.empty()) return std::nullopt;
  auto request = state_->requests.front();
  state_->requests.pop_front();
  return request;
}

std::optional<Request> Receiver::recv_for(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  // The predicate is tested before waiting and after each wakeup, so a request already queued
  // returns at once and a spurious wakeup doesn't end the wait early.
  if (!state_->ready.wait_for(lock, timeout, [&] { return !state_->requests.empty(); })) return std::nullopt;
  auto request = state_->requests.front();
  state_->requests.pop_front();
  return request;
}

// False for a Receiver from without_service, which never had a thread; claim uses such a Receiver
// to let the launcher run without the port.
bool Receiver::listening() const { return state_->listener.joinable(); }

void WakeSlot::set(std::function<void()> waker) {
  std::lock_guard lock(mutex_);
  // The first non-empty waker stays for the life of the slot; later calls change nothing.
  if (!waker_) waker_ = std::move(waker);
}

void WakeSlot::wake() const {
  // Copied under the lock but called outside it, so a waker that calls back into this slot can't
  // deadlock. It runs on the listener thread, so it must be fit to be called from there.
  std::function<void()> waker;
  {
    std::lock_guard lock(mutex_);
    waker = waker_;
  }
  if (waker) waker();
}

// --- Proofs and lines.

std::string compute_proof(Role role, std::string_view token, std::string_view client_nonce,
                          std::string_view server_nonce) {
  // Both ends must build exactly the same text: tag, role label, token, client nonce, server
  // nonce, joined by colons. The role label keeps a server's proof from being sent back as a
  // client's, and the two nonces tie the proof to one exchange.
  std::string text;
  text += PROOF_TAG;
  text += role == Role::Server ? SERVER_LABEL : CLIENT_LABEL;
  text += ':';
  text += token;
  text += ':';
  text += client_nonce;
  text += ':';
  text += server_nonce;
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  return hex(digest, sizeof digest);
}

// Gives 32 random bytes as 64 hex characters, used both for nonces and for a new token. getrandom
// may deliver fewer bytes than asked or be interrupted, so the loop runs until the buffer is full;
// any other failure gives nullopt.
std::optional<std::string> fresh_secret() {
  unsigned char bytes[32];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  return hex(bytes, sizeof bytes);
}

// Returns whatever arrived before the newline, the end of the stream, an error, the deadline or
// MAX_LINE, so a result may be cut short. An empty result can mean silence or a blank line;
// callers treat the two alike.
std::string read_message(int connection) {
  std::string line;
  const auto deadline = Clock::now() + READ_DEADLINE;
  while (line.size() < MAX_LINE) {
    // The deadline covers the whole message. With a fresh limit for each byte, a peer sending one
    // byte now and then could hold the caller far longer.
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    set_timeout(connection, SO_RCVTIMEO, left);
    char byte;
    // One byte at a time, so nothing after the newline is taken from the socket and lost to the
    // next read_message on the same connection.
    ssize_t n = ::recv(connection, &byte, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == '\n') break;
    line += byte;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool server_proved(std::string_view challenge_rest, const std::string& token, const std::string& own_nonce) {
  auto parts = words(challenge_rest);
  // A missing word becomes an empty view. An empty proof then fails on length alone, since a real
  // one has 64 characters.
  std::string_view server_nonce = parts.size() > 0 ? parts[0] : std::string_view{};
  std::string_view proof = parts.size() > 1 ? parts[1] : std::string_view{};
  return same_proof(proof, compute_proof(Role::Server, token, own_nonce, server_nonce));
}

// Sorts the holder's final line. With own 1.3.0, "palevo-launcher:running 1.2.0" gives OlderProven
// or OlderUnproven depending on proven; a holder that isn't older, or a line that can't be read as
// a version, gives Shown or Unproven. Only an empty line gives Silent.
Outcome verdict(std::string_view line, const Version& own, bool proven) {
  if (line.empty()) return Outcome::Silent;
  const auto not_older = proven ? Outcome::Shown : Outcome::Unproven;
  if (!tovrin_i18n::utf8::valid(line)) return not_older;
  auto trimmed = trim(line);
  // RUNNING ends in a space that trim has removed if no version follows, so a bare "running" fails
  // here and never reaches the parser.
  if (!starts_with(trimmed, RUNNING)) return not_older;
  auto holder = version::parse(trimmed.substr(RUNNING.size()));
  if (!holder) return not_older;
  if (version::is_newer(own, *holder)) return proven ? Outcome::OlderProven : Outcome::OlderUnproven;
  return not_older;
}

// One full client exchange over its own connection. An unexpected result means connecting or
// sending failed; a holder that accepts but says nothing is the Silent outcome instead. claim
// relies on that difference to decide whether a second try is worthwhile.
std::expected<Outcome, Error> ask_once(std::uint16_t port, const Version& own, const std::optional<std::string>& token,
                                       bool with_nonce) {
  auto connection = connect_to(port, std::chrono::seconds(1));
  if (!connection) return std::unexpected(connection.error());
  const int fd = connection->fd();
  std::optional<std::string> nonce = with_nonce ? fresh_secret() : std::nullopt;
  const bool has_token = token && !token->empty();
  std::string hello = std::string(HELLO) + own.to_string();
  // The nonce invites a challenge, so it is sent only when there is a token to check the answer
  // with. Without it, serve goes straight to its running line.
  if (nonce && has_token) hello += " " + *nonce;
  if (!send_line(fd, hello)) return std::unexpected(Error(ErrorKind::Send, "couldn't send to the holder"));

  auto line = read_message(fd);
  if (line.empty()) return Outcome::Silent;
  if (!tovrin_i18n::utf8::valid(line)) return Outcome::Unproven;
  auto trimmed = trim(line);
  // A holder that skips the challenge has proved nothing, whatever version it names, so its line
  // is judged as unproven.
  if (!starts_with(trimmed, CHALLENGE)) return verdict(line, own, false);
  if (!nonce || !has_token) return Outcome::Unproven;
  auto rest = trimmed.substr(CHALLENGE.size());
  // The holder has to prove itself before this side sends its own proof, so a stranger on the port
  // gets no AUTH line.
  if (!server_proved(rest, *token, *nonce)) return Outcome::Unproven;
  auto parts = words(rest);
  std::string server_nonce(parts.empty() ? std::string_view{} : parts[0]);
  if (!send_line(fd, std::string(AUTH) + compute_proof(Role::Client, *token, *nonce, server_nonce))) {
    return std::unexpected(Error(ErrorKind::Send, "couldn't send to the holder"));
  }
  return verdict(read_message(fd), own, true);
}

// Goes only as far as the challenge and sends no AUTH line. A holder running serve then reads an
// empty answer, which can't match a proof, so it reports Show and not Quit.
bool holder_proves_itself(std::uint16_t port, const std::optional<Version>& own,
                          const std::optional<std::string>& token) {
  auto nonce = fresh_secret();
  if (!own || !token || token->empty() || !nonce) return false;
  auto connection = connect_to(port, std::chrono::seconds(1));
  if (!connection) return false;
  bool proved = false;
  if (send_line(connection->fd(), std::string(HELLO) + own->to_string() + " " + *nonce)) {
    auto line = read_message(connection->fd());
    if (tovrin_i18n::utf8::valid(line)) {
      auto trimmed = trim(line);
      proved = starts_with(trimmed, CHALLENGE) && server_proved(trimmed.substr(CHALLENGE.size()), *token, *nonce);
    }
  }
  ::shutdown(connection->fd(), SHUT_RDWR);
  return proved;
}

// --- The listener.

namespace {

// The holder's half of the exchange for one accepted connection. It returns nullopt for anything
// that isn't a hello or a bare SHOW, so stray traffic never reaches the queue.
std::optional<Request> serve(int fd, const Version& own, const std::optional<std::string>& token) {
  set_timeout(fd, SO_RCVTIMEO, std::chrono::seconds(1));
  set_timeout(fd, SO_SNDTIMEO, std::chrono::seconds(1));
  auto line = read_message(fd);
  if (line.empty()) return std::nullopt;
  if (line == SHOW) return Request::Show;
  if (!tovrin_i18n::utf8::valid(line) || !starts_with(line, HELLO)) return std::nullopt;
  auto parts = words(std::string_view(line).substr(HELLO.size()));
  if (parts.empty()) return std::nullopt;
  auto client_version = version::parse(parts[0]);
  // An unreadable client version only rules out Quit; the newcomer still gets an answer and the
  // result is Show.
  const bool newer = client_version && version::is_newer(*client_version, own);
  const std::string running = std::string(RUNNING) + own.to_string();
  auto server_nonce = fresh_secret();
  // The challenge needs a nonce from the client, a token here and fresh random bytes. If one is
  // missing, the running line goes out without proof and the request can only be Show.
  if (server_nonce && parts.size() > 1 && token && !token->empty()) {
    const std::string client_nonce(parts[1]);
    if (!send_line(fd, std::string(CHALLENGE) + *server_nonce + " " +
                           compute_proof(Role::Server, *token, client_nonce, *server_nonce))) {
      return std::nullopt;
    }
    auto answer = read_message(fd);
    std::string proof;
    if (tovrin_i18n::utf8::valid(answer) && starts_with(answer, AUTH)) {
      proof = std::string(trim(std::string_view(answer).substr(AUTH.size())));
    }
    (void)send_line(fd, running);
    // Quit takes both a newer client and its valid proof. A newer client with a wrong or missing
    // proof merely brings up the running launcher.
    if (newer && same_proof(proof, compute_proof(Role::Client, *token, client_nonce, *server_nonce))) {
      return Request::Quit;
    }
    return Request::Show;
  }
  (void)send_line(fd, running);
  return Request::Show;
}

// Serves one connection at a time and owns the listening socket until it leaves. Its arguments are
// copies, so nothing in the caller has to outlive the thread.
void listener_loop(std::shared_ptr<ChannelState> state, int socket, Version own, std::optional<std::string> token,
                   std::shared_ptr<WakeSlot> slot) {
  while (true) {
    int connection = ::accept4(socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      std::lock_guard lock(state->mutex);
      if (state->receiver_gone) break;
      // An interrupted call or an aborted connection is retried at once. Other errors, such as
      // running out of descriptors, may last, and the pause keeps the loop from spinning on them.
      if (errno != EINTR && errno != ECONNABORTED) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    auto request = serve(connection, own, token);
    ::close(connection);
    if (!request) continue;
    {
      std::lock_guard lock(state->mutex);
      // stop may have been called while serve was busy; the request is then dropped, as nobody is
      // left to read it.
      if (state->receiver_gone) break;
      state->requests.push_back(*request);
    }
    state->ready.notify_all();
    // Called after the request is queued, so a woken event loop finds it with try_recv.
    if (slot) slot->wake();
  }
  // Closing and clearing listen_fd happen under one lock, so stop can't shut down a descriptor
  // number that has since been given to something else.
  std::lock_guard lock(state->mutex);
  ::close(socket);
  state->listen_fd = -1;
}

Receiver without_service() { return Receiver(std::make_shared<ChannelState>()); }

}  // namespace

// SO_REUSEADDR allows a quick rebind while old connections linger in TIME_WAIT. On Linux the bind
// still fails while another socket listens on the port, and claim depends on that to notice a
// holder.
std::expected<int, Error> bind_listener(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(system_error_now(errno));
  int on = 1;
  (void)::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  auto address = loopback(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 128) != 0) {
    // Saved first, because close may overwrite errno.
    int e = errno;
    ::close(fd);
    return std::unexpected(system_error_now(e));
  }
  return fd;
}

// Takes over the socket: the listener thread closes it. listen_fd is set before the thread starts,
// so the thread's own reset to -1 can't be overwritten.
Receiver listen(int socket, const Version& own, std::optional<std::string> token, std::shared_ptr<WakeSlot> slot) {
  auto state = std::make_shared<ChannelState>();
  state->listen_fd = socket;
  try {
    state->listener = std::thread(listener_loop, state, socket, own, std::move(token), std::move(slot));
  } catch (const std::system_error&) {
    tovrin_log::fatal(LOG.target(), "failed to spawn thread");
  }
  return Receiver(std::move(state));
}

// --- The token.

fs::path token_path(const fs::path& home) {
  return home / "Library/Application Support/Palevo Launcher/.instance-token";
}

std::optional<std::string> instance_token(const std::optional<fs::path>& home_given) {
  std::optional<fs::path> home = home_given;
  if (!home) {
    const char* value = std::getenv("HOME");
    if (value == nullptr || *value == '\0') return std::nullopt;
    home = fs::path(value);
  }
  const auto path = token_path(*home);
  // O_NOFOLLOW refuses a link in the token's place, and O_NONBLOCK keeps the open from hanging if
  // a FIFO sits there. A failed open, as on a first start, falls through to making a new token.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd >= 0) {
    // The checks use the open descriptor, so they describe the very file that is read. Mode 0600
    // passes; 0640 fails, because 0640 & 077 leaves 040.
    struct ::stat st{};
    // A token that others can read, or that belongs to someone else, proves nothing.
    bool trusted = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                   (st.st_mode & 077) == 0 && st.st_size <= 4096;
    std::string text;
    if (trusted) {
      char buffer[4096];
      ssize_t n;
      while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < 4096) text.append(buffer, n);
    }
    ::close(fd);
    if (trusted) {
      auto token = trim(text);
      if (!token.empty()) return std::string(token);
    } else {
      LOG.warn("{} can be read by others or isn't this account's own file; making a new token", path.string());
    }
  }
  // Also reached when the file was blank or rejected. If the new token can't be stored, none is
  // returned, since another launcher could never read it to check a proof.
  auto nonce = fresh_secret();
  if (!nonce) return std::nullopt;
  // Owner-only, and a link in its place is replaced rather than written through.
  if (!paths::write_atomic(path, std::string_view(*nonce))) return std::nullopt;
  return nonce;
}

Version own_version() {
  auto parsed = version::parse(PALEVO_LAUNCHER_VERSION);
  if (!parsed) tovrin_log::fatal(LOG.target(), "the build's version is not a version");
  return *parsed;
}

// nullopt means a running launcher has taken over this start. Otherwise the caller gets a
// Receiver, which may have no listener behind it when the port couldn't be had.
std::optional<Receiver> claim(std::shared_ptr<WakeSlot> slot, const ClaimOptions& options) {
  const Version own = options.version ? *options.version : own_version();
  const auto token = instance_token(options.home);

  if (auto socket = bind_listener(options.port)) return listen(*socket, own, token, slot);

  auto outcome = ask_once(options.port, own, token, true);
  // A holder that ignores a hello with a nonce may still answer the shorter one, so silence earns
  // a second try without it.
  if (outcome && *outcome == Outcome::Silent) outcome = ask_once(options.port, own, token, false);
  if (!outcome) return without_service();
  switch (*outcome) {
    case Outcome::Shown:
      return std::nullopt;
    case Outcome::Silent:
      LOG.warn("an older Palevo Launcher is running and can't be asked to quit; starting anyway");
      return without_service();
    case Outcome::Unproven:
      LOG.warn("something on the launcher's port didn't prove it is this account's Palevo Launcher; starting anyway");
      return without_service();
    case Outcome::OlderUnproven:
    case Outcome::OlderProven:
      break;
  }

  // An older holder may now be quitting, so the port is tried every 100 ms until port_wait runs
  // out; a wait of 1 s allows about ten tries.
  const auto deadline = Clock::now() + options.port_wait;
  while (Clock::now() < deadline) {
    if (auto socket = bind_listener(options.port)) return listen(*socket, own, token, slot);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The earlier proof covered only that connection, and the port may have changed hands since.
  // Only a holder that proves itself again makes this start give way.
  if (*outcome == Outcome::OlderProven && holder_proves_itself(options.port, own, token)) return std::nullopt;
  LOG.warn("whatever holds the launcher's port didn't prove it is Palevo Launcher and kept the port; starting anyway");
  return without_service();
}

}  // namespace palevo_launcher_native::single_instance
