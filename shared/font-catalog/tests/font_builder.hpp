#pragma once
// Builds small OpenType fonts for tests: naming records, OS/2, fvar, post, and an outline or colour
// bitmap table with the tables FreeType opens a face from.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_utf8/decode.hpp>

namespace font_builder {

inline void put16(std::string& s, std::uint32_t v) {
  s += char(v >> 8);
  s += char(v);
}
inline void put32(std::string& s, std::uint32_t v) {
  put16(s, v >> 16);
  put16(s, v & 0xFFFF);
}
inline std::uint32_t fixed(double v) { return std::uint32_t(std::int32_t(v * 65536.0)); }

inline std::string utf16be(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto d = tovrin_utf8::decode(utf8, i);
    char32_t c = d.value;
    i += d.length;
    if (c >= 0x10000) {
      c -= 0x10000;
      put16(out, 0xD800 + (c >> 10));
      put16(out, 0xDC00 + (c & 0x3FF));
    } else {
      put16(out, c);
    }
  }
  return out;
}

// A single font of these tables in this order, with table offsets counted from `base` (for
// collections); checksums are left 0.
inline std::string font_of(const std::vector<std::pair<std::string, std::string>>& t, std::uint32_t base = 0,
                           std::uint32_t version = 0x00010000) {
  std::string out;
  put32(out, version);
  put16(out, std::uint32_t(t.size()));
  put16(out, 0);
  put16(out, 0);
  put16(out, 0);
  std::uint32_t offset = std::uint32_t(12 + 16 * t.size());
  std::string data;
  for (const auto& [tag, b] : t) {
    out += tag;
    put32(out, 0);
    put32(out, base + offset + std::uint32_t(data.size()));
    put32(out, std::uint32_t(b.size()));
    data += b;
    while (data.size() % 4) data += '\0';
  }
  return out + data;
}

// A single font's bytes with the given tables in place of its own of those tags, or added.
inline std::string with_tables(const std::string& font, const std::vector<std::pair<std::string, std::string>>& given) {
  const auto at = [&](std::size_t i, int n) {
    std::uint32_t v = 0;
    for (int k = 0; k < n; ++k) v = v << 8 | std::uint8_t(font[i + std::size_t(k)]);
    return v;
  };
  std::vector<std::pair<std::string, std::string>> t;
  for (std::uint32_t i = 0; i < at(4, 2); ++i) {
    const std::size_t r = 12 + 16 * std::size_t(i);
    std::string tag = font.substr(r, 4);
    bool replaced = false;
    for (const auto& g : given) replaced = replaced || g.first == tag;
    if (!replaced) t.emplace_back(std::move(tag), font.substr(at(r + 8, 4), at(r + 12, 4)));
  }
  t.insert(t.end(), given.begin(), given.end());
  return font_of(t);
}

inline std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// A PNG image of one transparent pixel.
inline std::string pixel_png() {
  const auto chunk = [](const std::string& type, const std::string& data) {
    std::string out;
    put32(out, std::uint32_t(data.size()));
    out += type + data;
    put32(out, crc32(type + data));
    return out;
  };
  std::string header;
  put32(header, 1);
  put32(header, 1);
  header += std::string("\x08\x06\x00\x00\x00", 5);
  // A stored zlib block of the row's filter byte and its four bytes, then their Adler-32.
  const std::string row = std::string("\x78\x01\x01\x05\x00\xFA\xFF", 7) + std::string(5, '\0') +
                          std::string("\x00\x05\x00\x01", 4);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", row) + chunk("IEND", "");
}

