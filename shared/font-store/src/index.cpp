/*
 * Builds and queries the font index. Bytes are unpacked by gunzip where needed and parsed into an
 * Index; merge takes several of these apart into one part per source, and assemble joins the parts
 * again with duplicates removed, positions renumbered and lookup tables built. The by_name and
 * by_postscript tables hold positions in families, so that vector must keep its order once
 * assembled. The queries then find families by name, fill in download addresses, choose sample
 * texts and list the files still to install.
 */
#include "tovrin_font_store/index.hpp"

#include "source.hpp"
#include "sources.hpp"
#include "tovrin_font_store/verify.hpp"

#include <fmt/format.h>
#include <tovrin_i18n/case.hpp>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <numeric>

namespace tovrin_font_store::index {

std::string IndexError::message() const {
  switch (kind) {
    case Kind::TooLarge: return fmt::format("the index is larger than {} bytes", limit);
    case Kind::Read: return fmt::format("the index can't be read: {}", text);
    case Kind::Version: return fmt::format("the index has version {}; this build reads version {}.x", text, 1);
    case Kind::InvalidEntry: return fmt::format("the index has an invalid entry: {}", text);
    case Kind::Gzip: return fmt::format("the gzipped index can't be read: {}", text);
    case Kind::Digest: return "the index doesn't have the sha256 this build expects";
  }
  return {};
}

std::string Unavailable::message() const {
  switch (kind) {
    case Kind::UnknownFamily: return fmt::format("{} is not in the font index", name);
    case Kind::MissingStyle: return fmt::format("the font index has {} but not its {} style", name, style);
    case Kind::UnknownPostScript: return fmt::format("no font in the index has the PostScript name {}", name);
    case Kind::AmbiguousPostScript:
      return fmt::format("the PostScript name {} belongs to several families: {}", name, fmt::join(families, ", "));
  }
  return {};
}

std::string lowercase(std::string_view text) {
  return tovrin_i18n::utf8::lower(text);
}

// Gives the answer of comparing two lowercase calls, but builds no strings while both names are
// ASCII: "Arial" and "ARIAL" match byte by byte, and "Arial" and "Arial Black" part at the final
// size check.
bool same_lowercase(std::string_view a, std::string_view b) {
  // ASCII letters lower-case alone, whatever surrounds them, so a difference there decides; past
  // the first non-ASCII character only the full lower case can tell.
  const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  std::size_t i = 0;
  for (; i < a.size() && i < b.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 0x80 || y >= 0x80) return lowercase(a) == lowercase(b);
    if (lower(x) != lower(y)) return false;
  }
  // No character lower-cases to nothing.
  return a.size() == b.size();
}

// Unpacks one gzip stream into a buffer that grows as needed. Data that is corrupt or cut short
// gives a gzip error, and output over MAX_INDEX_BYTES gives too_large.
std::expected<std::string, IndexError> gunzip(std::string_view gz) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer rather than a zlib
  // one.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::unexpected(IndexError::gzip("cannot start the decoder"));
  // One byte over the limit is enough to prove the output too large without unpacking the rest.
  constexpr std::size_t CAP = MAX_INDEX_BYTES + 1;
  std::string out;
  // The first guess is four times the input, but at least 65,536 bytes and at most CAP: 10,000
  // bytes of input start with 65,536, and 100,000 with 400,000 if CAP allows it.
  out.resize(std::min<std::size_t>(CAP, std::max<std::size_t>(gz.size() * 4, 1 << 16)));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  z.avail_in = static_cast<uInt>(gz.size());
  std::size_t produced = 0;
  int rc = Z_OK;
  while (true) {
    if (produced == out.size()) {
      if (out.size() == CAP) break;
      out.resize(std::min(CAP, out.size() * 2));
    }
    // Set anew on each round, because resize may have moved the buffer.
    z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    z.avail_out = static_cast<uInt>(out.size() - produced);
    rc = inflate(&z, Z_NO_FLUSH);
    produced = out.size() - z.avail_out;
    if (rc == Z_STREAM_END) break;
    // No progress and no input left means that the stream was cut short. zlib does not count this
    // as an error of its own, so rc and the message are set here.
    if (rc == Z_BUF_ERROR && z.avail_in == 0) {
      rc = Z_DATA_ERROR;
      z.msg = const_cast<char*>("unexpected end of file");
      break;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;
  }
  // Copied before inflateEnd, while the stream's state still exists.
  std::string message = z.msg ? z.msg : "corrupt deflate stream";
  inflateEnd(&z);
  // Tested before rc, since the loop leaves a full buffer with rc still at Z_OK, which would
  // otherwise be reported as corrupt data.
  if (produced > MAX_INDEX_BYTES) return std::unexpected(IndexError::too_large(MAX_INDEX_BYTES));
  if (rc != Z_STREAM_END) return std::unexpected(IndexError::gzip(std::move(message)));
  out.resize(produced);
  return out;
}

