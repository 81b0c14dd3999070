/*
 * Turns a list of faces into a searchable index. Both public builders flatten their input into one
 * pointer list, with in-memory faces first, and pass on how many there are. `index_detail::build`
 * then merges copies of a face, numbers the surviving ones, fills the lookup tables with those
 * numbers, sorts each family and finally hashes it. The steps depend on that order: tables hold
 * positions in `faces`, and digests depend on the sorted family lists.
 */
#include "tovrin_font_catalog/catalog.hpp"

#include <tovrin_hash/siphash13.hpp>

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

namespace tovrin_font_catalog::catalog {
namespace {

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// Least significant byte first; appended at once, since an index puts several for every face.
void put_u64(std::string& out, std::uint64_t v) {
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = char(v >> (8 * i));
  out.append(bytes, 8);
}
void put_u32(std::string& out, std::uint32_t v) {
  char bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = char(v >> (8 * i));
  out.append(bytes, 4);
}

// Copies of one face agree on all of this.
std::string identity_key(const Face& f) {
  std::string key;
  auto part = [&](std::string_view s) {
    // The length keeps neighbouring parts apart: "ab" with "c" and "a" with "bc" would otherwise
    // give the same key.
    put_u64(key, s.size());
    key += s;
  };
  part(ascii_lower(f.info.family));
  part(scan::norm(f.info.style));
  // The marker byte distinguishes a face with no PostScript key from one whose key is empty.
  if (f.keys.postscript_keys.empty()) {
    key += '\0';
  } else {
    key += '\1';
    part(f.keys.postscript_keys.front());
  }
  for (const auto& [tag, value] : f.info.coords) {
    key.append(tag.data(), 4);
    put_u32(key, std::bit_cast<std::uint32_t>(value));
  }
  return key;
}

// IEEE 754 totalOrder as an unsigned key.
std::uint32_t total_order(float f) {
  auto u = std::bit_cast<std::uint32_t>(f);
  // Flipping a negative's bits puts larger magnitudes lower; setting the top bit puts positives
  // above them. So -2.0, -1.0 and 1.0 give 0x3FFFFFFF, 0x407FFFFF and 0xBF800000. NaN gets a place
  // too, which keeps the sort's ordering consistent.
  return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

std::string unicode_lower(std::string_view s) { return env::fold_case(s); }

// The path's elements without their separators, and without "." elements past the first, then how
// many bytes that was.
void hash_path(std::string& h, const std::filesystem::path& p) {
  const std::string_view s = p.native();
  std::uint64_t count = 0;
  // Both "/usr/./share" and "/usr//share" add "usrshare" and the count 8, since empty elements
  // contribute nothing.
  for (std::size_t at = 0; at < s.size();) {
    const std::size_t end = std::min(s.find('/', at), s.size());
    const std::string_view element = s.substr(at, end - at);
    if (!(element == "." && at > 0)) {
      h += element;
      count += element.size();
    }
    at = end + 1;
  }
  put_u64(h, count);
}

}  // namespace

namespace index_detail {

// The faces held in memory first, `m` of them, then the scanned ones.
Index build(const std::vector<const Face*>& faces, std::uint32_t m) {
  auto input = [&](std::uint32_t i) -> const Face& { return *faces[i]; };
  const std::uint32_t total = std::uint32_t(faces.size());

  std::unordered_map<std::string, std::size_t> group_of;
  std::vector<std::vector<std::uint32_t>> groups;
  group_of.reserve(total);
  groups.reserve(total);
  for (std::uint32_t i = 0; i < total; ++i) {
    // The map stores a position in `groups`; the value offered is the one a new group is about to
    // take.
    auto [it, fresh] = group_of.try_emplace(identity_key(input(i)), groups.size());
    if (fresh) {
      groups.push_back({i});
      continue;
    }
    auto& g = groups[it->second];
    const Face& head = input(g.front());
    // The front face represents its group. A face in memory keeps that place; otherwise the first
    // Store face takes it from a non-Store one. With m = 1, group {3} meeting Store face 5 becomes
    // {5, 3}, and a later Store face 7 is just appended.
    if (g.front() >= m && head.info.source != Source::Store && input(i).info.source == Source::Store)
      g.insert(g.begin(), i);
    else
      g.push_back(i);
  }
  // Each face is in one group: the groups are ordered by their first faces.
  std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });

  Index idx;
  idx.faces.reserve(groups.size());
  for (const auto& g : groups) {
    auto number = std::uint32_t(idx.faces.size());
    idx.faces.push_back(input(g.front()));
    // Only groups with copies get an entry, keyed by the number of the face that was kept.
    if (g.size() > 1) {
      auto& dups = idx.duplicates[number];
      for (std::size_t k = 1; k < g.size(); ++k) dups.push_back(input(g[k]).info);
    }
  }