// What FreeType opens a face from besides its names, for one glyph, glyph 0, drawn from `outline`:
// an empty "glyf" outline, a "CFF " or "CFF2" charstring, or a bitmap of one pixel in a colour strike
// ("CBDT" or "sbix"). Any other tag gives only the table itself, of zeros: no face opens from it.
inline std::vector<std::pair<std::string, std::string>> skeleton(const std::string& outline) {
  std::vector<std::pair<std::string, std::string>> t;
  std::string head;
  put32(head, 0x00010000);
  put32(head, 0x00010000);
  put32(head, 0);
  put32(head, 0x5F0F3CF5);
  put16(head, 0);
  put16(head, 1000);  // units per em
  head.resize(54, '\0');
  t.emplace_back("head", head);
  std::string hhea;
  put32(hhea, 0x00010000);
  put16(hhea, 800);
  put16(hhea, 0x10000 - 200);
  put16(hhea, 0);
  put16(hhea, 1000);
  hhea.resize(34, '\0');
  put16(hhea, 1);  // one horizontal metric
  t.emplace_back("hhea", hhea);
  std::string hmtx;
  put16(hmtx, 1000);
  put16(hmtx, 0);
  t.emplace_back("hmtx", hmtx);
  std::string maxp;
  put32(maxp, outline == "glyf" ? 0x00010000 : 0x00005000);
  put16(maxp, 1);  // one glyph
  if (outline == "glyf") maxp.resize(32, '\0');
  t.emplace_back("maxp", maxp);
  // Offsets fixed in five bytes, so that a dictionary's length does not depend on them.
  const auto offset = [](std::string& dict, std::uint32_t v) {
    dict += '\x1D';
    put32(dict, v);
  };
  if (outline == "glyf") {
    t.emplace_back("loca", std::string(4, '\0'));  // glyph 0 empty
    t.emplace_back("glyf", std::string(16, '\0'));
  } else if (outline == "CFF ") {
    // Header, names ("A"), top dictionary, strings, global subroutines, charstrings, private dictionary.
    std::string top;
    offset(top, 36);
    top += '\x11';  // CharStrings
    offset(top, 2);
    offset(top, 42);
    top += '\x12';  // Private
    std::string cff("\x01\x00\x04\x01", 4);
    cff += std::string("\x00\x01\x01\x01\x02" "A", 6);
    cff += std::string("\x00\x01\x01\x01", 4) + char(1 + top.size()) + top;
    cff += std::string(4, '\0');
    cff += std::string("\x00\x01\x01\x01\x02\x0E", 6);  // endchar
    cff += "\x8B\x14";                                    // defaultWidthX 0
    t.emplace_back("CFF ", cff);
  } else if (outline == "CFF2") {
    // Header, top dictionary, global subroutines, charstrings, font dictionaries, private dictionary.
    std::string top;
    offset(top, 22);
    top += '\x11';  // CharStrings
    offset(top, 32);
    top += "\x0C\x24";  // FDArray
    std::string cff("\x02\x00\x05", 3);
    put16(cff, std::uint32_t(top.size()));
    cff += top;
    cff += std::string(4, '\0');
    cff += std::string("\x00\x00\x00\x01\x01\x01\x04\x8B\x8B\x15", 10);  // 0 0 rmoveto
    std::string font;
    offset(font, 2);
    offset(font, 50);
    font += '\x12';  // Private
    cff += std::string("\x00\x00\x00\x01\x01\x01", 6) + char(1 + font.size()) + font;
    cff += "\xBD\x0A";  // StdHW 50
    t.emplace_back("CFF2", cff);
  } else if (outline == "CBDT") {
    const std::string png = pixel_png();
    std::string cbdt;
    put32(cbdt, 0x00030000);
    cbdt += std::string("\x01\x01\x00\x01\x01", 5);  // small metrics: 1 by 1, advance 1
    put32(cbdt, std::uint32_t(png.size()));
    cbdt += png;
    std::string cblc;
    put32(cblc, 0x00030000);
    put32(cblc, 1);   // one strike
    put32(cblc, 56);  // its index subtable array
    put32(cblc, 8 + 16);
    put32(cblc, 1);
    put32(cblc, 0);
    std::string metrics(12, '\0');
    metrics[0] = char(16);  // ascender
    metrics[2] = char(16);  // widest
    metrics[3] = char(1);   // caret slope rise
    cblc += metrics + metrics;
    put16(cblc, 0);
    put16(cblc, 0);
    cblc += std::string("\x10\x10\x20\x01", 4);  // 16 pixels per em, 32 bits, horizontal
    put16(cblc, 0);
    put16(cblc, 0);
    put32(cblc, 8);
    put16(cblc, 1);   // index format 1
    put16(cblc, 17);  // small metrics and PNG
    put32(cblc, 4);
    put32(cblc, 0);
    put32(cblc, std::uint32_t(cbdt.size() - 4));
    t.emplace_back("CBLC", cblc);
    t.emplace_back("CBDT", cbdt);
  } else if (outline == "sbix") {
    const std::string png = pixel_png();
    std::string sbix;
    put16(sbix, 1);
    put16(sbix, 1);
    put32(sbix, 1);
    put32(sbix, 12);
    put16(sbix, 16);  // pixels per em
    put16(sbix, 72);
    put32(sbix, 12);
    put32(sbix, 12 + 8 + std::uint32_t(png.size()));
    put32(sbix, 0);  // origin
    sbix += "png " + png;
    t.emplace_back("sbix", sbix);
  } else {
    t.emplace_back(outline, std::string(16, '\0'));
  }
  return t;
}

