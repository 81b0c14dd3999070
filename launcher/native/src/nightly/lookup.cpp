/*
 * Keeps a small JSON schedule of Nightly lookups per app and platform, and checks a chosen release
 * within a time budget. State::load reads the file, begin_at picks a round of keys, outcome or
 * defer settles each key, and save_schedule writes the records back. A failed load is remembered
 * in the state: record then reports it and save_schedule refuses to overwrite the file. The second
 * half does not touch that state: catalog_listing and catalog_omission_time answer from a signed
 * feed, and verify_selected fetches and checks the descriptor of one release. Times are whole
 * seconds passed in by the caller.
 */
#include "nightly/lookup.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include <nlohmann/json.hpp>
#include <palevo_launcher_core/version.hpp>
#include <tovrin_atomic/io.hpp>
#include <tovrin_json/json.hpp>

#include "palevo_launcher_native/nightly/nightly_profile.hpp"

namespace palevo_launcher_native::nightly_lookup {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Shortens to n characters, not n bytes. The first byte of each character gives its length, so
// "aéb" cut to 2 keeps 3 bytes: one for "a" and two for "é".
std::string cut(std::string_view text, std::size_t n = SHOWN_MESSAGE) {
  // Whole characters only: never split a UTF-8 sequence.
  std::size_t bytes = 0, chars = 0;
  while (bytes < text.size() && chars < n) {
    const auto c = static_cast<unsigned char>(text[bytes]);
    bytes += c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
    ++chars;
  }
  // A sequence broken off at the end of the text can push the count past the end, hence the min.
  return std::string(text.substr(0, std::min(bytes, text.size())));
}

json optional_int(const std::optional<std::int64_t>& v) { return v ? json(*v) : json(nullptr); }

// A missing field and an explicit null both mean "no value". Fractions are refused, even 1.0,
// because the parser stores them as floating point.
std::expected<std::optional<std::int64_t>, std::string> read_int(const json& o, const char* name) {
  const auto it = o.find(name);
  if (it == o.end() || it->is_null()) return std::nullopt;
  if (!it->is_number_integer()) return std::unexpected(fmt::format("invalid type for `{}`, expected i64", name));
  // Non-negative numbers are parsed as unsigned, and one above INT64_MAX would turn negative when
  // converted, so it is refused first.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
    return std::unexpected(fmt::format("invalid value for `{}`, expected i64", name));
  return it->get<std::int64_t>();
}

std::expected<std::optional<std::string>, std::string> read_text(const json& o, const char* name) {
  const auto it = o.find(name);
  if (it == o.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) return std::unexpected(fmt::format("invalid type for `{}`, expected a string", name));
  return it->get<std::string>();
}

// Builds a bare prerelease around the tag so that stored tags pass the same canonical rule that
// catalog_listing applies to real releases.
bool nightly_tag(const std::string& tag) {
  palevo_launcher_core::release::Release r;
  r.tag = tag;
  r.version = palevo_launcher_core::version::parse(tag);
  r.prerelease = true;
  return palevo_launcher_core::release::canonical_nightly_version(r).has_value();
}

// Strict about shape: an unknown field or a wrong type fails the record. Only `complete` must be
// present, and null is not accepted for it. Sizes and ranges are left to within_rules.
std::expected<Record, std::string> read_record(const json& o) {
  if (!o.is_object()) return std::unexpected(std::string("invalid type: expected struct Record"));
  static const std::set<std::string> known{"attempted_at", "verified_at", "retry_at", "verification",
                                           "tag",          "message",     "complete"};
  for (const auto& [k, v] : o.items())
    if (!known.contains(k)) return std::unexpected(fmt::format("unknown field `{}`", k));
  Record r;
  for (auto [field, name] : {std::pair{&r.attempted_at, "attempted_at"}, std::pair{&r.verified_at, "verified_at"},
                             std::pair{&r.retry_at, "retry_at"}}) {
    auto v = read_int(o, name);
    if (!v) return std::unexpected(v.error());
    *field = *v;
  }
  if (const auto it = o.find("verification"); it != o.end() && !it->is_null()) {
    // Size 2 together with both names rules out extra members. An `until` beyond the signed range
    // becomes negative when converted, and within_rules then refuses it.
    if (!it->is_object() || it->size() != 2 || !it->contains("tag") || !it->contains("until") ||
        !(*it)["tag"].is_string() || !(*it)["until"].is_number_integer())
      return std::unexpected(std::string("invalid type: expected struct VerificationRetry"));
    r.verification = VerificationRetry{(*it)["tag"].get<std::string>(), (*it)["until"].get<std::int64_t>()};
  }
  auto tag = read_text(o, "tag");
  if (!tag) return std::unexpected(tag.error());
  r.tag = *tag;
  auto message = read_text(o, "message");
  if (!message) return std::unexpected(message.error());
  r.message = *message;
  const auto complete = o.find("complete");
  if (complete == o.end()) return std::unexpected(std::string("missing field `complete`"));
  if (!complete->is_boolean()) return std::unexpected(std::string("invalid type for `complete`, expected a boolean"));
  r.complete = complete->get<bool>();
  return r;
}

// Limits count bytes. The record's own tag must be a canonical nightly tag, while a verification
// tag only has to parse as a version. Times before zero are refused.
bool within_rules(const std::string& key, const Record& r) {
  if (key.size() > MAX_KEY) return false;
  if (r.message && r.message->size() > MAX_MESSAGE) return false;
  if (r.tag && (r.tag->size() > MAX_TAG || !nightly_tag(*r.tag))) return false;
  if (r.verification && (r.verification->tag.size() > MAX_TAG ||
                         !palevo_launcher_core::version::parse(r.verification->tag) || r.verification->until < 0))
    return false;
  for (const auto& t : {r.attempted_at, r.verified_at, r.retry_at})
    if (t && *t < 0) return false;
  return true;
}

fs::path file_of(const paths::Paths& channel) { return channel.data / FILE_NAME; }

}  // namespace