  std::vector<std::string> names;
  for (std::uint32_t i = 0; i < idx.faces.size(); ++i) {
    const Face& f = idx.faces[i];
    auto key = ascii_lower(f.info.family);
    auto [fam, fresh] = idx.families.try_emplace(key);
    fam->second.push_back(i);
    // The family's display name is the spelling used by its lowest-numbered face.
    if (fresh) names.push_back(f.info.family);
    for (const auto& k : f.keys.family_keys) {
      auto& list = idx.aliases[k];
      // A family is listed once per key, through its first face that has the key: a regular and a
      // bold sharing one key add a single alias. Different families may still share that key.
      bool present = std::any_of(list.begin(), list.end(), [&](const Alias& a) {
        return a.kind == Alias::Kind::Family && ascii_lower(idx.faces[a.face].info.family) == key;
      });
      if (!present) list.push_back({Alias::Kind::Family, i, {}});
    }
    for (const auto& [family_key, style_key] : f.keys.legacy_pairs)
      idx.aliases[family_key].push_back({Alias::Kind::Legacy, i, style_key});
    for (const auto* list : {&f.keys.full_name_keys, &f.keys.postscript_keys})
      for (const auto& k : *list) idx.aliases[k].push_back({Alias::Kind::Face, i, {}});
    // try_emplace leaves an existing entry alone, so the lowest-numbered face keeps a contested
    // name.
    for (const auto& k : f.keys.postscript_keys) idx.postscript.try_emplace(k, i);
  }

  for (auto& [key, list] : idx.families) {
    if (list.size() < 2) continue;
    // Orders by width, then weight, then upright before italic. Being stable, it leaves full ties
    // in face-number order.
    std::stable_sort(list.begin(), list.end(), [&](std::uint32_t a, std::uint32_t b) {
      const auto& x = idx.faces[a].info;
      const auto& y = idx.faces[b].info;
      auto kx = std::tuple(total_order(x.width), total_order(x.weight), x.italic);
      auto ky = std::tuple(total_order(y.width), total_order(y.weight), y.italic);
      return kx < ky;
    });
  }

  if (names.size() >= 2) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    // std::move is only a cast here; `n` is emptied when the pair is built, after `unicode_lower`
    // has returned. The original spelling serves as the tie-breaker in the sort.
    for (auto& n : names) keyed.emplace_back(unicode_lower(n), std::move(n));
    std::sort(keyed.begin(), keyed.end());
    names.clear();
    for (auto& [lower, n] : keyed) names.push_back(std::move(n));
  }
  idx.family_names = std::make_shared<const std::vector<std::string>>(std::move(names));

  // Positions match `idx.faces`, so a face number also indexes this list.
  std::vector<FaceInfo> infos;
  infos.reserve(idx.faces.size());
  for (const auto& f : idx.faces) infos.push_back(f.info);
  idx.infos = std::make_shared<const std::vector<FaceInfo>>(std::move(infos));

  std::string h;
  for (const auto& [key, list] : idx.families) {
    h.clear();
    for (auto i : list) {
      const FaceInfo& f = idx.faces[i].info;
      h += f.family;
      // The byte 0xFF can't occur in valid UTF-8, so it marks the end of a name without clashing
      // with its text.
      h += '\xFF';
      h += f.style;
      h += '\xFF';
      // A presence flag goes before each optional value, so an absent name and an empty one hash
      // differently.
      put_u64(h, f.postscript_name ? 1 : 0);
      if (f.postscript_name) {
        h += *f.postscript_name;
        h += '\xFF';
      }
      put_u64(h, f.path ? 1 : 0);
      if (f.path) hash_path(h, *f.path);
      put_u32(h, f.index);
      put_u64(h, f.memory_id ? 1 : 0);
      if (f.memory_id) put_u64(h, *f.memory_id);
      // The enumerator's number goes into the hash, so renumbering Source changes the digests.
      put_u64(h, std::uint64_t(f.source));
      h += char(f.italic ? 1 : 0);
      put_u32(h, std::bit_cast<std::uint32_t>(f.weight));
      put_u32(h, std::bit_cast<std::uint32_t>(f.width));
      for (const auto& [tag, value] : f.coords) {
        put_u64(h, 4);
        h.append(tag.data(), 4);
        put_u32(h, std::bit_cast<std::uint32_t>(value));
      }
    }
    idx.digests.emplace(key, tovrin_hash::siphash13::hash(h));
  }
  return idx;
}

}  // namespace index_detail

Index Index::build(const std::vector<Face>& memory, const std::vector<Face>& scanned) {
  // These pointers are borrowed from the arguments and used only during the call; the index
  // receives copies of the faces.
  std::vector<const Face*> faces;
  faces.reserve(memory.size() + scanned.size());
  for (const auto* list : {&memory, &scanned})
    for (const auto& f : *list) faces.push_back(&f);
  return index_detail::build(faces, std::uint32_t(memory.size()));
}

Index Index::build_from_files(const std::vector<Face>& memory, const Scanned& scanned) {
  std::vector<const Face*> faces;
  // Starting from a std::size_t zero makes the sum use that type rather than int.
  faces.reserve(memory.size() + std::accumulate(scanned.begin(), scanned.end(), std::size_t{0},
                                                [](std::size_t n, const auto& file) { return n + file->size(); }));
  for (const auto& f : memory) faces.push_back(&f);
  for (const auto& file : scanned)
    for (const auto& f : *file) faces.push_back(&f);
  return index_detail::build(faces, std::uint32_t(memory.size()));
}

// The key must already be in ASCII lower case, as `families` is keyed that way and nothing is
// folded here. The returned view points into this index's `faces`, so it must not outlive them.
std::optional<std::string_view> Index::family_named(std::string_view key) const {
  if (families.empty()) return std::nullopt;
  auto it = families.find(std::string(key));
  if (it == families.end() || it->second.empty() || it->second.front() >= faces.size()) return std::nullopt;
  return faces[it->second.front()].info.family;
}

}  // namespace tovrin_font_catalog::catalog
