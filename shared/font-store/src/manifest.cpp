/*
 * Loads, checks and saves manifest.json, the list of installed font families. parse_manifest is
 * strict about structure, and usable_manifest then drops single families whose names can't be used
 * as path parts. Plain readers go through the cached manifest, while code that changes the list
 * takes the lock, reads the file afresh and writes the whole list back. Each write also clears the
 * cache.
 */
#include "source.hpp"
#include "tovrin_font_store/store.hpp"

#include "store_files.hpp"

#include <tovrin_json/json.hpp>

#include <sys/stat.h>

#include <cstdio>
#include <limits>

namespace tovrin_font_store::store {
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr const char* MANIFEST_FILE = "manifest.json";

const Json* member(const Json& o, const char* key) {
  auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}

bool get_string(const Json& o, const char* key, std::string& out) {
  const Json* v = member(o, key);
  if (!v || !v->is_string()) return false;
  out = v->get<std::string>();
  return true;
}

// Accepts the null pointer that member gives for a missing key. out is set even when the number
// exceeds max, so it may be used only after a true result.
bool get_unsigned(const Json* v, std::uint64_t max, std::uint64_t& out) {
  if (!v || !v->is_number_unsigned()) return false;
  out = v->get<std::uint64_t>();
  return out <= max;
}

// Missing and null are both absent.
bool get_optional_string(const Json& o, const char* key, std::optional<std::string>& out) {
  const Json* v = member(o, key);
  if (!v || v->is_null()) return true;
  if (!v->is_string()) return false;
  out = v->get<std::string>();
  return true;
}

bool read_file_entry(const Json& o, InstalledFile& f) {
  if (!o.is_object()) return false;
  if (!get_string(o, "name", f.name) || !get_string(o, "path", f.path) || !get_string(o, "sha256", f.sha256) ||
      !get_string(o, "commit", f.commit) ||
      !get_unsigned(member(o, "size"), std::numeric_limits<std::uint64_t>::max(), f.size))
    return false;
  // The list may be missing, which leaves it empty, but if the key is present it has to be an
  // array; null is refused.
  if (const Json* ps = member(o, "postscript")) {
    if (!ps->is_array()) return false;
    for (const auto& p : *ps) {
      if (!p.is_string()) return false;
      f.postscript.push_back(p.get<std::string>());
    }
  }
  return true;
}

bool read_family_entry(const Json& o, InstalledFamily& f) {
  if (!o.is_object()) return false;
  if (!get_string(o, "family", f.family) || !get_string(o, "dir", f.dir) || !get_string(o, "license", f.license))
    return false;
  // An entry without a source counts as coming from the default one. A source that is present has
  // to be a string, so null is refused here, unlike for license_file below.
  if (const Json* s = member(o, "source")) {
    if (!s->is_string()) return false;
    f.source = s->get<std::string>();
  } else {
    f.source = source::DEFAULT_ID;
  }
  if (!get_optional_string(o, "license_file", f.license_file)) return false;
  // Three outcomes are kept apart: true, false, and no choice made, which is what a missing key or
  // null means.
  if (const Json* a = member(o, "available_to_all"); a && !a->is_null()) {
    if (!a->is_boolean()) return false;
    f.available_to_all = a->get<bool>();
  }
  const Json* files = member(o, "files");
  if (!files || !files->is_array()) return false;
  for (const auto& e : *files) {
    InstalledFile file;
    if (!read_file_entry(e, file)) return false;
    f.files.push_back(std::move(file));
  }
  return true;
}

// The folder, license file and font file names must all pass, because they serve as path parts.
// This is separate from parsing so that one bad name costs only its own family, not the whole
// manifest.
bool usable(const InstalledFamily& f) {
  if (!source::safe_dir(f.dir)) return false;
  if (f.license_file && !safe_file_name(*f.license_file)) return false;
  for (const auto& file : f.files)
    if (!safe_file_name(file.name)) return false;
  return true;
}

}  // namespace

bool InstalledFamily::is(std::string_view source_id, std::string_view name) const {
  return source == source_id && index::same_lowercase(family, name);
}

// One malformed family makes the whole text invalid. Any version that fits 32 bits is accepted and
// passed on in the result.
std::optional<Manifest> parse_manifest(std::string_view text) {
  auto tree = tovrin_json::parse(text);
  if (!tree || !tree->is_object()) return std::nullopt;
  Manifest m;
  std::uint64_t version = 0;
  if (!get_unsigned(member(*tree, "version"), std::numeric_limits<std::uint32_t>::max(), version)) return std::nullopt;
  m.version = std::uint32_t(version);
  const Json* families = member(*tree, "families");
  if (!families || !families->is_array()) return std::nullopt;
  for (const auto& e : *families) {
    InstalledFamily f;
    if (!read_family_entry(e, f)) return std::nullopt;
    m.families.push_back(std::move(f));
  }
  return m;
}