// Writes the fields in a fixed order and absent values as null. The null for `verification`
// matters: decode treats a record without that field as an old one and drops its retry time.
std::string encode(const Records& records) {
  nlohmann::ordered_json all = nlohmann::ordered_json::object();
  for (const auto& [key, r] : records) {
    nlohmann::ordered_json o;
    o["attempted_at"] = optional_int(r.attempted_at);
    o["verified_at"] = optional_int(r.verified_at);
    o["retry_at"] = optional_int(r.retry_at);
    if (r.verification) {
      nlohmann::ordered_json v;
      v["tag"] = r.verification->tag;
      v["until"] = r.verification->until;
      o["verification"] = v;
    } else {
      o["verification"] = nullptr;
    }
    o["tag"] = r.tag ? json(*r.tag) : json(nullptr);
    o["message"] = r.message ? json(*r.message) : json(nullptr);
    o["complete"] = r.complete;
    all[key] = std::move(o);
  }
  nlohmann::ordered_json top;
  top["records"] = std::move(all);
  // Bytes that are not valid UTF-8 are replaced. The default handler would throw on them, for
  // instance on a message that came from outside.
  return top.dump(-1, ' ', false, json::error_handler_t::replace);
}

// All or nothing: one bad record rejects the whole file, so callers never work with a partly
// loaded schedule.
std::expected<Records, Error> decode(std::string_view text) {
  auto parsed = tovrin_json::parse(text);
  if (!parsed) return std::unexpected(Error(ErrorKind::Unreadable, parsed.error().to_string()));
  const json& top = *parsed;
  if (!top.is_object())
    return std::unexpected(Error(ErrorKind::Unreadable, std::string("invalid type: expected struct Metadata")));
  for (const auto& [k, v] : top.items())
    if (k != "records") return std::unexpected(Error(ErrorKind::Unreadable, fmt::format("unknown field `{}`", k)));
  const auto it = top.find("records");
  if (it == top.end()) return std::unexpected(Error(ErrorKind::Unreadable, std::string("missing field `records`")));
  if (!it->is_object()) return std::unexpected(Error(ErrorKind::Unreadable, std::string(INVALID)));
  if (it->size() > MAX_RECORDS) return std::unexpected(Error(ErrorKind::Unreadable, std::string(INVALID)));
  Records records;
  for (const auto& [key, value] : it->items()) {
    auto r = read_record(value);
    if (!r) return std::unexpected(Error(ErrorKind::Unreadable, r.error()));
    if (!within_rules(key, *r)) return std::unexpected(Error(ErrorKind::Unreadable, std::string(INVALID)));
    // Records from before verification retries were kept carry no trustworthy retry time.
    if (!value.contains("verification")) {
      r->retry_at.reset();
      // Complete with neither tag nor message is the form outcome gives to an absent build. In an
      // old record that answer is withdrawn, so the key counts as unfinished and has no
      // verification time.
      if (r->complete && !r->tag && !r->message) {
        r->complete = false;
        r->verified_at.reset();
      }
    }
    records.emplace(key, std::move(*r));
  }
  return records;
}

