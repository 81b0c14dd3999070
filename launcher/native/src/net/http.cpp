/*
 * Sends the launcher's HTTP requests and turns the answers into text, bytes or errors. The `Http`
 * methods choose an agent by address, and `send` follows redirects itself, one `send_once` a hop,
 * so that it can judge each address before anything is sent there. Within a hop, `Exchange`
 * receives the answer and either collects it up to a cap or passes it on to the request's own
 * listener. The caps work in two halves: `Exchange` stops one byte past the limit, and
 * `read_capped` reports that byte as too much. Parsers for header values serve these methods and
 * other callers.
 */
#include "palevo_launcher_native/net/http.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <tovrin_transport/transport.hpp>
#include <tovrin_transport/url.hpp>

#include "net/http.hpp"
#include "palevo_launcher_core/time.hpp"
#include "tovrin_log/log.hpp"
#include <tovrin_i18n/utf8.hpp>

#ifndef PALEVO_LAUNCHER_VERSION
#define PALEVO_LAUNCHER_VERSION "0.0.0"
#endif

namespace palevo_launcher_native::http {
namespace {

const tovrin_log::Logger LOG{"palevo_launcher_native::http"};
constexpr std::string_view USER_AGENT = "PalevoLauncher/" PALEVO_LAUNCHER_VERSION;
constexpr std::int64_t I64_MAX = std::numeric_limits<std::int64_t>::max();

std::string_view trim(std::string_view s) {
  const auto ws = " \t\r\n\f\v";
  auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Changes ASCII letters only and ignores the locale, which is what header names and schemes need.
std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return out;
}

// The scheme as the transport reads the address, lower-cased: "https", "ftp"; empty when it has none.
std::string scheme(std::string_view url) { return lower(tovrin_transport::url::split(url).scheme); }

// A sum can overflow only when both numbers have the same sign, so the sign of `b` tells which end
// to stop at.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  return __builtin_add_overflow(a, b, &r) ? (b > 0 ? I64_MAX : std::numeric_limits<std::int64_t>::min()) : r;
}

// One hop: the answer as it arrives, collected or streamed as the request says.
struct Exchange final : tovrin_transport::Listener {
  // Borrowed, as `agent` is: `send` sets both before the transfer starts, and both outlive it.
  const Request* request = nullptr;
  const Agent* agent = nullptr;
  Answer answer;
  // The answer is a redirect that `send` will follow, so nothing of it may reach the caller.
  bool follow_this = false;
  bool head_done = false;
  // Set, like `stopped`, when this side ended the transfer. `send_once` needs both to tell a
  // wanted end from a failed connection.
  bool capped = false;
  bool stopped = false;

  // Called from `on_head` and from every `on_body`; the first call fills the answer and the rest
  // do nothing.
  void finish_head(const tovrin_transport::Head& head) {
    if (head_done) return;
    head_done = true;
    answer.status = head.status;
    answer.headers.clear();
    for (const auto& h : head.headers) answer.headers.push_back({h.name, h.value});
    // Comes after the headers are copied, since `header` searches the copy. A 3xx answer without a
    // Location, such as a 304, is not followed and counts as the final answer.
    follow_this = agent->follow && answer.status >= 300 && answer.status < 400 && answer.header("location").has_value();
  }

  bool on_head(const tovrin_transport::Head& head) override {
    finish_head(head);
    // Going on without a word to the listener keeps a download from taking a redirect's head for
    // that of the file.
    if (follow_this || !request->answer) return true;
    stopped = !request->answer->on_head(head);
    return !stopped;
  }