// Earlier parts win: a later source with a key already taken is dropped whole and noted as a
// problem, and a language, script or sample keeps the first entry seen for its ID. Families come
// out sorted by lower-case name, then by the order of their sources.
Index Index::assemble(std::vector<SourcePart> parts, std::vector<SourceProblem> problems) {
  Index out;
  out.problems = std::move(problems);
  std::map<std::string, Language> languages;
  std::map<std::string, Script> scripts;
  std::vector<std::pair<Family, std::vector<std::string>>> families;

  for (auto& part : parts) {
    const bool repeated = std::any_of(out.sources.begin(), out.sources.end(),
                                      [&](const FontSource& s) { return s.key == part.source.key; });
    if (repeated) {
      out.problems.push_back({part.source.url ? *part.source.url : part.source.key, part.source.name,
                              fmt::format("another source already has the ID {}", part.source.key)});
      continue;
    }
    for (auto& f : part.families) {
      // A family's languages are positions in its own part's list, which mean nothing after
      // joining, so they are turned into IDs before that list is moved from. Positions past the
      // end are dropped.
      std::vector<std::string> ids;
      ids.reserve(f.languages.size());
      for (auto pos : f.languages)
        if (pos < part.languages.size()) ids.push_back(part.languages[pos].id);
      families.emplace_back(std::move(f), std::move(ids));
    }
    for (auto& l : part.languages) languages.try_emplace(l.id, std::move(l));
    for (auto& s : part.scripts) scripts.try_emplace(s.id, std::move(s));
    // Copied here because the next line moves the same samples into source_samples, which stays
    // parallel to sources so that merge can take the index apart again.
    for (const auto& [id, sample] : part.samples) out.samples.try_emplace(id, sample);
    out.source_samples.push_back(std::move(part.samples));
    out.sources.push_back(std::move(part.source));
  }

  std::unordered_map<std::string, std::uint64_t> language_pos;
  language_pos.reserve(languages.size());
  // The map runs in ID order, and out.languages is filled from it in the same order below, so
  // these numbers are final positions. Parts with [de, en] and [en, fr] give de 0, en 1, fr 2; a
  // family of the second part with [0, 1] becomes [1, 2].
  for (const auto& [id, l] : languages) language_pos.emplace(id, language_pos.size());

  std::unordered_map<std::string, std::uint64_t> source_pos;
  for (std::size_t i = 0; i < out.sources.size(); ++i) source_pos.emplace(out.sources[i].key, i);

  struct Keyed {
    std::string lower;
    std::uint64_t source;
    Family family;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(families.size());
  for (auto& [f, ids] : families) {
    f.languages.clear();
    for (const auto& id : ids)
      if (auto it = language_pos.find(id); it != language_pos.end()) f.languages.push_back(it->second);
    auto sp = source_pos.find(f.source);
    // A family whose source is not among the kept ones sorts after the others of its name.
    const auto src = sp == source_pos.end() ? std::numeric_limits<std::uint64_t>::max() : sp->second;
    // Braced initialisers run from left to right, so the name is read before the family is moved.
    keyed.push_back({lowercase(f.family), src, std::move(f)});
  }
  if (keyed.size() >= 2)
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
      if (a.lower != b.lower) return a.lower < b.lower;
      return a.source < b.source;
    });

  out.families.reserve(keyed.size());
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    out.by_name[keyed[i].lower].push_back(i);
    const auto& files = keyed[i].family.files;
    for (std::size_t j = 0; j < files.size(); ++j)
      for (const auto& ps : files[j].postscript) {
        auto& pairs = out.by_postscript[ps];
        // The pairs of one file arrive one after another, so looking at the last is enough to drop
        // a name that the file lists twice: file 2 of family 5 is entered once as (5, 2).
        if (pairs.empty() || pairs.back() != std::pair{i, j}) pairs.emplace_back(i, j);
      }
    out.families.push_back(std::move(keyed[i].family));
  }
  for (auto& [id, l] : languages) out.languages.push_back(std::move(l));
  for (auto& [id, s] : scripts) out.scripts.push_back(std::move(s));
  return out;
}

// Splits each index by source and hands the parts to assemble in the order given, so for a
// repeated source key the earlier index wins.
Index Index::merge(std::vector<Index> indexes) {
  std::vector<SourcePart> parts;
  std::vector<SourceProblem> problems;
  for (auto& index : indexes) {
    for (auto& p : index.problems) problems.push_back(std::move(p));
    std::vector<Family> rest = std::move(index.families);
    for (std::size_t i = 0; i < index.sources.size(); ++i) {
      SourcePart part;
      std::vector<Family> others;
      // Families of this source go to the part and the others wait for the next round, both in
      // their old order. Those that match no source of their index are left over and dropped.
      for (auto& f : rest) (f.source == index.sources[i].key ? part.families : others).push_back(std::move(f));
      rest = std::move(others);
      part.source = std::move(index.sources[i]);
      // Copied whole for each source, not moved: the families' language positions refer to the
      // full list, and later sources need it too.
      part.languages = index.languages;
      part.scripts = index.scripts;
      if (i < index.source_samples.size()) part.samples = std::move(index.source_samples[i]);
      parts.push_back(std::move(part));
    }
  }
  return assemble(std::move(parts), std::move(problems));
}