// Keys keep the order in which they are set. An unset license_file is written as null and an unset
// available_to_all is left out; the reader treats both as absent.
std::expected<std::string, std::string> manifest_json(const Manifest& manifest) {
  using OJson = nlohmann::ordered_json;
  OJson families = OJson::array();
  for (const auto& f : manifest.families) {
    OJson files = OJson::array();
    for (const auto& file : f.files) {
      OJson e = OJson::object();
      e["name"] = file.name;
      e["path"] = file.path;
      e["size"] = file.size;
      e["sha256"] = file.sha256;
      e["commit"] = file.commit;
      e["postscript"] = OJson::array();
      for (const auto& p : file.postscript) e["postscript"].push_back(p);
      files.push_back(std::move(e));
    }
    OJson e = OJson::object();
    e["family"] = f.family;
    e["source"] = f.source;
    e["dir"] = f.dir;
    e["license"] = f.license;
    e["license_file"] = f.license_file ? OJson(*f.license_file) : OJson(nullptr);
    e["files"] = std::move(files);
    if (f.available_to_all) e["available_to_all"] = *f.available_to_all;
    families.push_back(std::move(e));
  }
  OJson o = OJson::object();
  o["version"] = manifest.version;
  o["families"] = std::move(families);
  try {
    // The strict handler throws on text that isn't UTF-8, and the exception becomes the error
    // result, so no altered name is ever saved.
    return o.dump(2, ' ', false, OJson::error_handler_t::strict);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

// Never reports an error: a file that is missing, can't be read or doesn't parse gives an empty
// manifest. With set_aside, one that doesn't parse is first renamed to manifest.json.bad,
// replacing an earlier one, so the next write doesn't destroy its contents.
Manifest FontStore::load_manifest(bool set_aside) const {
  const fs::path path = root / MANIFEST_FILE;
  auto bytes = read_small_file(path, MAX_MANIFEST_BYTES);
  if (!bytes) return {};
  auto parsed = usable_manifest(*bytes);
  if (!parsed) {
    // Only a holder of the lock may move it: a reader could otherwise move a writer's fresh file.
    if (set_aside) std::rename(path.c_str(), (root / "manifest.json.bad").c_str());
    return {};
  }
  return std::move(*parsed);
}

std::optional<Manifest> usable_manifest(std::string_view text) {
  auto parsed = parse_manifest(text);
  if (!parsed) return std::nullopt;
  std::erase_if(parsed->families, [](const InstalledFamily& f) { return !usable(f); });
  return parsed;
}

Manifest FontStore::read_manifest() const { return *cached_manifest(); }

// Reads the disk rather than the cache, so a change made under the lock starts from the latest
// saved list. The Lock parameter is unused and only proves that the caller holds it.
Manifest FontStore::read_manifest(const Lock&) const { return load_manifest(true); }

// families is the complete new list, not a change to merge in: whatever it lacks is gone from the
// file afterwards.
Result<> FontStore::write_manifest(const std::vector<InstalledFamily>& families) const {
  auto text = manifest_json(Manifest{1, families});
  if (!text)
    return std::unexpected(Error::io("saving manifest.json",
                                     tovrin_atomic::IoError::with_kind(tovrin_atomic::ErrorKind::Other, text.error())));
  // Cleared on both sides of the write, because a read in between could cache the old contents
  // again.
  forget_cached_manifest();
  auto written = write_file(MANIFEST_FILE, *text);
  // A failed write may still have replaced the file.
  forget_cached_manifest();
  return written;
}

std::optional<InstalledFamily> FontStore::installed_family(std::string_view source_id, std::string_view family) const {
  // Held for the whole loop so the families stay alive while they are searched; the match is
  // returned as a copy.
  const auto manifest = cached_manifest();
  for (const auto& f : manifest->families)
    if (f.is(source_id, family)) return f;
  return std::nullopt;
}

Result<> FontStore::set_available_to_all_choice(std::string_view source_id, std::string_view family,
                                                std::optional<bool> choice) const {
  if (for_app) return std::unexpected(Error::user_only());
  auto held = lock();
  if (!held) return std::unexpected(std::move(held.error()));
  // Read only after the lock is held; a list read earlier could miss another holder's change and
  // wipe it out on writing.
  Manifest m = read_manifest(*held);
  for (auto& f : m.families)
    if (f.is(source_id, family)) {
      // An empty choice removes the setting, and the key then disappears from the saved file.
      f.available_to_all = choice;
      return write_manifest(m.families);
    }
  return std::unexpected(Error::not_installed(std::string(family)));
}

}  // namespace tovrin_font_store::store