  bool on_body(const tovrin_transport::Head& head, std::string_view block) override {
    finish_head(head);
    // The body of a redirect is read and dropped.
    if (follow_this) return true;
    if (request->answer) {
      stopped = !request->answer->on_body(head, block);
      return !stopped;
    }
    if (request->on_body) {
      stopped = !request->on_body(answer, block);
      return !stopped;
    }
    // One byte more than the cap is kept, so that a body of exactly the cap can be told from a
    // longer one. With a cap of 10, ten bytes are a full answer, and the eleventh sets `capped`
    // and ends the transfer. The largest value means no cap, and adding 1 to it would wrap to 0.
    const std::uint64_t keep = request->collect_cap == std::numeric_limits<std::uint64_t>::max()
                                   ? request->collect_cap
                                   : request->collect_cap + 1;
    // The inner minimum keeps the subtraction from going below zero.
    const std::uint64_t room = keep - std::min<std::uint64_t>(keep, answer.body.size());
    answer.body.append(block.data(), static_cast<size_t>(std::min<std::uint64_t>(room, block.size())));
    if (answer.body.size() >= keep && keep != std::numeric_limits<std::uint64_t>::max()) {
      capped = true;
      return false;
    }
    return true;
  }

  bool on_tick() override {
    if (!request->answer) return true;
    stopped = !request->answer->on_tick();
    return !stopped;
  }
};

// Fails only if no head arrived. A connection that breaks later still gives an answer, with its
// status and the part of the body received, and the reason in `read_error`, which readers of the
// body must check.
std::expected<Answer, std::string> send_once(const Prepared& prepared, const std::string& url, const Request& request,
                                             Exchange& x) {
  std::vector<std::string> headers;
  bool has_accept = false;
  for (const auto& [k, v] : request.headers) {
    // Header names ignore case, so a caller's "accept" also counts and the default isn't added
    // beside it.
    if (lower(k) == "accept") has_accept = true;
    headers.push_back(fmt::format("{}: {}", k, v));
  }
  if (!has_accept) headers.emplace_back("Accept: */*");
  const Agent& a = prepared.agent;
  // Plain HTTP only to an address the loopback rule takes; `send` has judged the hop already.
  const std::string_view protocols = tovrin_transport::url::is_loopback(url) ? "http,https" : "https";
  tovrin_transport::Request r{.url = url, .user_agent = USER_AGENT, .protocols = protocols};
  r.headers = headers;
  r.buffer = BLOCK;
  r.head_only = request.method == "HEAD";
  if (request.decode) r.accept_encoding = "gzip";
  r.whole = a.whole;
  r.connect = a.connect;
  r.head = a.head;
  r.body = a.body;
  // Declared outside the `if` because the request keeps a pointer to it until `perform` is done.
  tovrin_transport::Proxy proxy;
  if (a.use_proxy && prepared.proxy) {
    proxy.url = prepared.proxy->url();
    proxy.bypass = prepared.proxy->no_proxy;
    r.route = &proxy;
  }
  if (prepared.ca_file) r.ca_file = &*prepared.ca_file;
  r.connect_to = prepared.connect_to;
  const auto out = tovrin_transport::perform(r, x);
  x.answer.url = url;
  // A transfer ended by the cap or by the listener comes back as not ok too, but it did what was
  // asked, so no error is made of it.
  if (!out.ok() && !x.capped && !x.stopped) {
    std::string why = out.words;
    if (out.failure == tovrin_transport::Failure::HeadTimeout)
      why = fmt::format("no answer within {} ms", a.head->count());
    else if (out.failure == tovrin_transport::Failure::BodyTimeout)
      why = fmt::format("the body took longer than {} ms", a.body->count());
    if (!x.head_done) return std::unexpected(std::move(why));
    x.answer.read_error = std::move(why);
  }
  return std::move(x.answer);
}

std::string reach_error(std::string_view url, std::string_view why) {
  return fmt::format("{} {} ({})", "couldn't reach", tovrin_transport::url::host(url), why);
}

// `cap` must not exceed the request's `collect_cap`. With a `collect_cap` of 10 and a `cap` of 20,
// a body cut off at 11 bytes would pass as whole.
std::expected<std::string, Error> read_capped(const Answer& answer, std::uint64_t cap) {
  if (answer.read_error) return std::unexpected(Error(ErrorKind::Unreadable, *answer.read_error));
  if (cap != std::numeric_limits<std::uint64_t>::max() && answer.body.size() > cap) {
    return std::unexpected(Error(ErrorKind::TooLarge, fmt::format("the answer is larger than {} bytes", cap)));
  }
  return answer.body;
}

// No value when the header is missing, holds other than visible ASCII, or is not a whole number. A
// Retry-After given as a date therefore yields nothing here; `nightly_retry_after` reads that
// form.
std::optional<std::int64_t> header_signed(const Answer& a, std::string_view name) {
  auto v = a.header(name);
  if (!v || !visible_ascii(*v)) return std::nullopt;
  return parse_signed(*v);
}

// Carries the wait the server asked for and marks a 429, so that the caller can hold back its next
// request.
FetchError status_error(const Answer& a, std::string_view url) {
  return FetchError{.retry_after = header_signed(a, "retry-after"),
                    .message = fmt::format("{} answered HTTP {}", tovrin_transport::url::host(url), a.status),
                    .too_many_requests = a.status == 429,
                    .kind = ErrorKind::Status};
}

}  // namespace

