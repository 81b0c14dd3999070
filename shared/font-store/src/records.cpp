/*
 * Decodes the JSON records of a font index into the index types and answers a few questions about
 * the decoded values. source::decode_family is the entry point and uses the decoders above it for
 * files, axes, instances and licence files. A decoder walks the object's members once, skips keys
 * it doesn't know, stops at its first error and only then checks that the required keys were seen.
 * source::family_shape lists the same keys, so a key added to a decoder needs adding there too.
 */
#include "decode.hpp"
#include "tovrin_font_store/index.hpp"
#include "source.hpp"

#include <tovrin_json/json.hpp>

#include <limits>

namespace tovrin_font_store {

using decode::Json;
using decode::Result;

namespace {

constexpr std::uint64_t U64_MAX = std::numeric_limits<std::uint64_t>::max();

// Moves a decoded value into its field, or hands the message on.
template <class T, class U>
bool take(Result<T>&& r, U& field, std::string& error) {
  // On failure the field keeps the value it had.
  if (!r) {
    error = std::move(r.error());
    return false;
  }
  field = std::move(*r);
  return true;
}

Result<index::Axis> decode_axis(Json& v) {
  if (!v.is_object()) return std::unexpected(decode::invalid_type(v, "struct Axis"));
  index::Axis a;
  bool tag = false, min = false, max = false;
  std::string e;
  for (auto it = v.begin(); it != v.end(); ++it) {
    const auto& k = it.key();
    // The chain picks a branch by key, and the result of take goes both into the flag and,
    // negated, into the condition. A "min" that doesn't decode makes the condition true and
    // returns the message; an unknown key reaches the final false and is skipped.
    if (k == "tag" ? !(tag = take(decode::string(*it), a.tag, e))
        : k == "min" ? !(min = take(decode::f32(*it), a.min, e))
        : k == "max" ? !(max = take(decode::f32(*it), a.max, e))
                     : false)
      return std::unexpected(e);
  }
  // Reported in this order, so an axis that lacks both tag and max names only tag.
  if (!tag) return std::unexpected(decode::missing("tag"));
  if (!min) return std::unexpected(decode::missing("min"));
  if (!max) return std::unexpected(decode::missing("max"));
  return a;
}

// Only name is required; without coordinates the map stays empty.
Result<index::Instance> decode_instance(Json& v) {
  if (!v.is_object()) return std::unexpected(decode::invalid_type(v, "struct Instance"));
  index::Instance in;
  bool name = false;
  std::string e;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it.key() == "name") {
      if (!(name = take(decode::string(*it), in.name, e))) return std::unexpected(e);
    } else if (it.key() == "coordinates") {
      if (!it->is_object()) return std::unexpected(decode::invalid_type(*it, "a map"));
      for (auto c = it->begin(); c != it->end(); ++c) {
        auto f = decode::f32(*c);
        if (!f) return std::unexpected(f.error());
        // Any key is taken as a coordinate; it isn't compared with the axes of the file.
        in.coordinates[c.key()] = *f;
      }
    }
  }
  if (!name) return std::unexpected(decode::missing("name"));
  return in;
}

// The path, size and sha256 are required, while repo and ref may be left out.
Result<index::LicenseFile> decode_license(Json& v) {
  if (!v.is_object()) return std::unexpected(decode::invalid_type(v, "struct LicenseFile"));
  index::LicenseFile l;
  bool path = false, size = false, sha = false;
  std::string e;
  for (auto it = v.begin(); it != v.end(); ++it) {
    const auto& k = it.key();
    if (k == "path" ? !(path = take(decode::string(*it), l.path, e))
        : k == "size" ? !(size = take(decode::unsigned_int(*it, "u64", U64_MAX), l.size, e))
        : k == "sha256" ? !(sha = take(decode::string(*it), l.sha256, e))
        : k == "repo" ? !take(decode::optional_string(*it), l.repo, e)
        : k == "ref" ? !take(decode::optional_string(*it), l.ref, e)
                     : false)
      return std::unexpected(e);
  }
  if (!path) return std::unexpected(decode::missing("path"));
  if (!size) return std::unexpected(decode::missing("size"));
  if (!sha) return std::unexpected(decode::missing("sha256"));
  return l;
}