struct Name {
  std::uint16_t id;
  std::string text;
  std::uint16_t language = 0x0409;  // Windows en-US
  std::uint16_t platform = 3;
};

struct Os2 {
  std::uint16_t weight_class = 400;
  std::uint16_t width_class = 5;
  std::uint16_t fs_type = 0;
  std::uint16_t family_class = 0;
  std::uint8_t panose[10] = {};
  std::uint16_t selection = 0x40;
  std::uint32_t code_pages1 = 1;
  std::uint32_t code_pages2 = 0;
  std::uint16_t version = 4;
};

struct Axis {
  std::string tag;
  double min, def, max;
  std::uint16_t name_id = 256;
};
struct Instance {
  std::uint16_t name_id;
  std::vector<double> coords;
  std::optional<std::uint16_t> ps_name_id;
};

struct Font {
  std::vector<Name> names;
  std::optional<Os2> os2 = Os2{};
  std::vector<Axis> axes;
  std::vector<Instance> instances;
  bool with_ps_ids = false;
  std::optional<std::string> outline = "glyf";
  std::optional<bool> fixed_pitch;
  std::vector<std::pair<std::string, std::string>> extra;

  std::string name_table() const {
    std::string recs, strings;
    for (const auto& n : names) {
      std::string enc = n.platform == 1 ? n.text : utf16be(n.text);
      put16(recs, n.platform);
      put16(recs, n.platform == 1 ? 0 : 1);
      put16(recs, n.language);
      put16(recs, n.id);
      put16(recs, std::uint32_t(enc.size()));
      put16(recs, std::uint32_t(strings.size()));
      strings += enc;
    }
    std::string t;
    put16(t, 0);
    put16(t, std::uint32_t(names.size()));
    put16(t, std::uint32_t(6 + recs.size()));
    return t + recs + strings;
  }

  std::string os2_table() const {
    const Os2& o = *os2;
    std::string t;
    put16(t, o.version);
    put16(t, 500);  // xAvgCharWidth
    put16(t, o.weight_class);
    put16(t, o.width_class);
    put16(t, o.fs_type);
    while (t.size() < 30) t += '\0';
    put16(t, o.family_class);
    for (auto b : o.panose) t += char(b);
    while (t.size() < 62) t += '\0';
    put16(t, o.selection);
    while (t.size() < 78) t += '\0';
    if (o.version >= 1) {
      put32(t, o.code_pages1);
      put32(t, o.code_pages2);
      while (t.size() < 96) t += '\0';
    }
    return t;
  }

  std::string fvar_table() const {
    std::string t;
    std::uint32_t inst_size = std::uint32_t(4 + 4 * axes.size() + (with_ps_ids ? 2 : 0));
    put16(t, 1);
    put16(t, 0);
    put16(t, 16);
    put16(t, 2);
    put16(t, std::uint32_t(axes.size()));
    put16(t, 20);
    put16(t, std::uint32_t(instances.size()));
    put16(t, inst_size);
    for (const auto& a : axes) {
      t += a.tag;
      put32(t, fixed(a.min));
      put32(t, fixed(a.def));
      put32(t, fixed(a.max));
      put16(t, 0);
      put16(t, a.name_id);
    }
    for (const auto& i : instances) {
      put16(t, i.name_id);
      put16(t, 0);
      for (double c : i.coords) put32(t, fixed(c));
      if (with_ps_ids) put16(t, i.ps_name_id.value_or(0xFFFF));
    }
    return t;
  }