// Lower-cases the name asked for but not the stored ones, so it finds only headers whose names are
// held in lower case. Of several with one name, the first is returned.
std::optional<std::string> Answer::header(std::string_view name) const {
  const std::string key = lower(name);
  for (const auto& h : headers) {
    if (h.name == key) return h.value;
  }
  return std::nullopt;
}

// Runs the hops until an answer is not to be followed. An HTTP error status is still an answer;
// the error side is for transport failures, refused addresses and too many redirects.
std::expected<Answer, SendError> send(const Prepared& agent, const std::string& first_url, const Request& request) {
  using Kind = SendError::Kind;
  namespace url_rule = tovrin_transport::url;
  std::string url = first_url;
  bool secure = false;  // an earlier hop went over https, so none after it goes without
  // `hop` counts the redirects taken so far, so up to MAX_REDIRECTS + 1 requests can go out before
  // the next redirect is refused.
  for (int hop = 0;; ++hop) {
    // Each hop is judged by its own address, the first as much as a redirect's.
    const bool loopback = !secure && url_rule::is_loopback(url);
    // Neither loopback nor https. Once a hop was secure, `loopback` is false for all that follow,
    // so a redirect from https to plain http on the local machine is refused like one to any other
    // host.
    if (!loopback && !url_rule::is_https(url)) {
      if (secure)
        return std::unexpected(
            SendError{Kind::InsecureRedirect, "refused a redirect from https to an insecure address", url});
      if (scheme(url) == "http")
        return std::unexpected(
            SendError{Kind::InsecureRedirect, fmt::format("refused plain HTTP to {}", url_rule::host(url)), url});
      // A first address of another scheme goes to the transport, which takes https only.
      if (hop > 0)
        return std::unexpected(
            SendError{Kind::InsecureRedirect, fmt::format("refused a redirect to a {}: address", scheme(url)), url});
    }
    // Can't fall back to false: when it is true, `loopback` above comes out false, and this sets
    // it true again.
    secure = !loopback;
    // A loopback agent's settings (no proxy, its own trust) are for loopback only.
    const Prepared& settings = !loopback && agent.away ? *agent.away : agent;
    // New for each hop, so that no header, body or flag of a redirect is left in the next answer.
    Exchange x;
    x.request = &request;
    // Whether redirects are followed stays the choice of the agent the caller gave, even while the
    // `away` settings carry the hop.
    x.agent = &agent.agent;
    auto answer = send_once(settings, url, request, x);
    if (!answer) return std::unexpected(SendError{Kind::Transport, std::move(answer.error()), {}});
    if (!x.follow_this) return std::move(*answer);
    if (hop == MAX_REDIRECTS)
      return std::unexpected(SendError{Kind::RedirectLoop, fmt::format("more than {} redirects", MAX_REDIRECTS), url});
    // The location may be relative, so it is resolved against the address of this hop and not the
    // first one. The header is there, because `follow_this` requires it.
    auto next = url_rule::resolve(url, *answer->header("location"));
    if (!next) return std::unexpected(SendError{Kind::Transport, "a redirect named an unreadable location", {}});
    url = std::move(*next);
  }
}