// Tells "no file yet" from "could not be read". The first is a normal start with NoFile; the
// second is an error, which load turns into load_error.
std::expected<std::variant<NoFile, Records>, Error> State::read_metadata(const paths::Paths& channel) {
  if (auto valid = nightly_profile::validate_paths(channel); !valid)
    return std::unexpected(Error(ErrorKind::UnsafePath, valid.error().text));
  const fs::path file = file_of(channel);
  std::error_code ec;
  const auto status = fs::symlink_status(file, ec);
  // A missing file can come back with ec set as well, so the type is what decides between NoFile
  // and an error.
  if (ec || status.type() == fs::file_type::not_found) {
    if (status.type() == fs::file_type::not_found) return NoFile{};
    return std::unexpected(Error(ErrorKind::Unreadable, ec.message()));
  }
  if (auto valid = nightly_profile::validate_file(file); !valid)
    return std::unexpected(Error(ErrorKind::UnsafePath, valid.error().text));
  // Opened without following a link and checked again on the open file: what was looked at above
  // may have been swapped for a link or a FIFO since.
  auto text = tovrin_atomic::read_regular(file, MAX_BYTES, tovrin_atomic::Links::Refuse);
  // Only a size refusal that carries no system error is reported as TooLarge; other failures are
  // Unreadable.
  if (!text && text.error().kind == tovrin_atomic::ErrorKind::FileTooLarge && text.error().os_error == 0)
    return std::unexpected(Error(ErrorKind::TooLarge, std::string(TOO_LARGE)));
  if (!text) return std::unexpected(Error(ErrorKind::Unreadable, std::move(text.error().message)));
  auto records = decode(*text);
  if (!records) return std::unexpected(std::move(records.error()));
  return std::move(*records);
}

// Does not fail. On an error the records stay empty and load_error holds the shortened text, which
// keeps the state usable for lookups while saving is blocked.
State State::load(const paths::Paths& channel) {
  State s;
  s.recheck_all = true;
  auto read = read_metadata(channel);
  if (!read)
    s.load_error = cut(read.error().text);
  else if (auto* records = std::get_if<Records>(&*read))
    s.records = std::move(*records);
  return s;
}

// On success returns whether the previous save had failed, so true means that saving has just
// recovered. Every attempt updates save_failed, including one refused before anything is written.
std::expected<bool, Error> State::save_schedule(const paths::Paths& channel) {
  auto attempt = [&]() -> std::expected<void, Error> {
    // After a failed load the records in memory do not reflect the file, and writing them would
    // erase a schedule that might still be recovered.
    if (load_error)
      return std::unexpected(
          Error(ErrorKind::Unreadable, fmt::format("Nightly scheduling metadata could not be read: {}", *load_error)));
    if (auto valid = nightly_profile::validate_paths(channel); !valid)
      return std::unexpected(Error(ErrorKind::UnsafePath, valid.error().text));
    if (auto valid = nightly_profile::validate_file(file_of(channel)); !valid)
      return std::unexpected(Error(ErrorKind::UnsafePath, valid.error().text));
    const std::string text = encode(records);
    // read_metadata applies the same limit, so a larger file could be saved but not loaded again.
    if (text.size() > MAX_BYTES) return std::unexpected(Error(ErrorKind::TooLarge, std::string(TOO_LARGE)));
    if (auto written = paths::write_atomic(file_of(channel), text); !written)
      return std::unexpected(Error(ErrorKind::Write, std::move(written.error().text)));
    return {};
  };
  // Read before the attempt, because save_failed is overwritten right after it.
  const bool before = save_failed;
  auto saved = attempt();
  save_failed = !saved.has_value();
  if (!saved) return std::unexpected(std::move(saved.error()));
  return before;
}