  std::vector<std::pair<std::string, std::string>> tables() const {
    std::vector<std::pair<std::string, std::string>> t;
    if (!names.empty()) t.emplace_back("name", name_table());
    if (os2) t.emplace_back("OS/2", os2_table());
    if (!axes.empty()) t.emplace_back("fvar", fvar_table());
    if (fixed_pitch) {
      std::string post;
      put32(post, 0x00030000);
      put32(post, 0);
      put16(post, 0);
      put16(post, 0);
      put32(post, *fixed_pitch ? 1 : 0);
      post.append(16, '\0');
      t.emplace_back("post", post);
    }
    for (const auto& e : extra) t.push_back(e);
    if (outline)
      for (auto& table : skeleton(*outline)) {
        bool given = false;
        for (const auto& e : extra) given = given || e.first == table.first;
        if (!given) t.push_back(std::move(table));
      }
    return t;
  }

  // The font's bytes, with table offsets counted from `base` (for collections).
  std::string bytes(std::uint32_t base = 0) const {
    const bool cff = outline && (*outline == "CFF " || *outline == "CFF2");
    return font_of(tables(), base, cff ? 0x4F54544F : 0x00010000);
  }
};

inline std::string collection(const std::vector<Font>& fonts) {
  std::string head = "ttcf";
  put32(head, 0x00010000);
  put32(head, std::uint32_t(fonts.size()));
  std::uint32_t at = std::uint32_t(12 + 4 * fonts.size());
  std::string body;
  for (const auto& f : fonts) {
    put32(head, at + std::uint32_t(body.size()));
    body += f.bytes(at + std::uint32_t(body.size()));
  }
  return head + body;
}

// A typical font of one family and style.
inline Font simple(const std::string& family, const std::string& style = "Regular") {
  Font f;
  f.names = {{1, family}, {2, style}, {4, family + " " + style}, {6, family + "-" + style}};
  for (auto& c : f.names.back().text)
    if (c == ' ') c = '-';
  return f;
}

// A naming table whose records share their texts: each group is `count` Windows en-US records of
// one name ID pointing at one text, given as UTF-16BE bytes. Records may share a text of up to
// 64 KiB, so a small table can name far more text than it holds; a long text goes in the last group.
// When the records alone pass 64 KiB, no storage offset reaches past them: the records then name
// the table's own bytes from its start, as a hostile file's do, and only the texts' lengths count.
struct NameGroup {
  std::uint16_t id;
  std::uint32_t count;
  std::string text;
};
inline std::string shared_names(const std::vector<NameGroup>& groups) {
  std::uint32_t records = 0;
  for (const auto& g : groups) records += g.count;
  const bool overlaid = 6 + 12 * records > 0xFFFF;
  std::string t, strings;
  put16(t, 0);
  put16(t, records);
  put16(t, overlaid ? 0 : 6 + 12 * records);
  for (const auto& g : groups) {
    const auto offset = overlaid ? 0 : std::uint32_t(strings.size());
    if (!overlaid) strings += g.text;
    for (std::uint32_t i = 0; i < g.count; ++i) {
      put16(t, 3);
      put16(t, 1);
      put16(t, 0x0409);
      put16(t, g.id);
      put16(t, std::uint32_t(g.text.size()));
      put16(t, offset);
    }
  }
  return t + strings;
}

// Fonts of a few hundred kilobytes whose names would take gigabytes or minutes to decode in full.
namespace hostile {

// 65,535 records of the family name, each naming the same 65,534 bytes.
inline Font crowded_family() {
  Font f;
  f.extra = {{"name", shared_names({{1, 65'535, std::string(65'534, 'A')}})}};
  return f;
}

