/*
 * Downloads a response body into memory, with progress reports, cancellation, a size cap and time
 * limits. Client::request has fetch started as a separate task and reads a Channel that carries
 * Progress messages and at most one Done; a shared atomic flag takes a cancel the other way. fetch
 * runs one transfer per hop, with Transfer as the listener that judges the head and gathers the
 * body, and follows redirects itself. get_from_service wraps request with a memory of origins that
 * failed lately, which clients made by with_limits share.
 */
#include "tovrin_font_store/http.hpp"

#include <fmt/format.h>
#include <tovrin_transport/transport.hpp>
#include <tovrin_transport/url.hpp>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <optional>
#include <system_error>
#include <variant>

namespace tovrin_font_store::http {
namespace {

constexpr std::size_t READ_BUFFER = 65'536;
constexpr auto POLL = std::chrono::milliseconds{20};

// Folds ASCII letters only and ignores the locale; other bytes pass through unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
  std::string out{s};
  for (char& c : out) c = lower(c);
  return out;
}

struct Progress {
  std::uint64_t received;
};
struct Done {
  Result result;
};
using Msg = std::variant<Progress, Done>;

// Unbounded; closed when the fetch side lets go of it.
struct Channel {
  // Guards queue and closed. Both sides hold the channel through a shared_ptr, so either may
  // finish first.
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<Msg> queue;
  bool closed = false;

  void send(Msg msg) {
    {
      std::lock_guard lock{mutex};
      queue.push_back(std::move(msg));
    }
    ready.notify_one();
  }
  void close() {
    {
      std::lock_guard lock{mutex};
      closed = true;
    }
    ready.notify_one();
  }
};

// The sending end of a Channel, move-only so that one owner closes it. Closing in the destructor
// lets request stop waiting even when no Done was sent.
struct Sender {
  std::shared_ptr<Channel> channel;
  explicit Sender(std::shared_ptr<Channel> c) : channel(std::move(c)) {}
  Sender(Sender&&) noexcept = default;
  Sender(const Sender&) = delete;
  ~Sender() {
    // A moved-from Sender holds a null pointer and must not close the channel that its successor
    // still uses.
    if (channel) channel->close();
  }
  void send(Msg msg) const { channel->send(std::move(msg)); }
};

// Counts redirects followed, not requests: hops 0 to 3 make up to four requests, and a redirect in
// answer to the fourth is an error.
constexpr int MAX_REDIRECTS = 3;

// Collects the answer of one hop. stop and sender are borrowed from fetch and must outlive the
// transfer. abort records why a callback returned false, so that fetch can tell a cancel or a bad
// status from a transport failure.
struct Transfer final : tovrin_transport::Listener {
  const std::atomic<bool>* stop;
  const Sender* sender;
  bool follows = false;  // a redirect's location is taken, not its body
  Bytes body;
  long status = 0;
  bool answered = false;  // a 2xx head was judged: only its body is the file
  std::optional<std::string> location;
  enum class Abort { None, Cancelled, Status } abort = Abort::None;