// Returns a copy for display. The load error is laid over that copy only, and an unknown key gives
// an empty record without adding one.
Record State::record(const std::string& key) const {
  const auto it = records.find(key);
  Record r = it == records.end() ? Record{} : it->second;
  if (load_error) {
    r.message = cut(fmt::format("Could not read Nightly scheduling metadata: {}", *load_error));
    r.complete = false;
  }
  return r;
}

// Applies one lookup result to the stored record and returns a copy. Nothing is written to disk
// here; that needs save_schedule.
Record State::outcome(const std::string& key, std::int64_t now, const Outcome& result) {
  Record& r = records[key];
  if (const auto* v = std::get_if<outcome::Verified>(&result)) {
    r.verified_at = now;
    r.tag = v->listing.release.tag;
    r.retry_at.reset();
    r.message.reset();
    // The time of the check is now, but completeness depends on how old the listing is. With now
    // 10000, a listing from 2800 is 7200 seconds old and still complete, and one from 2799 is not.
    // A listing from the future is not complete either.
    const std::int64_t age = now - v->listing.listed_at;
    r.complete = age >= 0 && age <= 7200;
  } else if (const auto* a = std::get_if<outcome::Absent>(&result)) {
    r.verified_at = a->at;
    r.tag.reset();
    r.retry_at.reset();
    r.message.reset();
    // Here exactly 7200 seconds is already too old, the same bound catalog_omission_time uses.
    const std::int64_t age = now - a->at;
    r.complete = age >= 0 && age < 7200;
  } else if (const auto* u = std::get_if<outcome::Unverified>(&result)) {
    // pending means this result allows a retry that has not yet run out. standing means an earlier
    // retry for the same tag is still open. If neither holds, the stored verification stays as it
    // was.
    const bool pending = u->retryable && now < u->until;
    const bool standing = r.verification && r.verification->tag == u->tag && r.verification->until > now;
    if (pending || standing) {
      // The later end wins. At now 100, a new end of 400 and a standing end of 900 keep 900, so a
      // repeated failure cannot shorten the window.
      const std::int64_t until =
          pending && standing ? std::max(u->until, r.verification->until) : standing ? r.verification->until : u->until;
      r.verification = VerificationRetry{u->tag, until};
    }
    // If the tag that failed is the one already recorded and a retry is pending, the message and
    // completeness stay untouched. A temporary failure then does not spoil an earlier good answer
    // for the same build.
    if (!(pending && r.tag == u->tag)) {
      r.message = cut(u->message);
      r.complete = false;
    }
  } else {
    const auto& f = std::get<outcome::Failed>(result);
    // Only a retry time still ahead counts as old; one that has passed places no limit on the new
    // value.
    const std::optional<std::int64_t> old =
        r.retry_at && *r.retry_at > now ? r.retry_at : std::optional<std::int64_t>();
    // A wait already in force can grow but not shrink. At now 100 with an old time of 500, a new
    // 300 leaves 500 and a new 700 replaces it.
    if (old)
      r.retry_at = f.retry_at && *f.retry_at > now && *f.retry_at >= *old ? f.retry_at : old;
    else
      r.retry_at = f.retry_at && *f.retry_at > now ? f.retry_at : std::nullopt;
    r.message = cut(f.message);
    r.complete = false;
  }
  return r;
}

// Puts back the attempt time and completeness that begin_at saved, as if the key had not been
// chosen. A key without a snapshot, including any key after invalidate, is left alone.
void State::defer(const std::string& key) {
  const auto it = cycle.find(key);
  if (it == cycle.end()) return;
  Record& r = records[key];
  r.attempted_at = it->second.first;
  r.complete = it->second.second;
}

// The furthest retry time still ahead among all records, or nothing. A time equal to now no longer
// counts.
std::optional<std::int64_t> State::backoff(std::int64_t now) const {
  std::optional<std::int64_t> latest;
  for (const auto& [key, r] : records)
    if (r.retry_at && *r.retry_at > now && (!latest || *r.retry_at > *latest)) latest = r.retry_at;
  return latest;
}

// Clears the snapshots along with the completeness flags. Otherwise a later defer could restore a
// `complete` from before the invalidation.
void State::invalidate() {
  ++invalidations;
  cycle.clear();
  for (auto& [key, r] : records) r.complete = false;
}

