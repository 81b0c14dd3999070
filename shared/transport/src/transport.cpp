#include "tovrin_transport/transport.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "tovrin_transport/url.hpp"

namespace tovrin_transport {
namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string_view blank_trimmed(std::string_view s) {
  constexpr std::string_view BLANKS = " \t\r\n";
  const auto b = s.find_first_not_of(BLANKS);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(BLANKS) - b + 1);
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  return out;
}

struct Slist {
  curl_slist* list = nullptr;
  Slist() = default;
  Slist(const Slist&) = delete;
  Slist& operator=(const Slist&) = delete;
  ~Slist() { curl_slist_free_all(list); }
  bool add(const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (!next) return false;
    list = next;
    return true;
  }
};

struct Easy {
  CURL* handle = curl_easy_init();
  Easy() = default;
  Easy(const Easy&) = delete;
  Easy& operator=(const Easy&) = delete;
  ~Easy() {
    if (handle) curl_easy_cleanup(handle);
  }
};

// The state one exchange's callbacks share.
struct Exchange {
  const Request* request;
  Listener* listener;
  CURL* easy;
  Outcome outcome;
  Failure ended = Failure::None;  // set by a callback that ended the transfer
  std::string_view why;           // the words it ended with, when they are not libcurl's
  bool status_line_next = true;   // the next header line starts a response
  long read_status = 0;           // the current response's status, as its status line reads
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point head_at;

  void end(Failure failure) { ended = failure; }
  // libcurl takes a status line it cannot read for "200" and reads some that are no status: such an
  // answer is no answer, whatever comes after it.
  bool unreadable_status() {
    outcome.head.status = 0;
    ended = Failure::Receive;
    why = UNREADABLE_STATUS;
    return false;
  }
};

// "HTTP/1.0", "HTTP/1.1" or "HTTP/2", a blank and three digits, then the end or a blank and a reason.
std::optional<long> status_of(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  std::string_view rest;
  for (const std::string_view version : {"HTTP/1.0 ", "HTTP/1.1 ", "HTTP/2 "})
    if (line.starts_with(version)) rest = line.substr(version.size());
  if (rest.size() < 3 || (rest.size() > 3 && rest[3] != ' ')) return std::nullopt;
  long status = 0;
  for (const char c : rest.substr(0, 3)) {
    if (c < '0' || c > '9') return std::nullopt;
    status = status * 10 + (c - '0');
  }
  return status;
}

// A line libcurl would take for a status line: a new response after a judged head, never a trailer
// (no field name holds a slash).
bool starts_a_response(std::string_view line) {
  constexpr std::string_view PREFIX = "http/";
  if (line.size() < PREFIX.size()) return false;
  for (std::size_t i = 0; i < PREFIX.size(); ++i)
    if ((line[i] | 0x20) != PREFIX[i]) return false;
  return true;
}

// The head ends here: the listener judges it, with the status libcurl read, before any body, once
// that status is the one its status line reads and a final one.
bool judge_head(Exchange* x) {
  auto& head = x->outcome.head;
  curl_easy_getinfo(x->easy, CURLINFO_RESPONSE_CODE, &head.status);
  if (x->status_line_next || head.status != x->read_status || head.status < 200 || head.status > 599)
    return x->unreadable_status();
  x->outcome.head_seen = true;
  x->head_at = std::chrono::steady_clock::now();
  if (x->listener->on_head(head)) return true;
  x->end(Failure::Stopped);
  return false;
}

size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* x = static_cast<Exchange*>(user);
  const std::string_view line(data, size * n);
  auto& head = x->outcome.head;
  // What follows a judged head is its trailers, or the next response of a redirect libcurl follows.
  if (x->outcome.head_seen) {
    if (!starts_a_response(line)) return size * n;
    x->outcome.head_seen = false;
    x->status_line_next = true;
  }
  if (x->status_line_next) {
    const auto status = status_of(line);
    if (!status) {
      x->unreadable_status();
      return 0;
    }
    head.headers.clear();
    head.status = 0;
    x->read_status = *status;
    x->status_line_next = false;
    return size * n;
  }
  // libcurl ends a head at any line that starts with CR or LF, not only at a blank one.
  if (line.empty() || line.front() == '\r' || line.front() == '\n') {
    long status = 0;
    curl_easy_getinfo(x->easy, CURLINFO_RESPONSE_CODE, &status);
    // An interim head (a switch of protocols is none: nothing here asks for one) is skipped.
    if (status == x->read_status && status >= 100 && status < 200 && status != 101) {
      x->status_line_next = true;
      return size * n;
    }
    return judge_head(x) ? size * n : 0;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return size * n;
  head.headers.push_back(
      {lowered(blank_trimmed(line.substr(0, colon))), std::string(blank_trimmed(line.substr(colon + 1)))});
  return size * n;
}