  // Sorts the head into three cases. With follows set, a 302 that names a location is kept for the
  // next hop; a 200 makes the body the file; the rest, such as a 404 or a 302 while follows is
  // unset, end as Abort::Status.
  bool on_head(const tovrin_transport::Head& head) override {
    // A redirect that is not followed is no answer.
    if (head.status >= 300 && head.status < 400 && follows) location = head.get("location");
    answered = !location && head.status >= 200 && head.status < 300;
    if (location || answered) return true;
    status = head.status;
    abort = Abort::Status;
    return false;
  }
  bool on_body(const tovrin_transport::Head& head, std::string_view block) override {
    if (!on_tick()) return false;
    // The body of a redirect is dropped without progress messages, so its bytes never mix with the
    // file's.
    if (location) return true;
    if (!answered) {
      status = head.status;
      abort = Abort::Status;
      return false;
    }
    body.append(block);
    // Sends the running total, not the size of the block: blocks of 100 and 50 bytes report 100,
    // then 150.
    sender->send(Progress{body.size()});
    return true;
  }
  // Checked while waiting too, so that a cancel does not wait for the next body bytes or a time limit.
  bool on_tick() override {
    if (!stop->load()) return true;
    abort = Abort::Cancelled;
    return false;
  }
};

// Sends one Done on each path that returns. It owns its arguments, since after a cancel request
// may have returned while this still runs.
void fetch(std::shared_ptr<const Agent> agent, std::string url, std::uint64_t max_bytes,
           std::shared_ptr<std::atomic<bool>> stop, Sender sender) {
  namespace url_rule = tovrin_transport::url;
  using tovrin_transport::Failure;
  auto fail = [&](FetchError e) { sender.send(Done{std::unexpected(std::move(e))}); };
  if (stop->load()) return fail({FetchError::Kind::Cancelled});
  const std::filesystem::path ca_file = agent->ca_file;
  for (int hop = 0;; ++hop) {
    // A new Transfer for each hop, so that no status, body or location of the last answer carries
    // over.
    Transfer t;
    t.stop = stop.get();
    t.sender = &sender;
    // The loopback agent (chosen by the loopback rule) takes a redirect for the failure it is; the other
    // follows redirects, each to https only, as its every request goes.
    t.follows = !agent->loopback;
    tovrin_transport::Request request{.url = url, .user_agent = USER_AGENT};
    request.protocols = agent->loopback ? "http,https" : "https";
    request.accept_encoding = "";
    request.buffer = READ_BUFFER;
    request.connect = agent->connect;
    request.whole = agent->total;
    // The limit for the head includes connecting: 5 s to connect and 10 s to respond give 15 s
    // here.
    request.head = agent->connect + agent->response;
    if (agent->loopback) request.route = tovrin_transport::Direct{};
    else request.route = tovrin_transport::EnvironmentProxy{};
    if (!ca_file.empty()) request.ca_file = &ca_file;
    // A declared length over the cap is refused before any body byte is read.
    request.max_body = max_bytes;
    request.refuse_declared_over = true;
    const auto out = tovrin_transport::perform(request, t);

    // The order of these checks picks the message. A cancel comes first, whatever failure the
    // broken-off transfer reports, and the status check comes before the general one so that the
    // text stays "HTTP 404".
    if (t.abort == Transfer::Abort::Cancelled) return fail({FetchError::Kind::Cancelled});
    if (out.failure == Failure::TooLarge) return fail({FetchError::Kind::TooLarge, max_bytes});
    if (out.failure == Failure::HeadTimeout || out.failure == Failure::TimedOut) {
      return fail({FetchError::Kind::Failed, 0, "timed out"});
    }
    if (t.abort == Transfer::Abort::Status)
      return fail({FetchError::Kind::Failed, 0, fmt::format("HTTP {}", t.status)});
    // Only a connection lost after the answer began gets this prefix; otherwise the transport's
    // own words are used below.
    if (out.failure == Failure::Receive && (!t.body.empty() || out.head_seen)) {
      return fail({FetchError::Kind::Failed, 0, "reading the response failed: " + out.words});
    }
    if (!out.ok()) return fail({FetchError::Kind::Failed, 0, out.words});
    if (!t.location) {
      // The transfer ended without an accepted head, so an empty body must not pass for an empty
      // file.
      if (!t.answered) return fail({FetchError::Kind::Failed, 0, std::string(tovrin_transport::CUT_SHORT)});
      return sender.send(Done{std::move(t.body)});
    }
    if (hop == MAX_REDIRECTS)
      return fail({FetchError::Kind::Failed, 0, fmt::format("more than {} redirects", MAX_REDIRECTS)});
    // Resolved against the address of this hop, so a relative location follows the host that sent
    // it.
    auto next = url_rule::resolve(url, *t.location);
    if (!next) return fail({FetchError::Kind::Failed, 0, "a redirect named an unreadable location"});
    if (!url_rule::is_https(*next))
      return fail({FetchError::Kind::Failed, 0, "refused a redirect from https to an insecure address"});
    url = std::move(*next);
  }
}

}  // namespace

std::string FetchError::message() const {
  switch (kind) {
    case Kind::Cancelled: return "cancelled";
    case Kind::TooLarge: return fmt::format("the response is larger than {} bytes", cap);
    case Kind::Failed: return text;
  }
  return text;
}

// The key of the down marks. The path plays no part in it, so one mark covers every address of the
// origin, and letter case makes no second key.
std::string service_origin(std::string_view url) {
  const auto [scheme, authority] = tovrin_transport::url::split(url);
  return lowered(scheme) + "://" + lowered(authority);
}

bool is_loopback_http(std::string_view url, bool allow_loopback_http) {
  return allow_loopback_http && tovrin_transport::url::is_loopback(url);
}

Client Client::build(std::chrono::milliseconds connect, std::chrono::milliseconds response,
                     std::chrono::milliseconds total, bool https_only, Options options) {
  Client client;
  Agent base{.https_only = https_only, .loopback = false, .connect = connect, .response = response,
             .total = total, .ca_file = options.ca_file};
  // make_shared copies base, so the flags changed below reach only the loopback agent.
  client.agent_ = std::make_shared<const Agent>(base);
  base.https_only = false;
  base.loopback = true;
  client.loopback_agent_ = std::make_shared<const Agent>(base);
  client.down_ = std::make_shared<Down>();
  client.https_only_ = https_only;
  client.ca_file_ = std::move(options.ca_file);
  client.clock_ = std::move(options.now_ms);
  client.start_ = options.start ? std::move(options.start) : threads::Start(&threads::own_thread);
  return client;
}