// Null gives an empty optional, the same as leaving the key out. Anything else has to be a
// complete record: an empty object fails for its missing path.
Result<std::optional<index::LicenseFile>> optional_license(Json& v) {
  if (v.is_null()) return std::optional<index::LicenseFile>();
  auto l = decode_license(v);
  if (!l) return std::unexpected(l.error());
  return std::optional<index::LicenseFile>(std::move(*l));
}

// Null means no position, which is kept apart from position 0.
Result<std::optional<std::uint64_t>> optional_position(const Json& v) {
  if (v.is_null()) return std::optional<std::uint64_t>();
  auto n = decode::unsigned_int(v, "usize", U64_MAX);
  if (!n) return std::unexpected(n.error());
  return std::optional<std::uint64_t>(*n);
}

Result<index::FontFile> decode_file(Json& v) {
  if (!v.is_object()) return std::unexpected(decode::invalid_type(v, "struct FontFile"));
  index::FontFile f;
  bool path = false, size = false, sha = false, weight = false;
  std::string e;
  for (auto it = v.begin(); it != v.end(); ++it) {
    const auto& k = it.key();
    bool ok = true;
    // The double assignment serves two ends: ok stops the loop on a bad value, and path remembers
    // that the key was seen for the check after the loop.
    if (k == "path") ok = path = take(decode::string(*it), f.path, e);
    else if (k == "size") ok = size = take(decode::unsigned_int(*it, "u64", U64_MAX), f.size, e);
    else if (k == "sha256") ok = sha = take(decode::string(*it), f.sha256, e);
    else if (k == "style") ok = take(decode::string(*it), f.style, e);
    else if (k == "weight") {
      std::uint64_t w = 0;
      // Decoded into 64 bits with 65535 as the bound, so the cast below loses nothing; without the
      // bound, 70000 would turn into 4464.
      ok = weight = take(decode::unsigned_int(*it, "u16", 65535), w, e);
      f.weight = static_cast<std::uint16_t>(w);
    } else if (k == "width") ok = take(decode::f32(*it), f.width, e);
    else if (k == "axes") ok = take(decode::list<index::Axis>(*it, decode_axis), f.axes, e);
    else if (k == "postscript") ok = take(decode::strings(*it), f.postscript, e);
    else if (k == "instances") ok = take(decode::list<index::Instance>(*it, decode_instance), f.instances, e);
    else if (k == "list_instance") ok = take(optional_position(*it), f.list_instance, e);
    else if (k == "sample_script") ok = take(decode::optional_string(*it), f.sample_script, e);
    else if (k == "sample_text") ok = take(decode::optional_string(*it), f.sample_text, e);
    else if (k == "repo") ok = take(decode::optional_string(*it), f.repo, e);
    else if (k == "ref") ok = take(decode::optional_string(*it), f.ref, e);
    if (!ok) return std::unexpected(e);
  }
  // The remaining fields are optional and keep the defaults of index::FontFile when their keys are
  // absent.
  if (!path) return std::unexpected(decode::missing("path"));
  if (!size) return std::unexpected(decode::missing("size"));
  if (!sha) return std::unexpected(decode::missing("sha256"));
  if (!weight) return std::unexpected(decode::missing("weight"));
  return f;
}

}  // namespace

// Follows the pattern of decode_file, with family and files as the required keys. One bad file
// record fails the family as a whole, as no partly filled value is returned.
std::expected<index::Family, std::string> source::decode_family(Json& v) {
  if (!v.is_object()) return std::unexpected(decode::invalid_type(v, "struct Family"));
  index::Family f;
  bool family = false, files = false;
  std::string e;
  for (auto it = v.begin(); it != v.end(); ++it) {
    const auto& k = it.key();
    bool ok = true;
    if (k == "family") ok = family = take(decode::string(*it), f.family, e);
    else if (k == "source") ok = take(decode::string(*it), f.source, e);
    else if (k == "designer") ok = take(decode::string(*it), f.designer, e);
    else if (k == "categories") ok = take(decode::strings(*it), f.categories, e);
    else if (k == "subsets") ok = take(decode::strings(*it), f.subsets, e);
    else if (k == "languages")
      ok = take(decode::list<std::uint64_t>(*it, [](Json& n) { return decode::unsigned_int(n, "usize", U64_MAX); }),
                f.languages, e);
    else if (k == "scripts") ok = take(decode::strings(*it), f.scripts, e);
    else if (k == "license") ok = take(decode::string(*it), f.license, e);
    else if (k == "license_path") ok = take(decode::optional_string(*it), f.license_path, e);
    else if (k == "license_file") ok = take(optional_license(*it), f.license_file, e);
    else if (k == "tags") ok = take(decode::strings(*it), f.tags, e);
    else if (k == "sample_script") ok = take(decode::optional_string(*it), f.sample_script, e);
    else if (k == "copyright") ok = take(decode::optional_string(*it), f.copyright, e);
    else if (k == "reserved_names") ok = take(decode::strings(*it), f.reserved_names, e);
    else if (k == "notice_file") ok = take(optional_license(*it), f.notice_file, e);
    else if (k == "upstream") ok = take(decode::optional_string(*it), f.upstream, e);
    else if (k == "repo") ok = take(decode::optional_string(*it), f.repo, e);
    else if (k == "ref") ok = take(decode::optional_string(*it), f.ref, e);
    else if (k == "files") ok = files = take(decode::list<index::FontFile>(*it, decode_file), f.files, e);
    if (!ok) return std::unexpected(e);
  }
  // A family without the files key is an error, not a family with no files.
  if (!family) return std::unexpected(decode::missing("family"));
  if (!files) return std::unexpected(decode::missing("files"));
  return f;
}