size_t on_write(char* data, size_t size, size_t n, void* user) {
  auto* x = static_cast<Exchange*>(user);
  const size_t len = size * n;
  // A head libcurl ended with no line it passed on (one that starts with NUL) is judged before its body.
  if (!x->outcome.head_seen && !judge_head(x)) return 0;
  const auto& max = x->request->max_body;
  if (max && len > *max - std::min(*max, x->outcome.received)) {
    x->end(Failure::TooLarge);
    return 0;
  }
  if (!x->listener->on_body(x->outcome.head, std::string_view(data, len))) {
    x->end(Failure::Stopped);
    return 0;
  }
  x->outcome.received += len;
  return len;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* x = static_cast<Exchange*>(user);
  const auto now = std::chrono::steady_clock::now();
  const auto& r = *x->request;
  if (!x->listener->on_tick())
    x->end(Failure::Stopped);
  else if (!x->outcome.head_seen && r.head && now - x->started > *r.head)
    x->end(Failure::HeadTimeout);
  else if (x->outcome.head_seen && r.body && now - x->head_at > *r.body)
    x->end(Failure::BodyTimeout);
  else
    return 0;
  return 1;
}

Failure failure_of(CURLcode code) {
  switch (code) {
    case CURLE_OK: return Failure::None;
    case CURLE_OPERATION_TIMEDOUT: return Failure::TimedOut;
    case CURLE_FILESIZE_EXCEEDED: return Failure::TooLarge;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_BAD_CONTENT_ENCODING: return Failure::Receive;
    default: return Failure::Other;
  }
}

long milliseconds(std::chrono::milliseconds d) {
  return static_cast<long>(std::clamp<std::int64_t>(d.count(), 0, std::numeric_limits<long>::max()));
}

// The pieces of a bypass list, as settings and the environment separate them.
void split_entries(std::string_view list, std::vector<std::string>& into) {
  constexpr std::string_view SEPARATORS = ", \t";
  while (!list.empty()) {
    const auto start = list.find_first_not_of(SEPARATORS);
    if (start == std::string_view::npos) return;
    list.remove_prefix(start);
    const auto end = std::min(list.find_first_of(SEPARATORS), list.size());
    into.emplace_back(list.substr(0, end));
    list.remove_prefix(end);
  }
}

void set_route(CURL* c, const Route& route) {
  if (std::holds_alternative<EnvironmentProxy>(route)) {
    // libcurl reads the two itself, the lower-case one first, when no list is set; a set list stands in.
    curl_easy_setopt(c, CURLOPT_NOPROXY, no_proxy(environment_bypass()).c_str());
    return;
  }
  const Proxy* proxy = std::holds_alternative<const Proxy*>(route) ? std::get<const Proxy*>(route) : nullptr;
  if (!proxy) {
    // An empty proxy also keeps the environment's proxy variables out.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    return;
  }
  curl_easy_setopt(c, CURLOPT_PROXY, proxy->url.c_str());
  if (proxy->user) curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxy->user->c_str());
  if (proxy->password) curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxy->password->c_str());
  curl_easy_setopt(c, CURLOPT_NOPROXY, no_proxy(proxy->bypass).c_str());
}

}  // namespace

std::string no_proxy(std::span<const std::string> entries) {
  std::vector<std::string> pieces;
  for (const auto& entry : entries) split_entries(entry, pieces);
  std::vector<std::string> spelled;
  for (std::string_view piece : pieces) {
    std::string entry;
    if (piece.starts_with("*.")) {
      entry = piece.substr(1);
    } else if (const auto close = piece.find(']'); piece.starts_with('[') && close != std::string_view::npos) {
      entry = std::string(piece.substr(1, close - 1)) + std::string(piece.substr(close + 1));
    } else {
      entry = piece;
    }
    if (std::ranges::find(spelled, entry) == spelled.end()) spelled.push_back(std::move(entry));
  }
  // libcurl reads "*" as every host only when it is the whole list; elsewhere in one it matches nothing.
  if (std::ranges::find(spelled, "*") != spelled.end()) return "*";
  for (const char* loopback : {"127.0.0.1", "::1"})
    if (std::ranges::find(spelled, loopback) == spelled.end()) spelled.emplace_back(loopback);
  std::string out;
  for (const auto& entry : spelled) out += (out.empty() ? "" : ",") + entry;
  return out;
}

std::vector<std::string> environment_bypass() {
  std::vector<std::string> pieces;
  for (const char* name : {"no_proxy", "NO_PROXY"})
    if (const char* listed = std::getenv(name)) split_entries(listed, pieces);
  std::vector<std::string> entries;
  for (auto& piece : pieces)
    if (std::ranges::find(entries, piece) == entries.end()) entries.push_back(std::move(piece));
  return entries;
}