// down_ replaces the fresh block that build made, so an origin marked down through one client is
// down for the other too.
Client Client::with_limits(std::chrono::milliseconds connect, std::chrono::milliseconds response,
                           std::chrono::milliseconds total) const {
  Client client =
      build(connect, response, total, https_only_, Options{.ca_file = ca_file_, .now_ms = clock_, .start = start_});
  client.down_ = down_;
  return client;
}

std::uint64_t Client::now_ms() const {
  if (clock_) return clock_();
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  // A clock set before 1970 counts as 0; a cast of the negative value would give a huge time.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// Returns on a result, a cancel or a closed channel. progress runs on the caller's thread and may
// be empty. After a cancel it does not wait for fetch, which shares ownership of what it uses and
// ends when it next sees stop.
Result Client::request(std::string_view url, std::uint64_t max_bytes, const Cancel& cancel,
                       const ProgressFn& progress, bool allow_loopback_http) const {
  if (cancel.is_set()) return std::unexpected(FetchError{FetchError::Kind::Cancelled});
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto channel = std::make_shared<Channel>();
  // Plain HTTP only by the loopback rule; without the https-only rule it is allowed for every request.
  auto agent = is_loopback_http(url, allow_loopback_http || !https_only_) ? loopback_agent_ : agent_;
  try {
    // A start that drops the fetch unrun closes the channel with it.
    start_("font-store-fetch",
           [agent, address = std::string{url}, max_bytes, stop, sender = Sender{channel}]() mutable {
             fetch(std::move(agent), std::move(address), max_bytes, std::move(stop), std::move(sender));
           });
  } catch (const std::system_error& e) {
    return std::unexpected(
        FetchError{FetchError::Kind::Failed, 0, fmt::format("can't start the download: {}", e.code().message())});
  }

  for (;;) {
    std::optional<Msg> msg;
    bool closed = false;
    {
      std::unique_lock lock{channel->mutex};
      // The timeout lets a quiet download still notice a cancel, after about 20 ms; the predicate
      // catches a message sent before the wait began.
      channel->ready.wait_for(lock, POLL, [&] { return !channel->queue.empty() || channel->closed; });
      if (!channel->queue.empty()) {
        msg = std::move(channel->queue.front());
        channel->queue.pop_front();
      } else {
        // closed counts only once the queue is empty, so a Done sent just before the Sender went
        // away is still delivered.
        closed = channel->closed;
      }
    }
    if (msg) {
      if (auto* done = std::get_if<Done>(&*msg)) return std::move(done->result);
      if (progress) progress(std::get<Progress>(*msg).received);
    } else if (closed) {
      return std::unexpected(FetchError{FetchError::Kind::Failed, 0, "the download stopped unexpectedly"});
    }
    if (cancel.is_set()) {
      stop->store(true);
      return std::unexpected(FetchError{FetchError::Kind::Cancelled});
    }
  }
}

Result Client::get_from_service(std::string_view url, std::uint64_t max_bytes, const Cancel& cancel,
                                const ProgressFn& progress) const {
  if (service_is_down(url)) {
    return std::unexpected(FetchError{FetchError::Kind::Failed, 0, "the preview service is down"});
  }
  Result result = request(url, max_bytes, cancel, progress, true);
  // A text such as "HTTP 503" shows that the host answered, so it sets no mark; neither does a
  // cancel or a body over the cap. The prefix must match the text that fetch builds for a status.
  if (!result && result.error().kind == FetchError::Kind::Failed && !result.error().text.starts_with("HTTP ")) {
    mark_service_down(url);
  }
  return result;
}

Result Client::get(std::string_view url, std::uint64_t max_bytes, const Cancel& cancel) const {
  return get_from_service(url, max_bytes, cancel, [](std::uint64_t) {});
}

bool Client::service_is_down(std::string_view url) const {
  std::string origin = service_origin(url);
  std::lock_guard lock{down_->mutex};
  auto it = down_->until.find(origin);
  return it != down_->until.end() && now_ms() < it->second;
}

void Client::mark_service_down(std::string_view url) const {
  std::uint64_t until = now_ms() + SERVICE_DOWN_MS;
  std::string origin = service_origin(url);
  std::lock_guard lock{down_->mutex};
  std::uint64_t now = now_ms();
  // Expired marks are dropped here, not on lookup, which keeps the map from growing with origins
  // long since usable again.
  std::erase_if(down_->until, [now](const auto& entry) { return entry.second <= now; });
  down_->until[origin] = until;
}

}  // namespace tovrin_font_store::http
