/*
 * Turns the record of installed apps and releases into JSON text and back, and rescues what it can
 * when the file on disk is damaged. `parse` refuses the whole text at the first bad entry, while
 * `salvage` runs the same entry readers and drops just the entries that fail. `Manifest::load`
 * tries `parse` first; on failure it salvages, then gets the damaged file out of the way before
 * the salvaged entries take its name. When that can't be done it marks the manifest it returns,
 * and `save` refuses to write a marked one. `load` and `save` share MAX_BYTES, so a file that
 * `save` wrote is never too long for the next `load`.
 */
#include "palevo_launcher_native/manifest/manifest.hpp"

#include <limits>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "palevo_launcher_native/host/paths.hpp"
#include "tovrin_atomic/core.hpp"
#include "tovrin_atomic/io.hpp"
#include "tovrin_json/json.hpp"
#include "tovrin_log/log.hpp"
#include <tovrin_i18n/utf8.hpp>

namespace palevo_launcher_native::manifest {
namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;
namespace platform = palevo_launcher_core::platform;

namespace {

constexpr tovrin_log::Logger LOG{"palevo_launcher_native::manifest"};

// A member name given twice is refused everywhere except among the app identifiers of the two
// maps, where the later entry wins.
class DuplicateCheck : public nlohmann::json_sax<json> {
 public:
  // Set by `key` just before it stops the parse. The result of `sax_parse` itself is not needed,
  // so this flag is what `read_json` looks at.
  bool duplicate = false;