const tovrin_json::Shape& source::family_shape() {
  using tovrin_json::Shape;
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // valid; the language makes this initialisation safe across threads.
  static const Shape shape = [] {
    const Shape license = Shape::members({"path", "size", "sha256", "repo", "ref"});
    // Keys with plain values come first, then those whose values are records with keys of their
    // own. The keys inside coordinates aren't listed, as decode_instance accepts any.
    const Shape file = Shape::members({"path", "size", "sha256", "style", "weight", "width", "postscript",
                                       "list_instance", "sample_script", "sample_text", "repo", "ref"},
                                      {{"axes", Shape::members({"tag", "min", "max"})},
                                       {"instances", Shape::members({"name", "coordinates"})}});
    return Shape::members({"family", "source", "designer", "categories", "subsets", "languages", "scripts", "license",
                           "license_path", "tags", "sample_script", "copyright", "reserved_names", "upstream", "repo",
                           "ref"},
                          {{"license_file", license}, {"notice_file", license}, {"files", file}});
  }();
  return shape;
}

bool index::FontFile::is_italic() const {
  // Rules out longer words such as "italics" and keeps the index below within both strings.
  if (style.size() != 6) return false;
  for (std::size_t i = 0; i < 6; ++i) {
    char c = style[i];
    // Folds ASCII letters only, without the locale, so "Italic" and "ITALIC" match too.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != "italic"[i]) return false;
  }
  return true;
}

// Tells whether the file can be shown at weight w in the wanted slope, by its own style and weight
// or through its axes. The slope is settled first: a file that fails there is refused whatever its
// weight.
bool index::FontFile::has_weight(std::uint16_t w, bool italic) const {
  if (is_italic() != italic) {
    const Axis* ital = nullptr;
    for (const auto& a : axes)
      if (a.tag == "ital") {
        ital = &a;
        break;
      }
    // The axis has to reach both ends, which serves an upright file asked for italic as well as
    // the reverse: 0 to 1 passes, 0 to 0.5 doesn't.
    if (!ital || !(ital->min <= 0 && ital->max >= 1)) return false;
  }
  // The declared weight counts even if a wght axis would leave it out.
  if (w == weight) return true;
  for (const auto& a : axes)
    if (a.tag == "wght") {
      const float fw = static_cast<float>(w);
      // Both ends are included, and the first wght axis decides: 100 to 900 accepts 900 and
      // refuses 950. A float holds any 16-bit weight exactly, so the comparison isn't rounded.
      return a.min <= fw && fw <= a.max;
    }
  // Without a wght axis only the file's own weight matches.
  return false;
}

// The view points into this Family's own string, so it must not outlive the Family or a change to
// that field.
std::optional<std::string_view> index::Family::license_file_name() const {
  // The nested record wins over license_path when both are present.
  const std::string* path = license_file ? &license_file->path : license_path ? &*license_path : nullptr;
  if (!path) return std::nullopt;
  std::string_view p = *path;
  // "fonts/abc/LICENSE.txt" gives "LICENSE.txt"; a path without a slash is returned whole, and one
  // that ends in a slash gives an empty name.
  if (auto slash = p.rfind('/'); slash != std::string_view::npos) p.remove_prefix(slash + 1);
  return p;
}

}  // namespace tovrin_font_store
