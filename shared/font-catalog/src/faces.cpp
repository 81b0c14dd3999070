/*
 * Lists the faces of a font file or of font bytes in memory, with the names, search keys and style
 * values of each. A file is read piecemeal through Reader, and only its small descriptive tables
 * are repacked into a tiny font for parsing; bytes in memory are parsed directly. Both routes hand
 * the parsed font to font_faces, which makes one default face plus one per named instance, and
 * then keep the result only if face_opens accepts the face. One text budget and one FileWork are
 * carried across the faces of a collection, so a file with many faces draws on the same limits as
 * a file with one.
 */
#include "tovrin_font_catalog/scan.hpp"
#include "suitcase.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <iterator>
#include <set>
#include <string>

namespace tovrin_font_catalog::scan {
namespace {

// 256 MiB for all reads of one file together, not for each read.
constexpr std::uint64_t MAX_FILE_READS = 268'435'456;
// Largest name, fvar or OS/2 table read from a file. A larger name table drops the face; a larger
// fvar or OS/2 is merely left out.
constexpr std::uint64_t MAX_TABLE = 1'048'576;
constexpr std::size_t MAX_LEGACY_PAIRS = 256;
constexpr std::size_t MAX_AXES = 64;
constexpr std::size_t MAX_INSTANCES = 512;
constexpr float DEFAULT_TOLERANCE = 0.001f;
// Enough of "post" to hold isFixedPitch.
constexpr std::uint64_t POST_HEAD = 32;

// The bytes go through uint8_t because char may be signed: 0x01 0x90 must give 400. There is no
// bounds check, so off + 1 has to lie inside d.
std::uint16_t be16(std::string_view d, std::size_t off) {
  return std::uint16_t((std::uint8_t(d[off]) << 8) | std::uint8_t(d[off + 1]));
}
std::uint32_t be32(std::string_view d, std::size_t off) {
  return (std::uint32_t(be16(d, off)) << 16) | be16(d, off + 2);
}

// The first match decides, and reader_faces tests the tags in the same order; keep the two alike,
// or a font would get a different kind from a file than from memory.
std::optional<OutlineKind> outline_kind(const Font& font) {
  if (font.has_table("glyf")) return OutlineKind::Glyf;
  if (font.has_table("CFF ")) return OutlineKind::Cff;
  if (font.has_table("CFF2")) return OutlineKind::Cff2;
  if (font.has_table("VARC")) return OutlineKind::Varc;
  if (font.has_table("CBDT") || font.has_table("sbix")) return OutlineKind::ColorBitmaps;
  return std::nullopt;
}

std::string without_spaces(std::string s) {
  std::erase(s, ' ');
  return s;
}

void push_norm(std::vector<std::string>& keys, std::string_view s) { keys.push_back(norm(s)); }

// The name text a face holds.
std::size_t text_bytes(const Face& f) {
  const FaceInfo& i = f.info;
  std::size_t n = i.family.size() + i.style.size() + i.legacy_family.value_or("").size() +
                  i.legacy_style.value_or("").size() + i.full_name.value_or("").size() +
                  i.postscript_name.value_or("").size();
  for (const auto& l : i.localized_names) n += l.value.size() + l.language.value_or("").size();
  for (const auto* list : {&f.keys.family_keys, &f.keys.style_keys, &f.keys.full_name_keys, &f.keys.postscript_keys})
    for (const auto& k : *list) n += k.size();
  for (const auto& [a, b] : f.keys.legacy_pairs) n += a.size() + b.size();
  return n;
}

// The highest byte comes first: 0x77676874 gives "wght".
std::array<char, 4> tag_chars(std::uint32_t tag) {
  return {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag)};
}

// Every read of one file goes through here, so that damaged lengths cannot make it read much.
class Reader {
 public:
  Reader(int fd, std::uint64_t file_len) : fd_(fd), file_len_(file_len) {}
  std::optional<std::string> read(std::uint64_t offset, std::uint64_t len) {
    if (len > left_) return std::nullopt;
    // The budget is charged before the range is checked, so a request past the end of the file
    // still uses it up. Comparing len with file_len_ - offset, once offset is known to fit, avoids
    // a sum that could wrap.
    left_ -= len;
    // A range past the end would come back short; refusing it first spares the buffer.
    if (offset > file_len_ || len > file_len_ - offset) return std::nullopt;
    std::string out(len, '\0');
    std::uint64_t done = 0;
    while (done < len) {
      // pread may return fewer bytes than asked, so the loop goes on until len is reached. Zero
      // means the file ended early, and then the whole read fails rather than returning a partial
      // buffer.
      ssize_t n = ::pread(fd_, out.data() + done, len - done, off_t(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      done += std::uint64_t(n);
    }
    return out;
  }
  bool face_opens(std::uint32_t index, std::vector<Face>& faces, FileWork& work) {
    return scan::face_opens(fd_, file_len_, index, left_, &faces, &work);
  }

 private:
  int fd_;
  std::uint64_t file_len_;
  std::uint64_t left_ = MAX_FILE_READS;
};

// The tables a face's glyph loads, and the glyphs sampled of it, are read from.
constexpr std::string_view GLYPH_TABLES[] = {"glyf", "loca", "head", "maxp", "hhea", "hmtx", "vhea",
                                             "vmtx", "cmap", "CFF ", "CFF2", "gvar", "fvar", "avar",
                                             "EBLC", "EBDT", "CBLC", "CBDT", "sbix"};

// Where a face's glyph tables are, from its table records: faces that tell the same are measured
// and loaded once.
std::string glyph_tables(std::string_view records) {
  std::string out;
  for (std::size_t r = 0; r + 16 <= records.size(); r += 16) {
    const std::string_view tag = records.substr(r, 4);
    if (std::find(std::begin(GLYPH_TABLES), std::end(GLYPH_TABLES), tag) == std::end(GLYPH_TABLES)) continue;
    out += tag;
    out += records.substr(r + 8, 8);
  }
  return out;
}

// Faces that can't be read or parsed are skipped one by one, and the rest of the collection is
// still listed. A spent work or time limit ends the loop and returns what was found so far.
std::vector<Face> reader_faces(Reader& reader, std::uint64_t file_len, const std::filesystem::path& path, Source source,
                               TimeShare* time) {
  std::vector<Face> out;
  TextBudget budget(MAX_FILE_NAME_TEXT);
  auto head = reader.read(0, 12);
  if (!head) return out;
  std::vector<std::uint64_t> offsets;
  if (head->substr(0, 4) == "ttcf") {
    std::uint64_t n = be32(*head, 8);
    // The count comes from the file, so it is cut to the offsets that could fit: a file of 112
    // bytes has room for (112 - 12) / 4 = 25.
    n = std::min<std::uint64_t>(n, file_len < 12 ? 0 : (file_len - 12) / 4);
    n = std::min<std::uint64_t>(n, MAX_COLLECTION_FACES);
    if (auto list = reader.read(12, n * 4))
      for (std::uint64_t i = 0; i < n; ++i) offsets.push_back(be32(*list, i * 4));
  } else {
    offsets.push_back(0);
  }
  // Faces at one offset are one face: it is read, opened and listed once.
  std::set<std::uint64_t> opened;
  FileWork work;
  work.time = time;
  for (std::size_t i = 0; i < offsets.size() && !work.spent(); ++i) {
    if (time != nullptr && time->spent()) break;
    const std::uint64_t at = offsets[i];
    // A skipped repeat still uses up its number, so i remains the face's place in the collection,
    // which is what is stored as its index.
    if (!opened.insert(at).second) continue;
    auto header = reader.read(at, 12);
    if (!header) continue;
    const std::uint64_t num_tables = be16(*header, 4);
    auto records = reader.read(at + 12, num_tables * 16);
    if (!records) continue;
    // Returns the offset and length of the first record with this tag. Offsets count from the
    // start of the file, even for a face inside a collection.
    auto find = [&](std::string_view tag) -> std::optional<std::pair<std::uint64_t, std::uint64_t>> {
      for (std::uint64_t r = 0; r < num_tables; ++r)
        if (records->compare(r * 16, 4, tag) == 0) return std::pair{std::uint64_t(be32(*records, r * 16 + 8)),
                                                                      std::uint64_t(be32(*records, r * 16 + 12))};
      return std::nullopt;
    };
    std::optional<OutlineKind> kind;
    for (auto [tag, k] : {std::pair{"glyf", OutlineKind::Glyf}, std::pair{"CFF ", OutlineKind::Cff},
                          std::pair{"CFF2", OutlineKind::Cff2}, std::pair{"VARC", OutlineKind::Varc},
                          std::pair{"CBDT", OutlineKind::ColorBitmaps}, std::pair{"sbix", OutlineKind::ColorBitmaps}})
      if (!kind && find(tag)) kind = k;
    if (!kind) continue;
    std::vector<std::pair<std::string, std::string>> tables;
    auto name_rec = find("name");
    if (!name_rec || name_rec->second > MAX_TABLE) continue;
    auto name_bytes = reader.read(name_rec->first, name_rec->second);
    if (!name_bytes) continue;
    tables.emplace_back("name", std::move(*name_bytes));
    // These tables are optional. Without fvar the face has no instances, and without OS/2 its
    // weight and width are taken from the style name.
    for (const char* tag : {"fvar", "OS/2"}) {
      auto rec = find(tag);
      if (!rec || rec->second > MAX_TABLE) continue;
      if (auto bytes = reader.read(rec->first, rec->second)) tables.emplace_back(tag, std::move(*bytes));
    }
    if (auto rec = find("post"); rec && rec->second >= POST_HEAD)
      if (auto bytes = reader.read(rec->first, POST_HEAD)) tables.emplace_back("post", std::move(*bytes));
    // The small font holds no outline tables, so the kind found above is passed along separately.
    // It is opened as face 0, while font_faces gets the real index i.
    std::string minimal = sfnt_of(std::move(tables));
    auto font = Font::open(minimal, 0);
    if (!font) continue;
    auto faces = font_faces(*font, *kind, std::uint32_t(i), path, source, budget);
    // Has to be set before face_opens, which is given work and so learns which glyph tables this
    // face uses.
    work.glyph_tables = glyph_tables(*records);
    if (faces.empty() || !reader.face_opens(std::uint32_t(i), faces, work)) continue;
    for (auto& face : faces) {
      face.info.file_len = file_len;
      out.push_back(std::move(face));
    }
  }
  return out;
}

// Does for bytes in memory what reader_faces does for a file. At most limit faces are looked at,
// and the caller's budget is shared so that several blobs can draw on one.
std::vector<Face> budgeted_data_faces(std::string_view bytes, std::uint32_t limit,
                                      const std::optional<std::filesystem::path>& path, Source source,
                                      TextBudget& budget, TimeShare* time = nullptr) {
  std::uint64_t count = 0;
  if (bytes.size() >= 12) {
    auto sig = bytes.substr(0, 4);
    // The signature contains zero bytes, so its length must be given; as a plain literal it would
    // be taken for an empty string.
    if (sig == std::string_view("\x00\x01\x00\x00", 4) || sig == "OTTO" || sig == "true") {
      count = 1;
    } else if (sig == "ttcf") {
      count = be32(bytes, 8);
      // An offset list that doesn't fit in the bytes yields no faces at all, whereas reader_faces
      // cuts the count down and goes on.
      if (12 + 4 * count > bytes.size()) count = 0;
    }
  }
  std::vector<Face> out;
  std::set<std::uint64_t> opened;
  FileWork work;
  for (std::uint64_t i = 0; i < std::min<std::uint64_t>(count, limit) && !work.spent(); ++i) {
    if (time != nullptr && time->spent()) break;
    const std::uint64_t directory = count > 1 ? be32(bytes, 12 + 4 * i) : 0;
    if (count > 1 && !opened.insert(directory).second) continue;
    auto font = Font::open(bytes, std::uint32_t(i));
    if (!font) continue;
    auto kind = outline_kind(*font);
    if (!kind) continue;
    auto faces = font_faces(*font, *kind, std::uint32_t(i), path, source, budget);
    // If the records run past the end, substr shortens them and glyph_tables ignores an incomplete
    // last one.
    const std::uint64_t tables = directory + 12 <= bytes.size() ? be16(bytes, directory + 4) : 0;
    work.glyph_tables = tables != 0 ? glyph_tables(bytes.substr(directory + 12, 16 * tables)) : std::string();
    if (faces.empty() || !face_opens(bytes, std::uint32_t(i), &faces, &work)) continue;
    for (auto& f : faces) out.push_back(std::move(f));
  }
  return out;
}

}  // namespace

// Packs tables into a single font, sorted by tag. The checksums and the search fields of the
// header are left zero. Each tag must have four characters, since a shorter one would shift every
// record after it.
std::string sfnt_of(std::vector<std::pair<std::string, std::string>> tables) {
  std::sort(tables.begin(), tables.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  auto put32 = [](std::string& s, std::uint32_t v) {
    for (int sh : {24, 16, 8, 0}) s += char(v >> sh);
  };
  std::string out("\x00\x01\x00\x00", 4);
  out += char(tables.size() >> 8);
  out += char(tables.size());
  out.append(6, '\0');
  std::uint64_t offset = 12 + 16 * tables.size();
  for (const auto& [tag, bytes] : tables) {
    out.append(tag, 0, 4);
    put32(out, 0);
    put32(out, std::uint32_t(offset));
    put32(out, std::uint32_t(bytes.size()));
    // Must agree with the padding written below. A table of 5 bytes takes (5 + 3) / 4 * 4 = 8 here
    // and gets 3 zero bytes there; one of 8 bytes gets none.
    offset += (bytes.size() + 3) / 4 * 4;
  }
  for (const auto& [tag, bytes] : tables) {
    out += bytes;
    out.append((4 - bytes.size() % 4) % 4, '\0');
  }
  return out;
}

std::vector<Face> font_faces(const Font& font, OutlineKind outlines, std::uint32_t index,
                             const std::optional<std::filesystem::path>& path, Source source) {
  TextBudget budget(MAX_FILE_NAME_TEXT);
  return font_faces(font, outlines, index, path, source, budget);
}

// The font's own style becomes the first face, and named instances follow. An empty result means
// there is no family name or the text budget ran out.
std::vector<Face> font_faces(const Font& font, OutlineKind outlines, std::uint32_t index,
                             const std::optional<std::filesystem::path>& path, Source source, TextBudget& budget) {
  Names names(font, budget);
  // F1
  auto family = names.name({16, 1});
  if (!family) return {};
  std::string style = names.name({17, 2}).value_or("Regular");
  // F2
  const auto& loc16 = names.localized(16);
  const auto& names17 = names.all_names(17);
  const auto& loc1 = names.localized(1);
  const auto& loc2 = names.localized(2);
  // Name IDs 16 and 17 hold the typographic family and style, 1 and 2 the legacy ones. Where ID 16
  // exists, the legacy names are kept apart, in legacy_pairs and legacy_family.
  const bool typographic = names.name({16}).has_value();
  const auto& naming = typographic ? loc16 : loc1;

  Face face;
  FaceInfo& info = face.info;
  Keys& keys = face.keys;
  info.family = *family;
  info.style = style;

  // F3
  auto take = [&](const std::optional<std::string>& lang, const std::string& value) {
    if (value == info.family) return;
    for (const auto& l : info.localized_names)
      if (l.value == value) return;
    info.localized_names.push_back({value, lang});
  };
  for (const auto& [lang, value] : naming) take(lang, value);
  // Legacy family names only fill in languages that ID 16 lacks. With ID 16 in English and ID 1 in
  // English and German, just the German one is considered. They are added for display and don't
  // enter family_keys.
  if (typographic)
    for (const auto& [lang, value] : loc1) {
      bool present = std::any_of(loc16.begin(), loc16.end(), [&](const auto& e) { return e.first == lang; });
      if (!present) take(lang, value);
    }

  // F4
  push_norm(keys.family_keys, info.family);
  for (const auto& [lang, value] : naming) push_norm(keys.family_keys, value);
  push_norm(keys.style_keys, style);
  if (!names17.empty())
    for (const auto& s : names17) push_norm(keys.style_keys, s);
  else
    for (const auto& [lang, value] : loc2) push_norm(keys.style_keys, value);

  // F5
  if (typographic) {
    // Pairs a legacy family with a legacy style of the same language only, so that names from
    // different languages never form a match. The set removes repeats, and once it is full the
    // inner loop ends at once for each remaining family.
    std::set<std::pair<std::string, std::string>> pairs;
    for (const auto& [l1, v1] : loc1) {
      for (const auto& [l2, v2] : loc2) {
        if (pairs.size() >= MAX_LEGACY_PAIRS) break;
        if (l1 != l2) continue;
        auto a = norm(v1), b = norm(v2);
        if (!a.empty() && !b.empty()) pairs.emplace(std::move(a), std::move(b));
      }
    }
    keys.legacy_pairs.assign(pairs.begin(), pairs.end());
  }

  // F6
  for (auto [id, list] : {std::pair{std::uint16_t(6), &keys.postscript_keys}, std::pair{std::uint16_t(4), &keys.full_name_keys}}) {
    for (const auto& s : names.all_names(id)) push_norm(*list, s);
    if (auto n = names.name({id})) push_norm(*list, *n);
  }
  sort_dedup(keys.family_keys);
  sort_dedup(keys.style_keys);
  sort_dedup(keys.full_name_keys);
  sort_dedup(keys.postscript_keys);

  // F7
  bool italic_bit = false;
  auto os2 = font.table("OS/2");
  // 78 bytes is the length of a version 0 OS/2 table, and it covers every offset read below.
  if (os2 && os2->size() >= 78) {
    std::uint16_t wc = be16(*os2, 4);
    // Classes 1 to 9 are scaled up, so 4 becomes 400, while 450 stays as it is. Zero or anything
    // above 1000 falls back to the style name. weight_class keeps the raw number.
    std::uint32_t w = wc >= 1 && wc <= 9 ? wc * 100u : wc;
    info.weight = (w >= 1 && w <= 1000) ? float(w) : style_weight(style);
    static constexpr float WIDTH_CLASSES[] = {50, 62.5, 75, 87.5, 100, 112.5, 125, 150, 200};
    // The class is an index counted from one: 3 gives 75.
    std::uint16_t wd = be16(*os2, 6);
    info.width = (wd >= 1 && wd <= 9) ? WIDTH_CLASSES[wd - 1] : style_width(style);
    std::uint16_t selection = be16(*os2, 62);
    // Bit 0 marks italic and bit 9 oblique; either one counts as italic here.
    italic_bit = (selection & 0x0001) || (selection & 0x0200);
    info.fs_type = be16(*os2, 8);
    info.family_class = be16(*os2, 30);
    for (std::size_t i = 0; i < 10; ++i) info.panose[i] = std::uint8_t((*os2)[32 + i]);
    info.weight_class = wc;
    info.code_pages = font.code_pages();
  } else {
    info.weight = style_weight(style);
    info.width = style_width(style);
  }

  // F8
  info.italic = italic_bit || style_italic(style);
  auto post = font.table("post");
  info.monospace = post && post->size() >= 32 && be32(*post, 12) != 0;
  auto fvar = font.table("fvar");
  // The axis count is at offset 8, so ten bytes are needed to read it.
  info.variable = fvar && fvar->size() >= 10 && be16(*fvar, 8) != 0;
  if (typographic) {
    auto n1 = names.name({1});
    if (n1 && *n1 != info.family) {
      info.legacy_family = std::move(n1);
      info.legacy_style = names.name({2});
    }
  }
  info.full_name = names.name({4});
  info.postscript_name = names.name({6});
  info.outlines = outlines;
  info.path = path;
  info.index = index;
  info.source = source;

  std::vector<Face> instances;
  // F9
  auto axes = font.axes();
  // A font with too many axes still gets its default face, marked variable, but no instances.
  if (!axes.empty() && axes.size() <= MAX_AXES) {
    // Name ID 25 is the PostScript prefix for variations. Without it, a family "Ab Cd" with an
    // instance "Semi Bold" generates "AbCd-SemiBold".
    std::string prefix = names.name({25}).value_or(without_spaces(info.family));
    // Starting with the default style means an instance of the same name is not listed a second
    // time.
    std::vector<std::string> seen{norm(style)};
    for (const auto& inst : font.instances(MAX_INSTANCES)) {
      if (inst.coords.size() != axes.size() || inst.coords.size() > MAX_AXES) continue;
      // Coordinates that are infinite or not a number would upset the comparisons and clamps
      // further down.
      if (!std::all_of(inst.coords.begin(), inst.coords.end(), [](float c) { return std::isfinite(c); })) continue;
      if (names.refused()) break;
      auto inst_name = names.name({inst.subfamily_name_id});
      if (!inst_name) continue;
      std::string key = norm(*inst_name);
      if (key.empty() || std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
      seen.push_back(key);
      std::string generated = prefix + "-" + without_spaces(*inst_name);
      bool at_default = true;
      // Written as a negated <=, so that an axis default that is not a number counts as a
      // difference. With a default of 400, a coordinate of 400.0005 is at the default and 401 is
      // not.
      for (std::size_t a = 0; a < axes.size(); ++a)
        if (!(std::fabs(inst.coords[a] - axes[a].default_value) <= DEFAULT_TOLERANCE)) at_default = false;
      // An instance at the default position is the default face under another name. Its names
      // become extra keys of that face, and no separate face is made.
      if (at_default) {
        keys.style_keys.push_back(key);
        push_norm(keys.postscript_keys, generated);
        continue;
      }
      Face f;
      // Copies what the instances share, such as path, index and licensing bits. The names cleared
      // next describe the default style and would be wrong for this one.
      f.info = info;
      f.info.style = *inst_name;
      f.info.legacy_family.reset();
      f.info.legacy_style.reset();
      f.info.full_name.reset();
      std::optional<std::string> ps_name;
      if (inst.postscript_name_id) ps_name = names.name({*inst.postscript_name_id});
      f.info.postscript_name = ps_name ? *ps_name : generated;
      std::optional<float> wght, wdth, ital, slnt;
      for (std::size_t a = 0; a < axes.size(); ++a) {
        f.info.coords.emplace_back(tag_chars(axes[a].tag), inst.coords[a]);
        if (axes[a].tag == tag_of("wght")) wght = inst.coords[a];
        if (axes[a].tag == tag_of("wdth")) wdth = inst.coords[a];
        if (axes[a].tag == tag_of("ital")) ital = inst.coords[a];
        if (axes[a].tag == tag_of("slnt")) slnt = inst.coords[a];
      }
      // An axis value takes precedence over what the instance name suggests, and is clamped: a
      // wght of 1200 is stored as 1000.
      f.info.weight = wght ? std::clamp(*wght, 1.0f, 1000.0f) : style_weight(*inst_name);
      f.info.width = wdth ? std::clamp(*wdth, 25.0f, 400.0f) : style_width(*inst_name);
      f.info.italic = style_italic(*inst_name) || (ital && *ital >= 0.5f) || (slnt && *slnt != 0.0f);
      // Only the family keys carry over. Full-name keys and legacy pairs belong to the default
      // style, so here they stay empty.
      f.keys.family_keys = keys.family_keys;
      push_norm(f.keys.style_keys, *inst_name);
      for (const auto& s : names.all_names(inst.subfamily_name_id)) push_norm(f.keys.style_keys, s);
      if (inst.postscript_name_id)
        for (const auto& s : names.all_names(*inst.postscript_name_id)) push_norm(f.keys.postscript_keys, s);
      push_norm(f.keys.postscript_keys, generated);
      if (ps_name) push_norm(f.keys.postscript_keys, *ps_name);
      sort_dedup(f.keys.style_keys);
      sort_dedup(f.keys.postscript_keys);
      // An instance face copies the default face's names: what it keeps counts too.
      if (!budget.take(text_bytes(f))) break;
      instances.push_back(std::move(f));
    }
    // Instances at the default position may have added keys after the first sort.
    sort_dedup(keys.style_keys);
    sort_dedup(keys.postscript_keys);
  }
  // The default face is charged last because its keys can still grow in the loop above. A refusal
  // here discards the instances as well, while a refusal inside the loop only stops more from
  // being added.
  if (names.refused() || !budget.take(text_bytes(face))) return {};

  // F10
  std::vector<Face> out;
  out.reserve(1 + instances.size());
  out.push_back(std::move(face));
  for (auto& f : instances) out.push_back(std::move(f));
  return out;
}

std::vector<Face> data_faces(std::string_view bytes, std::uint32_t limit,
                             const std::optional<std::filesystem::path>& path, Source source) {
  TextBudget budget(MAX_FILE_NAME_TEXT);
  return budgeted_data_faces(bytes, limit, path, source, budget);
}

namespace {

// A regular file with an empty data fork may keep its fonts in a resource fork, which is tried
// first. If there is no fork, the normal route below finds no header to read and returns nothing.
std::vector<Face> timed_file_faces(const std::filesystem::path& path, Source source, TimeShare* time) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
    if (std::uint64_t fork = suitcase::fork_len(path); fork != 0) {
      if (fork > suitcase::MAX_FORK) return {};
      std::vector<Face> out;
      TextBudget budget(MAX_FILE_NAME_TEXT);
      auto fonts = suitcase::read_fonts(path);
      // Each font in the fork is parsed as a separate blob with one face, so its index would come
      // out as 0. It is replaced by the position k, and the file length by the fork's, as the data
      // fork's length is zero.
      for (std::size_t k = 0; k < fonts.size() && !(time != nullptr && time->spent()); ++k)
        for (auto& f : budgeted_data_faces(fonts[k], 1, path, source, budget, time)) {
          f.info.index = std::uint32_t(k);
          f.info.file_len = fork;
          out.push_back(std::move(f));
        }
      return out;
    }
  }
  // A FIFO named like a font would hold the open, and its reads, until a writer came.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  // Checked again on the open descriptor, because the path may by now name something other than
  // what stat saw.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return {};
  }
  // Moving the file position does no harm, since Reader passes an explicit offset to pread. If the
  // seek fails, the length is 0 and every read of actual bytes is refused.
  off_t end = ::lseek(fd, 0, SEEK_END);
  const std::uint64_t len = end < 0 ? 0 : std::uint64_t(end);
  Reader reader(fd, len);
  auto out = reader_faces(reader, len, path, source, time);
  ::close(fd);
  return out;
}

}  // namespace

std::vector<Face> file_faces(const std::filesystem::path& path, Source source) {
  return timed_file_faces(path, source, nullptr);
}

// The flag lets a caller tell a file cut off by the time share from one that has no faces, since
// both give an empty list.
FileFaces file_faces(const std::filesystem::path& path, Source source, TimeShare& share) {
  auto faces = timed_file_faces(path, source, &share);
  // What was read before the share ran out may leave out faces a read in full lists.
  if (share.found_spent()) return {{}, true};
  return {std::move(faces), false};
}

}  // namespace tovrin_font_catalog::scan