std::optional<std::string> Head::get(std::string_view lower_name) const {
  for (const auto& h : headers)
    if (h.name == lower_name) return h.value;
  return std::nullopt;
}

struct Pool::State {
  CURLSH* share = nullptr;
  std::mutex locks[CURL_LOCK_DATA_LAST];

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<State*>(user)->locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<State*>(user)->locks[data].unlock(); }
};

Pool::Pool() : state_(std::make_unique<State>()) {
  global_init();
  auto* s = state_.get();
  s->share = curl_share_init();
  if (!s->share) return;
  curl_share_setopt(s->share, CURLSHOPT_LOCKFUNC, State::lock);
  curl_share_setopt(s->share, CURLSHOPT_UNLOCKFUNC, State::unlock);
  curl_share_setopt(s->share, CURLSHOPT_USERDATA, s);
  curl_share_setopt(s->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(s->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(s->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

Pool::~Pool() {
  if (state_->share) curl_share_cleanup(state_->share);
}

Outcome perform(const Request& r, Listener& listener) {
  global_init();
  Easy easy;
  Exchange x{.request = &r, .listener = &listener, .easy = easy.handle, .outcome = {}};
  if (!easy.handle) {
    x.outcome.failure = Failure::Other;
    x.outcome.words = "the transport could not start";
    return std::move(x.outcome);
  }
  CURL* c = easy.handle;
  char errbuf[CURL_ERROR_SIZE] = {};

  const std::string user_agent(r.user_agent);
  const std::string protocols(r.protocols);
  const std::string encoding(r.accept_encoding.value_or(""));
  Slist headers, connect_to;
  bool lists = true;
  for (const auto& h : r.headers) lists = lists && headers.add(h);
  for (const auto& e : r.connect_to) lists = lists && connect_to.add(e);
  if (!lists) {
    x.outcome.failure = Failure::Other;
    x.outcome.words = "out of memory";
    return std::move(x.outcome);
  }

  curl_easy_setopt(c, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols.c_str());
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols.c_str());
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (r.ca_file) curl_easy_setopt(c, CURLOPT_CAINFO, r.ca_file->c_str());
  // A hop the loopback rule takes never goes through a proxy, whichever agent carries it.
  set_route(c, url::is_loopback(r.url) ? Route{Direct{}} : r.route);
  if (connect_to.list) curl_easy_setopt(c, CURLOPT_CONNECT_TO, connect_to.list);
  if (headers.list) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.list);
  if (r.head_only) curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  if (r.accept_encoding) curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, encoding.c_str());
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, r.follow > 0 ? 1L : 0L);
  if (r.follow > 0) curl_easy_setopt(c, CURLOPT_MAXREDIRS, r.follow);
  if (r.pool && r.pool->state().share) curl_easy_setopt(c, CURLOPT_SHARE, r.pool->state().share);
  if (r.buffer) curl_easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(r.buffer));
  if (r.whole) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, milliseconds(*r.whole));
  if (r.connect) curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(*r.connect));
  if (r.stall) {
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, milliseconds(*r.stall) / 1000));
  }
  if (r.max_body && r.refuse_declared_over)
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(
                         std::min<std::uint64_t>(*r.max_body, std::numeric_limits<curl_off_t>::max())));
  // A proxy's answer to CONNECT is no response of the server's: its head would read as status 0.
  curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &x);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &x);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &x);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

  const CURLcode code = curl_easy_perform(c);
  auto& out = x.outcome;
  if (out.head.status == 0 && x.why.empty()) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.head.status);
  out.failure = x.ended != Failure::None ? x.ended : failure_of(code);
  if (!x.why.empty()) out.words = x.why;
  else if (code != CURLE_OK) out.words = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(code));
  // A head line past what libcurl holds ends the transfer as out of memory, once the request was sent.
  long sent = 0;
  curl_easy_getinfo(c, CURLINFO_REQUEST_SIZE, &sent);
  if (code == CURLE_OUT_OF_MEMORY && !out.head_seen && x.ended == Failure::None && sent > 0) {
    out.head.status = 0;
    out.failure = Failure::Receive;
    out.words = HEAD_TOO_LONG;
  }
  // libcurl ends a transfer as done (or short of a length the head stated) when the connection closes
  // inside a head: that is no answer.
  if (!out.head_seen && x.ended == Failure::None && (code == CURLE_OK || code == CURLE_PARTIAL_FILE)) {
    out.failure = Failure::Receive;
    out.words = CUT_SHORT;
  }
  return std::move(out);
}

}  // namespace tovrin_transport