// Picks the keys for one round, puts the most urgent first, marks them incomplete and saves. The
// attempt time is not changed here.
std::vector<std::string> State::begin_at(const std::vector<std::string>& candidates, std::int64_t now, bool forced,
                                         const std::set<std::string>& hourly,
                                         const std::map<std::string, std::int64_t>& stale_since,
                                         const paths::Paths& channel) {
  auto due = [&](const std::string& key) {
    const auto it = records.find(key);
    const Record r = it == records.end() ? Record{} : it->second;
    if (!r.retry_at) return true;
    if (now < *r.retry_at) return false;
    // A key marked stale need not wait out its normal gap. Its last attempt must be no later than
    // the stale moment and at least 60 seconds ago, so one attempt after that moment ends the
    // shortcut.
    if (const auto s = stale_since.find(key); s != stale_since.end() && now > s->second) {
      if (!r.attempted_at || (*r.attempted_at <= s->second && now - *r.attempted_at > 59)) return true;
    }
    if (!r.attempted_at) return true;
    // An attempt time in the future means the clock was set back. Waiting for it to pass could
    // block the key for a long time.
    if (now < *r.attempted_at) return true;
    // A key that gets this far waits 60 seconds if forced, an hour if it is in hourly, and six
    // hours otherwise. An hourly key attempted at 1000 is due from 4600.
    const std::int64_t gap = forced ? 60 : hourly.contains(key) ? 3600 : 21600;
    return now - *r.attempted_at >= gap;
  };
  std::vector<std::string> chosen;
  // Duplicate candidates are dropped, so a key cannot take two places in the round or have its
  // snapshot overwritten.
  for (const std::string& key : candidates)
    if (due(key) && std::find(chosen.begin(), chosen.end(), key) == chosen.end()) chosen.push_back(key);
  auto attempted = [&](const std::string& key) -> std::optional<std::int64_t> {
    // Uses find because records[key] would add an entry for every key that is merely compared.
    const auto it = records.find(key);
    return it == records.end() ? std::nullopt : it->second.attempted_at;
  };
  // Hourly keys come first, then keys never attempted, then the oldest attempts. The key itself
  // breaks ties, which makes the order the same for any candidate order.
  std::stable_sort(chosen.begin(), chosen.end(), [&](const std::string& a, const std::string& b) {
    const bool ha = hourly.contains(a), hb = hourly.contains(b);
    if (ha != hb) return ha;
    const auto ta = attempted(a), tb = attempted(b);
    if (ta.has_value() != tb.has_value()) return !ta.has_value();
    if (ta && *ta != *tb) return *ta < *tb;
    return a < b;
  });
  // Cut after sorting, so the keys dropped are the least urgent ones.
  if (chosen.size() > MAX_RECORDS) chosen.resize(MAX_RECORDS);
  for (const std::string& key : chosen) {
    Record& r = records[key];
    // The snapshot has to be taken before `complete` is cleared on the next line, or defer would
    // have nothing to restore.
    cycle[key] = {r.attempted_at, r.complete};
    r.complete = false;
  }
  // A failed save does not stop the round. save_schedule notes it in save_failed and the chosen
  // keys are returned anyway.
  cycle_open = true;
  (void)save_schedule(channel);
  return chosen;
}

}  // namespace palevo_launcher_native::nightly_lookup

