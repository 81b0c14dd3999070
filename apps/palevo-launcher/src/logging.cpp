/*
 * Filters log records, formats them, strips secrets and writes them to standard error and a
 * size-limited file. A record passes through Guarded for the level check and format_line for the
 * layout, then Tee, which redacts it and hands it to the Sink. install comes first and may run
 * long before Logs::open; until then the Sink keeps early lines in memory, and open writes them
 * out or no_file discards them. A terminate handler and a fatal-signal handler report crashes, the
 * latter through a bare descriptor because it may not lock.
 */
#include "logging.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <shared_mutex>
#include <system_error>

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <palevo_launcher_native/host/paths.hpp>
#include <palevo_launcher_native/source/github_api.hpp>
#include <tovrin_utf8/decode.hpp>
#include <tovrin_utf8/text.hpp>

namespace palevo_launcher_app::logging {

namespace {

// The open log file for the fatal-signal handler, which may take no lock.
std::atomic<int> g_log_fd{-1};
// Set by the first install and never reset, so the sink and crash hooks are set up once per
// process.
std::atomic<bool> g_installed{false};

// Never destroyed, like the facade's sink: a thread may still log while the process exits.
struct Secrets {
  // Writers of log lines share this lock to read the tokens; set_token takes it exclusively.
  std::shared_mutex mutex;
  std::vector<std::string> tokens;
};
Secrets& secrets() {
  static auto* s = new Secrets;
  return *s;
}

// Repeats until all bytes are out, since one write may accept only part. An interrupted call is
// retried; any other error, or zero progress, gives up silently, as there is nowhere left to
// report it. The signal handler uses it too, so it must not allocate or lock.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Changes ASCII letters only and keeps the byte count, so an offset found in the result is valid
// in the original. redact_bearer relies on that.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Ignores case but wants the exact word: "WARN" matches, "warning" does not.
std::optional<LevelFilter> level_named(std::string_view s) {
  const std::string l = lower(s);
  if (l == "off") return LevelFilter::Off;
  if (l == "error") return LevelFilter::Error;
  if (l == "warn") return LevelFilter::Warn;
  if (l == "info") return LevelFilter::Info;
  if (l == "debug") return LevelFilter::Debug;
  if (l == "trace") return LevelFilter::Trace;
  return std::nullopt;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The Unicode white space character at `i` of valid UTF-8, as its length; 0 when there is none.
std::size_t white_space_at(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20) return 1;
  auto is = [&](std::string_view seq) { return s.substr(i, seq.size()) == seq; };
  if (is("\xC2\x85") || is("\xC2\xA0")) return 2;
  if (is("\xE1\x9A\x80") || is("\xE2\x80\xA8") || is("\xE2\x80\xA9") || is("\xE2\x80\xAF") || is("\xE2\x81\x9F") ||
      is("\xE3\x80\x80")) {
    return 3;
  }
  // The size check comes first because the two bytes after `i` are read directly here.
  if (s.size() - i >= 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80) {
    const auto d = static_cast<unsigned char>(s[i + 2]);
    if (d >= 0x80 && d <= 0x8A) return 3;  // U+2000..U+200A
  }
  return 0;
}

// Replaces whatever follows each "bearer ", in any letter case, up to white space, a quote or the
// end. `Bearer abc" x` becomes `Bearer [REDACTED]" x`. The word itself and the gap after it are
// kept.
std::string redact_bearer(std::string_view text) {
  static constexpr std::string_view WORD = "bearer ";
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::string rest = lower(text.substr(pos));
    const auto hit = rest.find(WORD);
    if (hit == std::string::npos) break;
    std::size_t i = pos + hit + WORD.size();
    out.append(text.substr(pos, i - pos));
    // Extra white space after the word is copied so that the value behind it is still found; a
    // line break ends the search, so the next line is not swallowed.
    while (i < text.size() && text[i] != '\n' && text[i] != '\r') {
      const std::size_t w = white_space_at(text, i);
      if (w == 0) break;
      out.append(text.substr(i, w));
      i += w;
    }
    while (i < text.size() && text[i] != '"' && text[i] != '\'' && white_space_at(text, i) == 0) {
      // Steps by whole characters, so the cut cannot fall inside a multi-byte sequence.
      i += tovrin_utf8::decode(text, i).length;
    }
    out += "[REDACTED]";
    pos = i;
  }
  if (pos < text.size()) out.append(text.substr(pos));
  return out;
}

const char* level_word(tovrin_log::Level level) {
  switch (level) {
    case tovrin_log::Level::Error: return "ERROR";
    case tovrin_log::Level::Warn: return "WARN";
    case tovrin_log::Level::Info: return "INFO";
    case tovrin_log::Level::Debug: return "DEBUG";
    case tovrin_log::Level::Trace: return "TRACE";
  }
  return "?";
}

const char* level_colour(tovrin_log::Level level) {
  switch (level) {
    case tovrin_log::Level::Error: return "\x1b[31m";
    case tovrin_log::Level::Warn: return "\x1b[33m";
    case tovrin_log::Level::Info: return "\x1b[32m";
    case tovrin_log::Level::Debug: return "\x1b[34m";
    case tovrin_log::Level::Trace: return "\x1b[36m";
  }
  return "";
}

// Blocks trace records of WIRE_TARGET and its "::" children whatever the filter says. A target
// that merely begins with the same letters is let through.
bool refused(tovrin_log::Level level, std::string_view target) {
  if (level != tovrin_log::Level::Trace || !target.starts_with(WIRE_TARGET)) return false;
  const auto rest = target.substr(WIRE_TARGET.size());
  return rest.empty() || rest.starts_with("::");
}

void report(std::string_view text) {
  const std::string message = fmt::format("internal error: {}", text);
  // With errors filtered out for this target the log would swallow the message, so it goes
  // straight to standard error.
  if (tovrin_log::enabled(tovrin_log::Level::Error, TARGET)) {
    tovrin_log::write(tovrin_log::Level::Error, TARGET, message);
  } else {
    write_all(STDERR_FILENO, fmt::format("palevo-launcher: {}\n", message));
  }
}

// Rethrowing the current exception is the way to get at its type and text. The abort raises
// SIGABRT, which on_fatal_signal is not installed for, so the crash is reported once.
[[noreturn]] void on_terminate() {
  std::string what = "terminate called without an active exception";
  if (auto e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      what = fmt::format("uncaught exception: {}", ex.what());
    } catch (...) {
      what = "uncaught exception of an unknown type";
    }
  }
  report(what);
  std::abort();
}