  // Returning true tells the parser to go on. Plain values can't repeat a name, so the scalar
  // handlers have nothing to check.
  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override {
    // One open level means the object now starting is a member of the root. In {"apps": {"a":
    // {...}}} the object after "apps" opens with one level on the stack and is a map; the one
    // after "a" opens with two, so a name given twice inside that record is refused. A root that
    // is an array has no member names and never yields a map.
    bool is_map = stack_.size() == 1 && !stack_.back().array &&
                  (stack_.back().last_key == "apps" || stack_.back().last_key == "releases");
    stack_.push_back(Level{{}, {}, is_map, false});
    return true;
  }
  bool key(string_t& k) override {
    // The parser reports a name only inside an open object, so the stack has a top here.
    auto& top = stack_.back();
    // For a map the test ends at its first half, so the identifiers of a map are not even
    // collected.
    if (!top.map && !top.keys.insert(k).second) {
      duplicate = true;
      return false;
    }
    // `start_object` reads this to learn which member the object it opens belongs to, so it has to
    // hold the latest name.
    top.last_key = k;
    return true;
  }
  bool end_object() override { return pop(); }
  // Arrays take a level too. Without it an object inside an array under "apps" would be counted as
  // sitting directly under the root and would pass for the map itself.
  bool start_array(std::size_t) override {
    stack_.push_back(Level{{}, {}, false, true});
    return true;
  }
  bool end_array() override { return pop(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // One object or array that is still open. `keys` are the names seen so far in it, and stay empty
  // for maps and arrays.
  struct Level {
    std::set<std::string> keys;
    std::string last_key;
    bool map;
    bool array;
  };
  bool value() { return true; }
  bool pop() {
    stack_.pop_back();
    return true;
  }
  std::vector<Level> stack_;
};

// Parses the text once into a value and, when duplicates are refused, a second time just to look
// for them, because the value no longer shows that a name came twice. The second pass runs only on
// text the first one accepted, within its depth limit.
std::expected<json, std::string> read_json(std::string_view bytes, bool allow_duplicates) {
  auto parsed = tovrin_json::parse(bytes, {.allow_duplicate_members = true, .max_depth = 128});
  if (!parsed) return std::unexpected(parsed.error().to_string());
  if (!allow_duplicates) {
    DuplicateCheck check;
    json::sax_parse(bytes.begin(), bytes.end(), &check);
    if (check.duplicate) return std::unexpected(std::string("a member is given twice"));
  }
  return std::move(*parsed);
}

// Tells a missing member from one of the wrong type, so that the message that reaches the log says
// which it was.
std::expected<std::string, std::string> text_of(const json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end()) return std::unexpected(fmt::format("missing \"{}\"", name));
  if (!it->is_string()) return std::unexpected(fmt::format("\"{}\" is not a string", name));
  return it->get<std::string>();
}

// Reads one app's entry. "version", "kind", "path" and "installed_at" are required; "files" and
// "needs_root" may be absent and then keep the defaults of `Record`, but a wrong type in them
// still fails the entry. Members with other names are ignored.
std::expected<Record, std::string> record_from_json(const json& value) {
  if (!value.is_object()) return std::unexpected(std::string("a record is not an object"));
  Record record;
  auto version = text_of(value, "version");
  if (!version) return std::unexpected(version.error());
  record.version = *version;

  auto kind_name = text_of(value, "kind");
  if (!kind_name) return std::unexpected(kind_name.error());
  // A kind that `platform` doesn't know fails this record: `parse` then refuses the manifest, and
  // `salvage` loses this one app.
  auto kind = platform::package_kind_from_name(*kind_name);
  if (!kind) return std::unexpected(fmt::format("unknown package kind \"{}\"", *kind_name));
  record.kind = *kind;

  auto path = text_of(value, "path");
  if (!path) return std::unexpected(path.error());
  record.path = fs::path(*path);

  auto at = value.find("installed_at");
  if (at == value.end()) return std::unexpected(std::string("missing \"installed_at\""));
  // `is_number_integer` is true for unsigned values as well, so the first branch has to exclude
  // them. The second checks the range before the cast: 9223372036854775807 is taken,
  // 9223372036854775808 would turn negative and goes to the error, as does a fraction such as 1.5.
  if (at->is_number_integer() && !at->is_number_unsigned()) {
    record.installed_at = at->get<std::int64_t>();
  } else if (at->is_number_unsigned() &&
             at->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    record.installed_at = static_cast<std::int64_t>(at->get<std::uint64_t>());
  } else {
    return std::unexpected(std::string("\"installed_at\" is not a 64-bit integer"));
  }

  if (auto files = value.find("files"); files != value.end()) {
    if (!files->is_array()) return std::unexpected(std::string("\"files\" is not an array"));
    for (const auto& f : *files) {
      if (!f.is_string()) return std::unexpected(std::string("\"files\" holds something other than a string"));
      record.files.emplace_back(f.get<std::string>());
    }
  }
  if (auto root = value.find("needs_root"); root != value.end()) {
    if (!root->is_boolean()) return std::unexpected(std::string("\"needs_root\" is not a boolean"));
    record.needs_root = root->get<bool>();
  }
  return record;
}

std::expected<InstalledRelease, std::string> release_from_json(const json& value) {
  if (!value.is_object()) return std::unexpected(std::string("a release is not an object"));
  InstalledRelease release;
  // Pairs each field with its member name so that the three required texts share one check; the
  // first that is missing or not a string fails the release.
  for (auto [field, name] : {std::pair{&release.tag, "tag"}, std::pair{&release.version, "version"},
                             std::pair{&release.package, "package"}}) {
    auto text = text_of(value, name);
    if (!text) return std::unexpected(text.error());
    *field = *text;
  }
  return release;
}

// Members come out in the order they are added here, since an ordered object keeps insertion
// order. Fails when the record's path or one of its files is not valid UTF-8.
std::expected<ordered_json, std::string> record_to_json(const Record& record) {
  // A path must come back byte for byte. `dump` would put replacement characters in place of
  // invalid bytes, and the text would then name a different file, so such a path is refused before
  // it gets there.
  const auto path_text = [](const fs::path& p) -> std::expected<std::string, std::string> {
    if (!tovrin_i18n::utf8::valid(p.native())) return std::unexpected(std::string(INVALID_PATH));
    return p.native();
  };
  auto path = path_text(record.path);
  if (!path) return std::unexpected(path.error());
  ordered_json files = ordered_json::array();
  for (const auto& f : record.files) {
    auto text = path_text(f);
    if (!text) return std::unexpected(text.error());
    files.push_back(*text);
  }
  ordered_json out = ordered_json::object();
  out["version"] = record.version;
  out["kind"] = std::string(platform::name(record.kind));
  out["path"] = *path;
  out["installed_at"] = record.installed_at;
  out["files"] = std::move(files);
  out["needs_root"] = record.needs_root;
  return out;
}

// Why a record of `length` bytes is never written: a start reads none longer.
std::string too_long(std::size_t length) {
  return fmt::format("would take {} bytes, more than the {} a start reads", length, MAX_BYTES);
}

// An indent of -1 puts everything on one line, as `record_to_compact` asks; 2 gives the indented
// file.
std::string dump(const ordered_json& value, int indent) {
  // Texts that are not UTF-8 (a version or tag from a damaged source) are written with
  // replacement characters rather than refused.
  return value.dump(indent, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace

// Every field counts, and `files` compares in order: the same files listed in another order make
// two records differ.
bool Record::eq(const Record& other) const {
  return version == other.version && kind == other.kind && path == other.path &&
         installed_at == other.installed_at && files == other.files && needs_root == other.needs_root;
}

// All or nothing: one bad entry fails the manifest, with the entry's id in the message. "apps" is
// required even when it is empty.
std::expected<Manifest, Error> parse(std::string_view bytes) {
  const auto unreadable = [](std::string text) {
    return std::unexpected(Error(ErrorKind::Unreadable, std::move(text)));
  };
  auto document = read_json(bytes, false);
  if (!document) return unreadable(std::move(document.error()));
  if (!document->is_object()) return unreadable(std::string("the manifest is not an object"));
  Manifest manifest;
  auto apps = document->find("apps");
  if (apps == document->end()) return unreadable(std::string("missing \"apps\""));
  if (!apps->is_object()) return unreadable(std::string("\"apps\" is not an object"));
  for (const auto& [id, value] : apps->items()) {
    auto record = record_from_json(value);
    if (!record) return unreadable(fmt::format("app \"{}\": {}", id, record.error()));
    manifest.apps.insert_or_assign(id, std::move(*record));
  }
  // No "releases" member is a valid manifest, because `to_indented` leaves it out when there are
  // none.
  if (auto releases = document->find("releases"); releases != document->end()) {
    if (!releases->is_object()) return unreadable(std::string("\"releases\" is not an object"));
    for (const auto& [id, value] : releases->items()) {
      auto release = release_from_json(value);
      if (!release) return unreadable(fmt::format("release \"{}\": {}", id, release.error()));
      manifest.releases.insert_or_assign(id, std::move(*release));
    }
  }
  return manifest;
}

// Never fails; text that isn't a JSON object gives an empty manifest. Each entry stands alone: of
// three apps where one has an unknown kind, the other two are kept. Names given twice are accepted
// here, so a manifest that `parse` refused just for that can still give up all its entries.
Manifest salvage(std::string_view bytes) {
  Manifest manifest;
  auto document = read_json(bytes, true);
  if (!document || !document->is_object()) return manifest;
  if (auto apps = document->find("apps"); apps != document->end() && apps->is_object()) {
    for (const auto& [id, value] : apps->items()) {
      if (auto record = record_from_json(value)) manifest.apps.insert_or_assign(id, std::move(*record));
    }
  }
  if (auto releases = document->find("releases"); releases != document->end() && releases->is_object()) {
    for (const auto& [id, value] : releases->items()) {
      if (auto release = release_from_json(value)) manifest.releases.insert_or_assign(id, std::move(*release));
    }
  }
  return manifest;
}

// One path that can't be written fails the whole text, so a caller never saves a manifest with an
// app silently left out.
std::expected<std::string, Error> to_indented(const Manifest& manifest) {
  ordered_json out = ordered_json::object();
  // Appended as the maps hold them, sorted and each name once: an ordered object's own insert looks
  // through every member, which costs a record of many apps minutes.
  ordered_json apps = ordered_json::object();
  auto& app_members = apps.get_ref<ordered_json::object_t&>();
  app_members.reserve(manifest.apps.size());
  for (const auto& [id, record] : manifest.apps) {
    auto value = record_to_json(record);
    if (!value) return std::unexpected(Error(ErrorKind::UnusualPath, std::move(value.error())));
    app_members.emplace_back(id, std::move(*value));
  }
  // `app_members` refers into `apps`, so every entry must be in place before this move.
  out["apps"] = std::move(apps);
  if (!manifest.releases.empty()) {
    ordered_json releases = ordered_json::object();
    auto& release_members = releases.get_ref<ordered_json::object_t&>();
    release_members.reserve(manifest.releases.size());
    for (const auto& [id, release] : manifest.releases) {
      release_members.emplace_back(
          id, ordered_json{{"tag", release.tag}, {"version", release.version}, {"package", release.package}});
    }
    out["releases"] = std::move(releases);
  }
  return dump(out, 2);
}

// An absent record is written as the JSON text null, which `record_from_compact` reads back as an
// empty optional. "No record" therefore stays distinct from text that can't be read, which is an
// error.
std::expected<std::string, Error> record_to_compact(const std::optional<Record>& record) {
  if (!record) return std::string("null");
  auto value = record_to_json(*record);
  if (!value) return std::unexpected(Error(ErrorKind::UnusualPath, std::move(value.error())));
  return dump(*value, -1);
}

std::expected<std::optional<Record>, Error> record_from_compact(std::string_view bytes) {
  auto document = read_json(bytes, false);
  if (!document) return std::unexpected(Error(ErrorKind::Unreadable, std::move(document.error())));
  if (document->is_null()) return std::optional<Record>{};
  auto record = record_from_json(*document);
  if (!record) return std::unexpected(Error(ErrorKind::Unreadable, std::move(record.error())));
  return std::optional<Record>{std::move(*record)};
}

Manifest Manifest::load(const fs::path& file) {
  tovrin_atomic::RealFs real;
  return load(file, real);
}

// Always returns a manifest, never an error. A file that can't be read, a missing one included,
// gives an empty manifest; a sound one is returned as parsed; a damaged one gives the entries that
// still read, after the file has been dealt with on disk.
Manifest Manifest::load(const fs::path& file, tovrin_atomic::AtomicFs& atomic_fs) {
  // A save killed between its write and its rename leaves a copy of the record beside it.
  tovrin_atomic::core::remove_left_temps(atomic_fs, file);
  // Only a regular file, told by the open file itself: a FIFO put there would hold the read. The
  // nightly channel's journal writes it up to MAX_BYTES; past that it is damaged.
  auto bytes = tovrin_atomic::read_regular(file, MAX_BYTES, tovrin_atomic::Links::Follow);
  // A file over the limit is the one read failure that goes on. It exists and may hold records, so
  // it is kept aside as damaged instead of being taken for a fresh start that the next save would
  // overwrite.
  if (!bytes && bytes.error().kind != tovrin_atomic::ErrorKind::FileTooLarge) return {};
  std::expected<Manifest, Error> manifest =
      bytes ? parse(*bytes)
            : std::unexpected(Error(ErrorKind::Unreadable, fmt::format("larger than {} bytes", MAX_BYTES)));
  if (manifest) return std::move(*manifest);

  // A save would replace the damaged file with only what is recorded from now on: it is kept aside
  // whole (never copied, whatever its length) under a name no earlier damaged file holds, and every
  // entry that still reads takes its place, so that those entries outlive this run. The file holds
  // the damaged text until the entries are renamed over it, so a run stopped at any step loses none.
  Manifest salvaged = bytes ? salvage(*bytes) : Manifest{};
  const std::string why = manifest.error().message();
  // The way out when the damaged file still holds its name. The salvaged entries serve this run,
  // and `damaged_in_place_` makes `save` refuse, so the damaged text is not lost to a later write.
  const auto left_in_place = [&](std::string_view reason) {
    LOG.warn(
        "{} is damaged ({}) and couldn't be kept aside ({}); it stays as it is, and nothing read from it is "
        "saved over it",
        file.string(), why, reason);
    salvaged.damaged_in_place_ = file;
    return salvaged;
  };
  // Three outcomes: no value when nothing was salvaged, an error when the entries can't be written
  // as JSON, and otherwise the text that is to replace the damaged file.
  auto text = salvaged.apps.empty() && salvaged.releases.empty() ? std::nullopt : std::optional(to_indented(salvaged));
  // Written out, what reads of it may be longer than the damaged text: the next start would refuse it.
  if (text && *text && (*text)->size() > MAX_BYTES) {
    salvaged.too_large_to_save_ = true;
    return left_in_place("what reads of it " + too_long((*text)->size()));
  }
  if (text && *text) {
    // Linked aside, so that the file's name holds it until the entries replace it; where the file system
    // has no links, renamed aside just before they do.
    std::optional<tovrin_atomic::IoResult<fs::path>> aside;
    // Handed to `write_atomic` as a step of the save, and notes its outcome in `aside`. Afterwards
    // an empty `aside` means the step was never reached, an error means the file wasn't kept, and
    // a path means it was.
    const auto keep = [&](bool link) {
      return [&, link]() -> std::expected<void, std::string> {
        aside = link ? tovrin_atomic::link_aside(atomic_fs, file, DAMAGED_SUFFIX)
                     : tovrin_atomic::move_aside(file, DAMAGED_SUFFIX);
        if (!*aside) return std::unexpected(aside->error().message);
        return {};
      };
    };
    auto saved = paths::write_atomic(file, **text, atomic_fs, keep(true));
    // Tried again by renaming only when the linking step ran and failed. A write that failed
    // before that step, or after the link was made, would gain nothing from the other way of
    // keeping the file.
    if (!saved && aside && !*aside) saved = paths::write_atomic(file, **text, atomic_fs, keep(false));
    // `aside` is judged before `saved`: as long as the damaged file wasn't kept, the manifest must
    // be marked, whatever became of the write.
    if (!aside) return left_in_place(saved.error().message());
    if (!*aside) return left_in_place(aside->error().message);
    if (saved)
      LOG.warn("{} is damaged ({}); kept it aside as {} and saved the {} apps read of it in its place", file.string(),
               why, (*aside)->string(), salvaged.apps.size());
    else
      LOG.warn("{} is damaged ({}); kept it aside as {}, but couldn't save the {} apps read of it: {}", file.string(),
               why, (*aside)->string(), salvaged.apps.size(), saved.error().message());
    // Not marked even when the write failed, because the damaged text now has a name of its own
    // and a later save can't destroy it.
    return salvaged;
  }
  // Nothing read of it to take its place.
  auto aside = tovrin_atomic::move_aside(file, DAMAGED_SUFFIX);
  // Reached with nothing salvaged, or with entries that can't be written out; the latter then live
  // in this manifest only, and the last warning says so.
  if (!aside) return left_in_place(aside.error().message);
  LOG.warn("{} is damaged ({}); moved it aside as {} and read {} of its apps", file.string(), why, aside->string(),
           salvaged.apps.size());
  if (text) LOG.warn("couldn't save what was read of {}: {}", file.string(), text->error().message());
  return salvaged;
}

// The text is built and measured before the file is touched, so a refused save leaves the file on
// disk as it was.
std::expected<void, Error> Manifest::save(const fs::path& file) const {
  // The mark belongs to this manifest and not to `file`: a marked one is refused under every path,
  // and the message names the damaged file.
  if (!damaged_in_place_.empty()) {
    return std::unexpected(Error(ErrorKind::DamagedInPlace,
                                 fmt::format("{} is damaged and couldn't be kept aside, so nothing is saved over it",
                                             damaged_in_place_.string())));
  }
  auto text = to_indented(*this);
  if (!text) return std::unexpected(std::move(text.error()));
  if (text->size() > MAX_BYTES)
    return std::unexpected(
        Error(ErrorKind::TooLarge, fmt::format("{} is not saved: it {}", file.string(), too_long(text->size()))));
  if (auto written = paths::write_atomic(file, std::string_view(*text)); !written)
    return std::unexpected(Error(ErrorKind::Save, std::move(written.error().text)));
  return {};
}

}  // namespace palevo_launcher_native::manifest