namespace palevo_launcher_native::nightly_lookup {

namespace {

constexpr std::int64_t BUDGET_SECONDS = 30;
// Used three times: for the size the release lists, as the limit given to fetch, and for the bytes
// that came back.
constexpr std::uint64_t DESCRIPTOR_CAP = 262'144;
constexpr std::string_view TURNED_OFF = "Developer build discovery was turned off.";
constexpr std::string_view BEFORE_COVERAGE =
    "The Nightly discovery elapsed-time budget was exhausted before final coverage.";

// The casts matter because std::tolower is undefined for negative values, which a plain char can
// hold.
bool iequal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Feed entries are looked up by lower-case id. The pointer refers into feed, so it is valid only
// while the feed lives and that entry stays.
const palevo_launcher_core::feed::FeedApp* entry_of(const palevo_launcher_core::feed::Feed& feed,
                                                    const palevo_launcher_core::catalog::TovrinApp& app) {
  const auto it = feed.apps.find(palevo_launcher_core::feed::lower_case(app.id));
  return it == feed.apps.end() ? nullptr : &it->second;
}

}  // namespace

// The key names the records in the stored schedule, so a change to its format makes existing
// records unreachable. The adapter's diagnostic text is part of it, so a changed profile starts
// with a fresh record.
std::string key(const palevo_launcher_core::catalog::TovrinApp& app, palevo_launcher_core::platform::Os os,
                palevo_launcher_core::platform::Arch arch) {
  const auto adapter = nightly_profile::for_app(app, os, arch);
  return fmt::format("tovrin-nightly/v1:{}:{}:{}:{}:{}", app.repo, app.id, palevo_launcher_core::platform::name(os),
                     palevo_launcher_core::platform::name(arch), adapter ? adapter->diagnostic() : "unsupported");
}

// Turns a signed catalog entry into a Listing without any network request. Each missing or
// inconsistent detail gives nullopt, which means "no answer from here" and not "no build exists".
std::optional<Listing> catalog_listing(const palevo_launcher_core::feed::Feed& feed,
                                       const palevo_launcher_core::catalog::TovrinApp& app,
                                       const std::optional<std::string>& installed_version) {
  const auto* entry = entry_of(feed, app);
  if (!entry || !entry->nightly || !feed.fetched_at || !feed.signed_catalog) return std::nullopt;
  // The entry lists the build as of its reconciliation, else as of the catalog's generation.
  const std::optional<std::int64_t> listed = entry->nightly->reconciled_at ? entry->nightly->reconciled_at
                                                                           : entry->fetched_at;
  // An entry cannot have been listed after the feed was fetched, so such times are not used to
  // judge its age.
  if (!listed || *listed > *feed.fetched_at) return std::nullopt;
  auto release = feed.answer_nightly(app, *listed);
  if (!release) return std::nullopt;
  const auto v = palevo_launcher_core::release::canonical_nightly_version(*release);
  if (!v) return std::nullopt;
  if (installed_version) {
    const auto installed = palevo_launcher_core::version::parse(*installed_version);
    // Only a strictly newer installed version suppresses the listing; an equal one is still
    // returned. An installed version that does not parse does not suppress it.
    if (installed && palevo_launcher_core::version::compare_precedence(*installed, *v) > 0) return std::nullopt;
  }
  // The publication time must be known, above zero and no later than the listing that mentions the
  // build.
  if (!release->published_at || *release->published_at <= 0 || *release->published_at > *listed) return std::nullopt;
  // Without a checksummed, non-empty descriptor verify_selected would refuse the release later, so
  // it is not offered here.
  const bool descriptor = std::any_of(release->assets.begin(), release->assets.end(), [](const auto& a) {
    return a.name == palevo_launcher_core::nightly::DESCRIPTOR_NAME && a.size > 0 && a.sha256.has_value();
  });
  if (!descriptor) return std::nullopt;
  return Listing{std::move(*release), *listed};
}

std::optional<std::int64_t> catalog_omission_time(const palevo_launcher_core::feed::Feed& feed,
                                                  const palevo_launcher_core::catalog::TovrinApp& app,
                                                  std::int64_t now) {
  if (!feed.signed_catalog || !feed.fetched_at) return std::nullopt;
  const auto it = feed.nightly_omissions.find(palevo_launcher_core::feed::lower_case(app.id));
  // An omission counts only if it names the same repository as the app, ignoring letter case. The
  // id alone could belong to an entry for another repository.
  if (it == feed.nightly_omissions.end() || !iequal(it->second, app.repo)) return std::nullopt;
  // With a feed fetched at 1000, now 8199 gives an age of 7199 and is accepted, while 8200 is not.
  // The result is the fetch time and not now, since that is the moment the absence was known.
  const std::int64_t age = now - *feed.fetched_at;
  if (age < 0 || age >= 7200) return std::nullopt;
  return feed.fetched_at;
}

// Being turned off is reported ahead of a spent budget. Exactly 30 seconds already counts as
// spent.
std::expected<void, Error> Budget::coverage_complete() const {
  if (!still_wanted()) return std::unexpected(Error(ErrorKind::TurnedOff, std::string(TURNED_OFF)));
  if (elapsed() < BUDGET_SECONDS) return {};
  return std::unexpected(Error(ErrorKind::Uncovered, std::string(BEFORE_COVERAGE)));
}

// Checks the cheap local conditions first, then fetches the descriptor and verifies it against the
// release. The wish to continue and the time left are asked again around each slow step, so a
// lookup that was switched off or ran late yields a failure and not a release.
std::expected<nightly::VerifiedRelease, LookupFailure> verify_selected(
    const palevo_launcher_core::catalog::TovrinApp& app, palevo_launcher_core::platform::Os os,
    palevo_launcher_core::platform::Arch arch, const palevo_launcher_core::release::Release& release,
    const Fetch& fetch, const Budget& budget) {
  // not_started marks a failure in which no request was sent because time ran out, which lets the
  // caller tell it from a real failed attempt.
  auto fail = [](std::string_view m, bool not_started = false) {
    return std::unexpected(LookupFailure{std::string(m), std::nullopt, not_started});
  };
  auto adapter = nightly_profile::for_app(app, os, arch);
  if (!adapter) return fail(nightly_profile::NO_PROFILE);
  // Only macOS needs this extra check, and it is made before any network request.
  if (os == palevo_launcher_core::platform::Os::MacOs) {
    if (auto configured = nightly_profile::configured_for_new_install(*adapter); !configured)
      return fail(configured.error().text);
  }
  if (!budget.still_wanted()) return fail(TURNED_OFF);
  if (budget.elapsed() >= BUDGET_SECONDS) return fail(BEFORE_COVERAGE);
  const auto it = std::find_if(release.assets.begin(), release.assets.end(),
                               [](const auto& a) { return a.name == palevo_launcher_core::nightly::DESCRIPTOR_NAME; });
  if (it == release.assets.end()) return fail("A Nightly candidate is missing its isolation descriptor.");
  // The address is rebuilt from the app's repository and the release tag. An asset whose own URL
  // differs in any character is refused, so the descriptor cannot be taken from another release or
  // host.
  const std::string exact = fmt::format("{}{}/releases/download/{}/NIGHTLY.json",
                                        palevo_launcher_core::release::CODE_HOST_WEB_ROOT, app.repo, release.tag);
  if (it->size < 1 || it->size > DESCRIPTOR_CAP || !it->sha256 || it->url != exact)
    return fail("A Nightly candidate has no bounded, exact-release checksum-verifiable descriptor.");
  if (!budget.still_wanted()) return fail(TURNED_OFF);
  // The request gets only the time that remains: after 28 seconds it has 2. The clock is read
  // again here because the earlier checks do not reserve any time.
  const std::int64_t left = BUDGET_SECONDS - budget.elapsed();
  if (left <= 0) return fail("The Nightly discovery elapsed-time budget was exhausted before this lookup started.", true);
  auto body = fetch(it->url, DESCRIPTOR_CAP, left);
  if (!body) return std::unexpected(LookupFailure{body.error().message, body.error().retry_at, body.error().budget_spent});
  // A descriptor that was listed but not found is a failure. It says nothing certain about whether
  // a build exists, so it must not be recorded as absence.
  if (!*body) return fail("A required Nightly discovery resource was not found; absence is indeterminate.");
  // The listed size was checked before the request, but the body may differ from it, so its real
  // length is checked as well.
  if ((*body)->size() > DESCRIPTOR_CAP) return fail("A Nightly response exceeded its returned-byte budget.");
  if (budget.elapsed() >= BUDGET_SECONDS) return fail("The Nightly discovery elapsed-time budget was exhausted.");
  if (!budget.still_wanted()) return fail(TURNED_OFF);
  // The result is an error text, NotOffered or the verified release. The first two become
  // failures, so the std::get at the end finds the release.
  auto verified = nightly::verified_descriptor(app, release, **body, os, arch);
  if (auto* error = std::get_if<std::string>(&verified)) return fail(*error);
  if (std::holds_alternative<nightly::NotOffered>(verified)) return fail(nightly::PAYLOAD_MISSING);
  // Verification takes time too. This last check keeps a result that was finished too late, or
  // after discovery was turned off, from being returned as valid.
  if (auto covered = budget.coverage_complete(); !covered) return fail(covered.error().text);
  return std::move(std::get<nightly::VerifiedRelease>(verified));
}

}  // namespace palevo_launcher_native::nightly_lookup