// The sender that `Http::download` lends out. The answer goes to the listener as it arrives, so
// its status is not judged here. Failed stands for trouble on the way, Refused for an address or a
// chain of redirects the rules don't allow; a default `Sent` means the exchange ran through.
tovrin_update::http::Sent send_download(const Prepared& agent, const std::string& url,
                                        std::span<const std::string> headers, tovrin_transport::Listener& answer) {
  using Sent = tovrin_update::http::Sent;
  Request request;
  // Keeps `send_once` from asking for gzip: the size and checksum of a download are those of the
  // file itself.
  request.decode = false;
  for (const std::string& line : headers) {
    // "Range: bytes=100-" becomes "Range" and "bytes=100-". A line without the separator is taken
    // whole as the name, with an empty value.
    const auto colon = line.find(": ");
    request.headers.emplace_back(line.substr(0, colon), colon == std::string::npos ? "" : line.substr(colon + 2));
  }
  request.answer = &answer;
  auto sent = send(agent, url, request);
  if (!sent) {
    const SendError& e = sent.error();
    switch (e.kind) {
      case SendError::Kind::Transport: return {Sent::Kind::Failed, e.message};
      case SendError::Kind::RedirectLoop:
        return {Sent::Kind::Refused,
                fmt::format("the download was redirected more than {} times, so it wasn't fetched", MAX_REDIRECTS)};
      case SendError::Kind::InsecureRedirect:
        // This kind also covers a first address that was refused before any redirect, so the words
        // "led to" fit both.
        if (scheme(e.target) == "http")
          return {Sent::Kind::Refused, fmt::format("the download led to plain HTTP at {}, so it wasn't fetched",
                                                   tovrin_transport::url::host(e.target))};
        return {Sent::Kind::Refused,
                fmt::format("the download was redirected to a {}: address, so it wasn't fetched", scheme(e.target))};
    }
  }
  // The head came but the body broke off; without this check a partial download would look
  // finished.
  if (sent->read_error) return {Sent::Kind::Failed, *sent->read_error};
  return {};
}

// --- Small shared functions.

bool visible_ascii(std::string_view text) {
  // Tabs pass as well, and so does an empty text, so callers that need content have to check for
  // it.
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '\t' || (c >= 0x20 && c < 0x7f); });
}

std::expected<std::string, Error> read_bytes_capped(const Answer& answer, std::uint64_t cap) {
  return read_capped(answer, cap);
}

// Validity is checked only after the cap has passed, because a body cut at the cap could end in
// the middle of a character.
std::expected<std::string, Error> read_text_capped(const Answer& answer, std::uint64_t cap) {
  auto bytes = read_capped(answer, cap);
  if (bytes && !tovrin_i18n::utf8::valid(*bytes))
    return std::unexpected(Error(ErrorKind::Unreadable, "stream did not contain valid UTF-8"));
  return bytes;
}