// 512 named instances, all named by one name ID of 5,000 records of one text of 1,000 letters.
inline Font crowded_instances() {
  Font f;
  f.extra = {{"name", shared_names({{1, 1, utf16be("Crowded Instances")},
                                    {256, 5'000, utf16be(std::string(1'000, 'B'))}})}};
  f.axes = {{"wght", 100, 400, 900}};
  for (int i = 0; i < 512; ++i) f.instances.push_back({256, {100.0 + i}});
  return f;
}

// A collection of 256 copies of one font whose names are each within bounds but many: 128 German
// family names of 1,000 letters, windows into one text at steps of one letter.
inline std::string crowded_collection() {
  std::string letters;
  std::uint32_t seed = 1;
  for (int i = 0; i < 1'128; ++i) {
    seed = seed * 1'103'515'245u + 12'345u;
    letters += char('a' + (seed >> 16) % 26);
  }
  const std::string family = utf16be("Crowded Collection"), text = utf16be(letters);
  std::string t, strings = family + text;
  put16(t, 0);
  put16(t, 129);
  put16(t, 6 + 12 * 129);
  auto record = [&](std::uint16_t language, std::uint32_t offset, std::uint32_t length) {
    put16(t, 3);
    put16(t, 1);
    put16(t, language);
    put16(t, 1);
    put16(t, length);
    put16(t, offset);
  };
  record(0x0409, 0, std::uint32_t(family.size()));
  for (std::uint32_t i = 0; i < 128; ++i) record(0x0407, std::uint32_t(family.size()) + 2 * i, 2'000);
  Font f;
  f.extra = {{"name", t + strings}};
  return collection(std::vector<Font>(256, f));
}

}  // namespace hostile

// A fork holding `fonts` as "sfnt" resources, preceded by a type with `other` resources.
inline std::string resource_fork(const std::vector<std::string>& fonts, const std::string& other_type = {}) {
  std::string data;
  std::vector<std::uint32_t> offsets;
  for (const auto& f : fonts) {
    offsets.push_back(std::uint32_t(data.size()));
    put32(data, std::uint32_t(f.size()));
    data += f;
  }
  std::uint32_t data_at = 256;
  std::uint32_t map_at = data_at + std::uint32_t(data.size());
  std::string map(24, '\0');
  put16(map, 28);  // type list offset
  put16(map, 0);   // name list offset
  std::string types, refs;
  std::uint16_t type_count = other_type.empty() ? 1 : 2;
  std::uint32_t refs_at = 2 + 8u * type_count;
  put16(types, type_count - 1u);
  if (!other_type.empty()) {
    types += other_type;
    put16(types, 0);
    put16(types, refs_at);
    put16(refs, 128);
    put16(refs, 0xFFFF);
    refs += char(0);
    refs += char(0);
    refs += char(0);
    refs += char(0);
    put32(refs, 0);
  }
  types += "sfnt";
  put16(types, std::uint32_t(fonts.size()) - 1u);
  put16(types, refs_at + std::uint32_t(refs.size()));
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    put16(refs, std::uint32_t(128 + i));
    put16(refs, 0xFFFF);
    refs += char(0);
    refs += char(offsets[i] >> 16);
    refs += char(offsets[i] >> 8);
    refs += char(offsets[i]);
    put32(refs, 0);
  }
  map += types + refs;
  std::string fork;
  put32(fork, data_at);
  put32(fork, map_at);
  put32(fork, std::uint32_t(data.size()));
  put32(fork, std::uint32_t(map.size()));
  fork.resize(data_at, '\0');
  return fork + data + map;
}

// The AppleDouble companion file that carries `fork` as a resource fork.
inline std::string apple_double(const std::string& fork) {
  std::string out;
  put32(out, 0x00051607);
  put32(out, 0x00020000);
  out.append(16, '\0');
  put16(out, 1);
  put32(out, 2);
  put32(out, 38);
  put32(out, std::uint32_t(fork.size()));
  return out + fork;
}

}  // namespace font_builder