Index Index::with_problems(Index index, std::vector<SourceProblem> problems) {
  for (auto& p : problems) index.problems.push_back(std::move(p));
  return index;
}

// The source list must match its digest before it is parsed. One entry that is absent or
// unreadable fails the whole index, so no partial result is returned.
std::expected<Index, IndexError> Index::decode_builtin(const BuiltinData& data) {
  if (verify::sha256_hex(data.sources) != data.sources_sha256) return std::unexpected(IndexError::digest());
  auto list = sources::SourcesFile::from_json(data.sources);
  if (!list) return std::unexpected(std::move(list.error()));
  std::vector<Index> kept;
  for (const auto& entry : list->indexes) {
    const std::string_view* gz = nullptr;
    if (entry.has_gzip())
      for (const auto& [path, bytes] : data.documents)
        if (path == *entry.gz_path) gz = &bytes;
    if (!gz) return std::unexpected(IndexError::invalid(fmt::format("{} is not compiled in", entry.source)));
    auto index = entry.read(*gz, true);
    if (!index) return std::unexpected(std::move(index.error()));
    kept.push_back(std::move(*index));
  }
  return merge(std::move(kept));
}

const std::expected<Index, IndexError>& Index::bundled() {
  // Decoded on the first call, once even when several threads call together. A failure is kept as
  // well, so later calls return the same error without another try.
  static const std::expected<Index, IndexError> once = decode_builtin(builtin_data());
  return once;
}

std::expected<Index, IndexError> Index::from_user_bytes(std::string_view bytes, std::string_view address) {
  std::string unpacked;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F && static_cast<unsigned char>(bytes[1]) == 0x8B) {
    auto r = gunzip(bytes);
    if (!r) return std::unexpected(std::move(r.error()));
    unpacked = std::move(*r);
    // bytes now views unpacked, which therefore lives outside this block until parse has returned.
    bytes = unpacked;
  }
  return source::parse(bytes, std::string(address));
}

// repo and ref are each taken from the argument, else the family, else the source, independently:
// a file with its own repo but no ref uses the family's ref. An unknown source or a pattern that
// can't be filled gives an empty list.
std::vector<std::string> Index::urls(const Family& family, std::string_view path, const std::optional<std::string>& repo,
                                     const std::optional<std::string>& ref) const {
  auto src = std::find_if(sources.begin(), sources.end(), [&](const FontSource& s) { return s.key == family.source; });
  if (src == sources.end()) return {};
  const auto& r = repo ? repo : family.repo ? family.repo : src->repo;
  const auto& f = ref ? ref : family.ref ? family.ref : src->ref;
  auto filled = source::fill(src->file_urls, path, r, f);
  return filled ? std::move(*filled) : std::vector<std::string>{};
}

std::vector<std::string> Index::license_urls(const Family& family) const {
  if (family.license_file)
    return urls(family, family.license_file->path, family.license_file->repo, family.license_file->ref);
  if (family.license_path) return urls(family, *family.license_path, std::nullopt, std::nullopt);
  return {};
}

// Several families can share a name; they come in source order. The pointers lead into this index
// and last only as long as its families stay unchanged.
std::vector<const Family*> Index::families_named(std::string_view name) const {
  std::vector<const Family*> out;
  if (auto it = by_name.find(lowercase(name)); it != by_name.end())
    for (auto pos : it->second) out.push_back(&families[pos]);
  return out;
}

std::optional<std::string_view> Index::sample_text(const Family& family, const FontFile& file) const {
  if (file.sample_text) return *file.sample_text;
  // The file's script hides the family's: if it has no sample, the result is empty and the
  // family's script is not tried.
  const auto& script = file.sample_script ? file.sample_script : family.sample_script;
  if (!script) return std::nullopt;
  if (auto it = samples.find(*script); it != samples.end()) return it->second.text;
  return std::nullopt;
}

// The pointers returned lead into requested, which must outlive them. With installed null or
// empty, every file is returned.
std::vector<const FontFile*> files_to_install(const std::vector<FontFile>& requested,
                                              const std::vector<InstalledFile>* installed,
                                              const std::string& family_folder) {
  std::vector<const FontFile*> out;
  for (const auto& file : requested) {
    bool skip = false;
    if (installed && !installed->empty()) {
      // Records hold bare names, so "a/b/Font.ttf" is looked up as "Font.ttf".
      std::string_view name = file.path;
      if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
      const bool recorded = std::any_of(installed->begin(), installed->end(), [&](const InstalledFile& i) {
        return i.name == name && i.sha256 == file.sha256;
      });
      std::error_code ec;
      // A record alone is not enough, as the file may have been deleted since. The digest compared
      // is the recorded one; the file itself is not read.
      skip = recorded && std::filesystem::is_regular_file(std::filesystem::path(family_folder) / name, ec) && !ec;
    }
    if (!skip) out.push_back(&file);
  }
  return out;
}

}  // namespace tovrin_font_store::index