// `from_chars` takes no plus sign, so one is removed first. The whole text must be the number:
// "12a", " 12", "-1", an empty text and a value beyond 64 bits give nothing. Unlike
// `parse_signed`, this doesn't trim.
std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || p != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<std::int64_t> parse_signed(std::string_view text) {
  text = trim(text);
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    // Without this "+-5" would lose its plus and be read as -5.
    if (text.starts_with('-')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || p != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<std::int64_t> header_number(const Answer& answer, std::string_view name) {
  return header_signed(answer, name);
}

std::optional<std::string> content_length_text(const Answer& answer) {
  auto v = answer.header("content-length");
  if (!v || !visible_ascii(*v)) return std::nullopt;
  return v;
}

std::string unreadable_nightly(std::string_view reason) { return fmt::format("unreadable Nightly answer ({})", reason); }

// Gives the Unix time until which to wait, from either form of Retry-After. Seconds are added to
// `now`: "120" at 1000 gives 1120. A date is converted, and one already past gives `now`. Anything
// else gives no value.
std::optional<std::int64_t> nightly_retry_after(std::int64_t now, std::string_view value) {
  value = trim(value);
  if (!value.empty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    std::uint64_t secs = 0;
    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), secs);
    // The text is all digits, so the only way to fail is a number too large, which stands for the
    // longest wait and not for a bad header.
    if (ec != std::errc{} || secs > static_cast<std::uint64_t>(I64_MAX)) return I64_MAX;
    return saturating_add(now, static_cast<std::int64_t>(secs));
  }
  // Splits at runs of spaces and tabs. "Mon, 01 Jan 2024 00:00:00 GMT" gives six parts: weekday,
  // day, month, year, time and zone.
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    auto j = i;
    while (j < value.size() && value[j] != ' ' && value[j] != '\t') ++j;
    if (j > i) parts.push_back(value.substr(i, j - i));
    i = j;
  }
  if (parts.size() != 6) return std::nullopt;
  static constexpr std::string_view days[] = {"Mon,", "Tue,", "Wed,", "Thu,", "Fri,", "Sat,", "Sun,"};
  static constexpr std::string_view months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The weekday has to be a known name, but it is not compared with the date.
  if (std::find(std::begin(days), std::end(days), parts[0]) == std::end(days)) return std::nullopt;
  auto m = std::find(std::begin(months), std::end(months), parts[2]);
  if (m == std::end(months)) return std::nullopt;
  const unsigned month = static_cast<unsigned>(m - std::begin(months)) + 1;
  // The length of the time is tested before its colons are looked at, so the indexing stays inside
  // the text.
  if (parts[1].size() != 2 || parts[3].size() != 4 || parts[4].size() != 8 || parts[4][2] != ':' ||
      parts[4][5] != ':' || parts[5] != "GMT") {
    return std::nullopt;
  }
  // Rearranged for the parser at hand: the date above becomes "2024-01-01T00:00:00Z", which is
  // 1704067200.
  auto t = palevo_launcher_core::time::parse_rfc3339(
      fmt::format("{}-{:02}-{}T{}Z", parts[3], month, parts[1], parts[4]));
  if (!t) return std::nullopt;
  // Turned back into a date and compared with the text, so that a day the month doesn't have, such
  // as 30 Feb, can't pass as a day in March.
  auto civil = palevo_launcher_core::time::civil_from_unix(*t);
  if (fmt::format("{:04}", civil.year) != parts[3] || civil.month != month ||
      fmt::format("{:02}", civil.day) != parts[1]) {
    return std::nullopt;
  }
  return std::max(now, *t);
}

// --- The client.

Http Http::create(Options options) {
  Http h;
  // Picked once and shared by all six agents; `send_once` uses it only for those whose settings
  // allow a proxy.
  auto picked = proxy::pick(options.tools);
  auto make = [&](const Agent& a, std::shared_ptr<const Prepared> away = nullptr) {
    return std::make_shared<const Prepared>(Prepared{a, picked, options.ca_file, options.connect_to, std::move(away)});
  };
  h.general_ = make(options.general);
  h.feed_ = make(options.feed);
  h.no_redirect_ = make(options.no_redirect);
  h.transfer_ = make(options.transfer);
  // `general_` and `transfer_` must exist by now, because the loopback agents hold them as `away`.
  // With a null there, `send` would keep the loopback settings on a hop that leaves the machine.
  h.loopback_ = make(options.loopback, h.general_);
  h.loopback_transfer_ = make(options.loopback_transfer, h.transfer_);
  // The caller can supply its own sleep; otherwise the waits of a download block the calling
  // thread.
  h.sleep_ = options.sleep ? std::move(options.sleep) : [](std::chrono::milliseconds d) {
    std::this_thread::sleep_for(d);
  };
  return h;
}

// A 404 is an answer, "nothing there", and comes back as an empty optional. Every other status but
// 200 is an error.
std::expected<std::optional<std::string>, Error> Http::get_text(const std::string& url_in) const {
  // The loopback test is made on the address as given, but sending and error messages use the one
  // that `request` hands back.
  auto [url, agent] = request(url_in, tovrin_transport::url::is_loopback(url_in) ? loopback_.get() : general_.get());
  Request req;
  req.collect_cap = TEXT_CAP;
  auto answer = send(*agent, url, req);
  if (!answer) return std::unexpected(Error(ErrorKind::Unreachable, reach_error(url, answer.error().message)));
  if (answer->status == 404) return std::nullopt;
  if (answer->status != 200)
    return std::unexpected(
        Error(ErrorKind::Status, fmt::format("{} answered HTTP {}", tovrin_transport::url::host(url), answer->status)));
  auto text = read_text_capped(*answer, TEXT_CAP);
  if (!text)
    return std::unexpected(Error(ErrorKind::Unreadable, fmt::format("unreadable answer ({})", text.error().message())));
  return std::move(*text);
}