// Only async-signal-safe calls: no allocation, no lock, no time zone.
void append_number(char* buf, std::size_t& n, std::uint64_t v, int width) {
  // A 64-bit value has at most 20 digits, so 24 are enough for the widths used here. Digits come
  // out lowest first, are padded with zeros up to the width and then copied in reverse: 7 with
  // width 2 gives "07".
  char digits[24];
  int d = 0;
  do {
    digits[d++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (d < width) digits[d++] = '0';
  while (d > 0) buf[n++] = digits[--d];
}

// Builds the line in a stack buffer with hand-made date arithmetic, as formatting and time-zone
// functions are not allowed in a signal handler. Afterwards it restores the default action and
// raises the signal again, so the process still ends by that signal and its parent sees the real
// cause.
void on_fatal_signal(int sig) {
  char line[256];
  std::size_t n = 0;
  auto put = [&](const char* s) {
    while (*s != '\0' && n < sizeof line - 32) line[n++] = *s++;
  };
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  const std::int64_t secs = ts.tv_sec;
  const std::int64_t days = secs / 86400;
  const std::int64_t rem = secs % 86400;
  // Civil date from days since 1970-01-01.
  const std::int64_t z = days + 719468;
  // The calendar repeats every 146097 days, or 400 years, and the shifted year starts in March so
  // that a leap day falls at its end. For day 0, z is 719468: era 4, doe 135080, yoe 369, doy 306,
  // mp 10, which gives day 1, month 1 and year 369 + 1600 + 1 = 1970.
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  put("[");
  append_number(line, n, static_cast<std::uint64_t>(year), 4);
  put("-");
  append_number(line, n, static_cast<std::uint64_t>(month), 2);
  put("-");
  append_number(line, n, static_cast<std::uint64_t>(day), 2);
  put("T");
  append_number(line, n, static_cast<std::uint64_t>(rem / 3600), 2);
  put(":");
  append_number(line, n, static_cast<std::uint64_t>(rem / 60 % 60), 2);
  put(":");
  append_number(line, n, static_cast<std::uint64_t>(rem % 60), 2);
  put("Z ERROR palevo_launcher::logging] internal error: fatal signal ");
  const char* name = sig == SIGSEGV ? "SIGSEGV" : sig == SIGBUS ? "SIGBUS" : sig == SIGFPE ? "SIGFPE" : sig == SIGILL ? "SIGILL" : "";
  put(name);
  put(" (");
  append_number(line, n, static_cast<std::uint64_t>(sig), 1);
  put(")\n");
  write_all(STDERR_FILENO, {line, n});
  // The load is atomic and takes no lock; -1 means no file is open.
  if (const int fd = g_log_fd.load(); fd >= 0) write_all(fd, {line, n});
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

// --- filter ---

Filter Filter::parse(std::string_view directives) {
  // Reads comma-separated items: a bare level sets the default, stored under the empty name; a
  // bare target means Trace for it; target=level sets that target. With "info,net=off" everything
  // is at Info except targets starting with "net". A later item replaces an earlier one of the
  // same name, and a misspelt bare level is taken for a target.
  Filter f;
  while (!directives.empty()) {
    const auto comma = directives.find(',');
    const std::string_view item = trim(directives.substr(0, comma));
    directives = comma == std::string_view::npos ? std::string_view{} : directives.substr(comma + 1);
    if (item.empty()) continue;
    const auto eq = item.find('=');
    if (eq == std::string_view::npos) {
      if (auto level = level_named(item)) {
        f.directives_.insert_or_assign(std::string(), *level);
      } else {
        f.directives_.insert_or_assign(std::string(item), LevelFilter::Trace);
      }
      continue;
    }
    const std::string_view name = trim(item.substr(0, eq));
    const auto level = level_named(trim(item.substr(eq + 1)));
    if (!level || name.empty() || name.find('=') != std::string_view::npos) {
      // Written directly to standard error because install parses the filter before the log sink
      // is in place.
      write_all(STDERR_FILENO, fmt::format("warning: invalid logging directive '{}', ignoring it\n", item));
      continue;
    }
    f.directives_.insert_or_assign(std::string(name), *level);
  }
  // An empty filter still lets errors through, as the directive syntax's own default does.
  if (f.directives_.empty()) f.directives_.emplace(std::string(), LevelFilter::Error);
  return f;
}

Filter Filter::from_environment() {
  const char* env = std::getenv(std::string(FILTER_ENV).c_str());
  // A variable that is set but empty does not select DEFAULT_FILTER: it is parsed as an empty
  // filter, which lets only errors through.
  Filter f = parse(env != nullptr ? std::string_view(env) : DEFAULT_FILTER);
  f.cap_wire();
  return f;
}

void Filter::cap_wire() {
  auto it = directives_.find(WIRE_TARGET);
  // Without an entry of its own, WIRE_TARGET starts from the level it would inherit, so the cap
  // can lower that level but not raise it: Info stays Info, Trace becomes Debug. A more specific
  // child directive could still ask for Trace, which is why Guarded also calls refused.
  const LevelFilter current = it != directives_.end() ? it->second : level_for(WIRE_TARGET);
  directives_.insert_or_assign(std::string(WIRE_TARGET), std::min(current, LevelFilter::Debug));
}

// The longest matching name wins and the empty name matches everything. Matching is by plain
// prefix, so "net" also covers "network". Without a match the target is off.
LevelFilter Filter::level_for(std::string_view target) const {
  const std::pair<const std::string, LevelFilter>* best = nullptr;
  for (const auto& d : directives_) {
    if (target.starts_with(d.first) && (best == nullptr || d.first.size() > best->first.size())) best = &d;
  }
  return best != nullptr ? best->second : LevelFilter::Off;
}

bool Filter::enabled(tovrin_log::Level level, std::string_view target) const {
  // Compares the numbers behind two enums, so Level and LevelFilter must keep matching values,
  // with Off below every level.
  return static_cast<int>(level) <= static_cast<int>(level_for(target));
}

LevelFilter Filter::max_level() const {
  LevelFilter max = LevelFilter::Off;
  for (const auto& [_, level] : directives_) max = std::max(max, level);
  return max;
}

bool colours_from_environment() {
  const char* env = std::getenv(std::string(STYLE_ENV).c_str());
  return env != nullptr && std::string_view(env) == "always";
}

// --- lines ---

std::string format_line(const tovrin_log::Record& record, std::chrono::system_clock::time_point when, bool colour) {
  const auto secs = std::chrono::floor<std::chrono::seconds>(when);
  // Padded before the colour is added, since the escape codes would otherwise count towards the
  // five columns.
  std::string level = fmt::format("{:<5}", level_word(record.level));
  if (colour) level = fmt::format("{}{}\x1b[0m", level_colour(record.level), level);
  std::string out = fmt::format("[{:%Y-%m-%dT%H:%M:%S}Z {} {}] ", secs, level, record.target);
  std::string_view message = record.message;
  for (;;) {
    const auto nl = message.find('\n');
    out.append(message.substr(0, nl));
    out += '\n';
    if (nl == std::string_view::npos) break;
    // Continuation lines are indented by four spaces, so text inside a message cannot pass for the
    // start of a new record: "a\nb" becomes "a", then "    b".
    message.remove_prefix(nl + 1);
    out += "    ";
  }
  return out;
}

std::string redact(std::string_view text, const std::vector<std::string>& secrets) {
  std::string out = redact_bearer(text);
  for (const auto& secret : secrets) {
    // An empty secret would match at every position.
    if (secret.empty()) continue;
    // The search resumes after the 10 characters of "[REDACTED]"; otherwise a secret such as "RED"
    // would be found in its own replacement for ever. With secret "abc", "key=abc;abc" is hit at
    // 4, then searched from 14 and hit at 15.
    for (auto at = out.find(secret); at != std::string::npos; at = out.find(secret, at + 10)) {
      out.replace(at, secret.size(), "[REDACTED]");
    }
  }
  return out;
}

void set_token(std::optional<std::string> token) {
  auto& s = secrets();
  std::unique_lock lock(s.mutex);
  // The new token replaces the old one; nullopt or an empty token leaves none. Lines already
  // written or queued are not redacted again.
  s.tokens.clear();
  if (token && !token->empty()) s.tokens.push_back(std::move(*token));
}

// --- sink and writer ---

Sink::~Sink() {
  if (fd >= 0) {
    int expected = fd;
    // The handler's copy is withdrawn before the close, so a crash cannot write to a reused
    // descriptor number. The exchange leaves it alone if it already belongs to another sink.
    g_log_fd.compare_exchange_strong(expected, -1);
    ::close(fd);
  }
}

// The caller must hold the sink's mutex. Once closed is set, lines are silently ignored here.
void Sink::append(std::string_view line) {
  if (closed || fd < 0) return;
  const std::uint64_t len = line.size();
  // Saturates instead of wrapping, since a wrapped total would slip under the cap.
  const std::uint64_t total = written > UINT64_MAX - len ? UINT64_MAX : written + len;
  std::string cap_line;
  // A line that would cross the cap is replaced whole by the notice. With cap 100 and 90 written,
  // 10 more bytes still fit, but 20 close the file to further lines.
  if (total > cap) {
    closed = true;
    cap_line = fmt::format("log file reached {} bytes; later records go to standard error only\n", cap);
    line = cap_line;
  } else {
    written = total;
  }
  while (!line.empty()) {
    const std::size_t piece = std::min<std::size_t>(line.size(), INT_MAX);
    const ssize_t n = ::write(fd, line.data(), piece);
    if (n < 0 && errno == EINTR) continue;
    // A failed write gives the file up for good, so a full disk does not cost a failing call on
    // each line.
    if (n <= 0) {
      int expected = fd;
      g_log_fd.compare_exchange_strong(expected, -1);
      ::close(fd);
      fd = -1;
      closed = true;
      return;
    }
    line.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Redaction comes before both outputs and the early queue, so no copy holds the raw text. It works
// on whole formatted lines, which also covers the target. Invalid UTF-8 is replaced first, as the
// white space search expects valid text.
std::size_t Tee::write(std::string_view bytes) {
  std::string text;
  {
    auto& s = secrets();
    std::shared_lock lock(s.mutex);
    text = redact(tovrin_utf8::lossy(bytes), s.tokens);
  }
  if (to_stderr_) write_all(STDERR_FILENO, text);
  std::lock_guard lock(sink_->mutex);
  // Three states: an open or closed sink goes to append, which ignores lines once closed; before
  // that, up to EARLY_LINES lines are queued and later ones only counted.
  if (sink_->fd >= 0 || sink_->closed) {
    sink_->append(text);
  } else if (sink_->early.size() < EARLY_LINES) {
    sink_->early.push_back(std::move(text));
  } else if (sink_->dropped != UINT64_MAX) {
    ++sink_->dropped;
  }
  // Reports the length of the input, not of the redacted text, so the caller sees everything as
  // taken.
  return bytes.size();
}

// --- the log file ---

void Logs::no_file() {
  std::lock_guard lock(sink_->mutex);
  sink_->early.clear();
  sink_->dropped = 0;
  // Marks the file as given up, so Tee stops queueing lines that nobody would write out.
  sink_->closed = true;
}

std::optional<std::filesystem::path> Logs::open(const std::expected<std::filesystem::path, std::string>& data_folder,
                                                std::string_view version) {
  if (!data_folder) {
    no_file();
    tovrin_log::warn("palevo_launcher", "no log file: {}", data_folder.error());
    return std::nullopt;
  }
  const std::filesystem::path logs = *data_folder / "logs";
  auto numbered = [&](int n) { return logs / fmt::format("palevo-launcher.{}.log", n); };
  const std::filesystem::path file = logs / LOG_FILE;
  // no_file runs first and releases the mutex before the warning, which passes through Tee and
  // needs the same mutex.
  auto fail = [&](int err) {
    no_file();
    tovrin_log::warn("palevo_launcher", "no log file: {}", fmt::format("{}: {}", logs.string(), std::strerror(err)));
    return std::nullopt;
  };
  std::error_code ec;
  std::filesystem::create_directories(logs, ec);
  if (ec) return fail(ec.value());
  // The older file moves first; in the other order the current log would overwrite .1 before it
  // reached .2. ENOENT is normal on the first runs, when there is nothing to move.
  if (::rename(numbered(1).c_str(), numbered(2).c_str()) != 0 && errno != ENOENT) return fail(errno);
  if (::rename(file.c_str(), numbered(1).c_str()) != 0 && errno != ENOENT) return fail(errno);
  // O_EXCL insists on a new file: if the name reappears after the rename, opening fails rather
  // than appending to it. Mode 0600 keeps the log readable by its owner only.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return fail(errno);
  {
    std::lock_guard lock(sink_->mutex);
    sink_->fd = fd;
    g_log_fd.store(fd);
    // The early lines go in under the same lock that publishes the descriptor, so no newer line
    // from another thread can get ahead of them.
    while (!sink_->early.empty()) {
      sink_->append(sink_->early.front());
      sink_->early.pop_front();
    }
    if (sink_->dropped != 0) {
      sink_->append(fmt::format("{} earlier log lines were dropped before the log file was opened\n", sink_->dropped));
      sink_->dropped = 0;
    }
  }
  // Logged after the lock is released, because this line takes the mutex again in Tee.
  tovrin_log::info("palevo_launcher", "Palevo Launcher {}, log file {}", version, file.string());
  return file;
}

std::optional<std::filesystem::path> Logs::open() {
  auto paths = palevo_launcher_native::paths::Paths::new_();
  std::expected<std::filesystem::path, std::string> data =
      paths ? std::expected<std::filesystem::path, std::string>(paths->data)
            : std::expected<std::filesystem::path, std::string>(std::unexpect, paths.error().text);
  return open(data, PALEVO_LAUNCHER_VERSION);
}

bool Guarded::enabled(tovrin_log::Level level, std::string_view target) const {
  return !refused(level, target) && filter_.enabled(level, target);
}

void Guarded::write(const tovrin_log::Record& record) {
  if (!enabled(record.level, record.target)) return;
  tee_.write(format_line(record, std::chrono::system_clock::now(), colour_));
}

std::optional<Logs> install() {
  // A second call changes nothing and returns nullopt, so only the first caller gets a Logs.
  if (g_installed.exchange(true)) return std::nullopt;
  // The bare token can turn up in any line (an address, an error echoed by the code host), not
  // only after "Bearer".
  set_token(palevo_launcher_native::github_api::token_from_environment());
  auto sink = std::make_shared<Sink>();
  tovrin_log::set_sink(std::make_shared<Guarded>(Filter::from_environment(), Tee(sink, true), colours_from_environment()));
  install_panic_hook();
  return Logs(std::move(sink));
}

void install_panic_hook() {
  std::set_terminate(on_terminate);
  struct sigaction sa{};
  sa.sa_handler = on_fatal_signal;
  sigemptyset(&sa.sa_mask);
  // The handler is removed as it is entered, so a second fault of the same kind inside it ends the
  // process instead of looping.
  sa.sa_flags = SA_RESETHAND;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::sigaction(sig, &sa, nullptr);
}

}  // namespace palevo_launcher_app::logging