// Wraps `get_bytes_with` for callers that need only the kind and the message: the Retry-After
// value and the 429 mark are dropped.
std::expected<std::optional<std::string>, Error> Http::get_bytes(const std::string& url_in, std::uint64_t cap) const {
  auto [url, agent] = request(url_in, tovrin_transport::url::is_loopback(url_in) ? loopback_.get() : general_.get());
  auto got = get_bytes_with(*agent, url, cap);
  if (!got) return std::unexpected(Error(got.error().kind, std::move(got.error().message)));
  return std::move(*got);
}

std::expected<std::optional<std::string>, FetchError> Http::get_bytes_with(const Prepared& agent,
                                                                           const std::string& url,
                                                                           std::uint64_t cap) {
  Request req;
  req.collect_cap = cap;
  auto answer = send(agent, url, req);
  if (!answer) return std::unexpected(FetchError{.message = reach_error(url, answer.error().message)});
  const Answer& a = *answer;
  if (a.status == 404) return std::nullopt;
  if (a.status != 200) return std::unexpected(status_error(a, url));
  // Made once for the two ways to find out: the length the server announces, and the bytes that
  // came.
  const auto too_big =
      FetchError{.message = fmt::format("{} sent more than {} bytes", tovrin_transport::url::host(url), cap),
                 .kind = ErrorKind::TooLarge};
  // Checked before the body, so an announced 250 bytes against a cap of 100 is reported as too
  // large even if the connection broke. A length that doesn't parse is ignored, and the bytes
  // received decide.
  if (auto cl = content_length_text(a)) {
    if (auto n = parse_unsigned(*cl); n && *n > cap) return std::unexpected(too_big);
  }
  auto body = read_bytes_capped(a, cap);
  if (!body) {
    if (body.error().kind == ErrorKind::TooLarge) return std::unexpected(too_big);
    return std::unexpected(FetchError{.message = fmt::format("unreadable answer ({})", body.error().message()),
                                      .kind = ErrorKind::Unreadable});
  }
  return std::move(*body);
}

// A feed has to exist, so a 404 is an error here, unlike in `get_text`.
std::expected<std::string, FetchError> Http::get_feed(const std::string& url) const {
  const Prepared& agent = tovrin_transport::url::is_loopback(url) ? *loopback_ : *feed_;
  Request req;
  req.headers = {{"Accept", "application/json"}};
  req.collect_cap = TEXT_CAP;
  auto answer = send(agent, url, req);
  if (!answer) return std::unexpected(FetchError{.message = reach_error(url, answer.error().message)});
  if (answer->status != 200) return std::unexpected(status_error(*answer, url));
  auto text = read_text_capped(*answer, TEXT_CAP);
  if (!text)
    return std::unexpected(FetchError{.message = fmt::format("unreadable answer ({})", text.error().message()),
                                      .kind = ErrorKind::Unreadable});
  return std::move(*text);
}

// Relies on `no_redirect_` being an agent that doesn't follow, since otherwise the answer would be
// that of the final page. The location is returned as sent, not resolved against `url`. An empty
// optional means a 404, or a redirect whose location is missing or not visible ASCII; a plain 200
// is an error.
std::expected<std::optional<std::string>, Error> Http::redirect_target(const std::string& url) const {
  Request req;
  req.method = "HEAD";
  auto answer = send(*no_redirect_, url, req);
  if (!answer) return std::unexpected(Error(ErrorKind::Unreachable, reach_error(url, answer.error().message)));
  if (answer->status >= 300 && answer->status < 400) {
    auto loc = answer->header("location");
    if (loc && visible_ascii(*loc)) return loc;
    return std::nullopt;
  }
  if (answer->status == 404) return std::nullopt;
  return std::unexpected(
      Error(ErrorKind::Status, fmt::format("{} answered HTTP {}", tovrin_transport::url::host(url), answer->status)));
}

}  // namespace palevo_launcher_native::http
