// Builds the compiled-in font index at build time: two index documents describing the font files
// given on the command line, their gzip forms, the sources list naming them, and a C++ source that
// embeds all of it. The output depends only on the inputs (and the ICU data), byte for byte.
//
// A family is named as the font catalog names its faces, so that an installed file is found by
// its family; its scripts are those whose letters its faces map, and its languages those of its
// scripts that ICU knows.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>
#include <zlib.h>

#include <tovrin_font_catalog/scan.hpp>
#include <tovrin_font_store/samples.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return s.str();
}

void write(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string sha256(const std::string& bytes) {
  std::array<unsigned char, 32> md{};
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), md.data(), &len, EVP_sha256(), nullptr);
  std::string hex;
  char buf[3];
  for (auto b : md) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    hex += buf;
  }
  return hex;
}

// gzip with a fixed header (no name, no time), so equal input gives equal bytes.
std::string gzip(const std::string& bytes) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate failed");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string folder_of(const std::string& name) {
  std::string out;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The name the font catalog gives the file's face.
std::optional<std::string> catalog_family(const std::string& bytes, const fs::path& file) {
  namespace scan = tovrin_font_catalog::scan;
  const auto faces = scan::data_faces(bytes, 1, file, scan::Source::System);
  if (faces.empty()) return std::nullopt;
  return faces.front().info.family;
}

class FreeType {
 public:
  FreeType() {
    if (FT_Init_FreeType(&lib_) != 0) throw std::runtime_error("FreeType does not start");
  }
  ~FreeType() { FT_Done_FreeType(lib_); }
  FreeType(const FreeType&) = delete;
  FreeType& operator=(const FreeType&) = delete;

  // The characters the face's Unicode map covers.
  void characters(const std::string& bytes, std::set<UChar32>& out) const {
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(lib_, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()), 0,
                           &face) != 0)
      throw std::runtime_error("FreeType cannot read a face");
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
      FT_UInt glyph = 0;
      for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0; c = FT_Get_Next_Char(face, c, &glyph))
        out.insert(static_cast<UChar32>(c));
    }
    FT_Done_Face(face);
  }

  // The category the face gives itself: pictures in a colour table are a display face; else its
  // OS/2 family class, else its PANOSE classification of Latin text; none where it says nothing.
  std::optional<std::string> category(const std::string& bytes) const {
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(lib_, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()), 0,
                           &face) != 0)
      throw std::runtime_error("FreeType cannot read a face");
    std::optional<std::string> out;
    const auto has_table = [&](FT_ULong tag) {
      FT_ULong length = 0;
      return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0;
    };
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (has_table(FT_MAKE_TAG('C', 'O', 'L', 'R')) || has_table(FT_MAKE_TAG('C', 'B', 'D', 'T')) ||
        has_table(FT_MAKE_TAG('s', 'b', 'i', 'x')) || has_table(FT_MAKE_TAG('S', 'V', 'G', ' '))) {
      out = "DISPLAY";
    } else if (os2 != nullptr) {
      out = family_class_category(static_cast<unsigned>(os2->sFamilyClass) >> 8U);
      if (!out) out = panose_category(os2->panose);
    }
    FT_Done_Face(face);
    return out;
  }

 private:
  // The class byte of OS/2 sFamilyClass: the serif classes, sans serif, ornamentals and scripts.
  static std::optional<std::string> family_class_category(unsigned family_class) {
    switch (family_class) {
      case 1:
      case 2:
      case 3:
      case 4:
      case 5:
      case 7: return "SERIF";
      case 8: return "SANS_SERIF";
      case 9: return "DISPLAY";
      case 10: return "HANDWRITING";
      default: return std::nullopt;
    }
  }
  // PANOSE: the family kind, then for Latin text its proportion (monospaced) and serif style.
  static std::optional<std::string> panose_category(const FT_Byte (&panose)[10]) {
    switch (panose[0]) {
      case 2:
        if (panose[3] == 9) return "MONOSPACE";
        if (panose[1] >= 2 && panose[1] <= 10) return "SERIF";
        if (panose[1] >= 11 && panose[1] <= 15) return "SANS_SERIF";
        return std::nullopt;
      case 3: return "HANDWRITING";
      case 4: return "DISPLAY";
      default: return std::nullopt;
    }
  }

  FT_Library lib_ = nullptr;
};

// A handful of a script's letters (a sign shared with a neighbour, a letter borrowed for a
// transliteration, a few combining marks) does not make a face a font of that script. The smallest
// scripts have some twenty.
constexpr std::size_t SCRIPT_LETTERS = 10;

// Scripts by how many of their letters and marks the characters hold, most first. Characters of no
// one script (punctuation, symbols, digits) and mathematical letters say nothing of a writing.
std::vector<std::string> scripts_of(const std::set<UChar32>& characters) {
  std::map<std::string, std::size_t> letters;
  for (const UChar32 c : characters) {
    if ((U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)) == 0 || u_hasBinaryProperty(c, UCHAR_MATH)) continue;
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    if (U_FAILURE(status) || script == USCRIPT_COMMON || script == USCRIPT_INHERITED || script == USCRIPT_UNKNOWN)
      continue;
    ++letters[uscript_getShortName(script)];
  }
  std::vector<std::pair<std::string, std::size_t>> ranked(letters.begin(), letters.end());
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::string> out;
  for (const auto& [code, n] : ranked)
    if (n >= SCRIPT_LETTERS) out.push_back(code);
  return out;
}

std::string utf8(const UChar* text, int32_t length) {
  std::string out(static_cast<std::size_t>(length) * 3 + 1, '\0');
  int32_t written = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &written, text, length, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(written));
  return out;
}

struct Subtags {
  std::string language, script, region;
};

// ICU's likely subtags for a tag: "und_Laoo" -> lo, Laoo, LA.
Subtags likely(const std::string& tag) {
  char full[ULOC_FULLNAME_CAPACITY];
  char language[ULOC_LANG_CAPACITY];
  char script[ULOC_SCRIPT_CAPACITY];
  char region[ULOC_COUNTRY_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  uloc_addLikelySubtags(tag.c_str(), full, sizeof full, &status);
  uloc_getLanguage(full, language, sizeof language, &status);
  uloc_getScript(full, script, sizeof script, &status);
  uloc_getCountry(full, region, sizeof region, &status);
  if (U_FAILURE(status)) return {};
  return {language, script, region};
}

// ICU's English name of a locale by one of its display functions; empty when it has none.
template <class Display>
std::string english(Display display, const std::string& locale) {
  UChar name[256];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = display(locale.c_str(), "en", name, 256, &status);
  return U_SUCCESS(status) && n > 0 ? utf8(name, n) : std::string();
}

struct LanguageInfo {
  std::string id;
  std::string code;
  std::string script;
  std::string name;              // "Sanskrit"
  std::string name_with_script;  // "Sanskrit (Grantha)"
  bool usual = true;             // the script is the one the language is usually written in
};

// The language ICU takes a text in the script for, when it names one: Lao for Laoo.
std::optional<LanguageInfo> language_of(const std::string& script) {
  const Subtags guess = likely("und_" + script);
  if (guess.script != script || guess.language.empty() || guess.language == "und") return std::nullopt;
  // For a script it has no data for, ICU answers its root's language and region with the script
  // kept: no language at all.
  const Subtags root = likely("und");
  if (script != root.script && guess.language == root.language && guess.region == root.region) return std::nullopt;
  const std::string& code = guess.language;
  const std::string name = english(uloc_getDisplayLanguage, code);
  if (name.empty() || name == code) return std::nullopt;  // ICU has only the code
  return LanguageInfo{code + "_" + script, code, script, name, english(uloc_getDisplayName, code + "_" + script),
                      likely(code).script == script};
}

std::string script_name(const std::string& code) {
  std::string name = uscript_getName(static_cast<UScriptCode>(u_getPropertyValueEnum(UCHAR_SCRIPT, code.c_str())));
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

struct Face {
  fs::path file;
  std::string bytes;
  std::string stem;
  std::string style;
};

struct FamilyFacts {
  std::vector<Face> faces;
  std::vector<std::string> scripts;
  std::optional<std::string> category;
};

// The languages, scripts and samples tables the families point into, one set for both documents.
struct Tables {
  std::vector<LanguageInfo> languages;
  std::map<std::string, std::size_t> language_at;  // by script
  std::set<std::string> scripts;

  explicit Tables(const std::map<std::string, FamilyFacts>& families) {
    for (const auto& [name, facts] : families) scripts.insert(facts.scripts.begin(), facts.scripts.end());
    std::map<std::string, std::size_t> scripts_of_code;
    for (const auto& script : scripts) {
      if (auto language = language_of(script)) {
        ++scripts_of_code[language->code];
        languages.push_back(std::move(*language));
      }
    }
    // A language found in several scripts is told apart by the script, but where it is at home.
    for (auto& l : languages)
      if (scripts_of_code[l.code] > 1 && !l.usual) l.name = l.name_with_script;
    // Its home script first: the panel takes the first language of a code for the reader's own.
    std::stable_sort(languages.begin(), languages.end(), [](const LanguageInfo& a, const LanguageInfo& b) {
      return a.usual != b.usual ? a.usual : a.id < b.id;
    });
    for (std::size_t i = 0; i < languages.size(); ++i) language_at[languages[i].script] = i;
  }

  Json into(Json doc) const {
    Json langs = Json::array(), scripts_json = Json::array(), samples = Json::object();
    for (const auto& l : languages)
      langs.push_back({{"id", l.id}, {"name", l.name}, {"script", l.script}, {"population", 1000000}});
    for (const auto& s : scripts) scripts_json.push_back({{"id", s}, {"name", script_name(s)}});
    // The same sentences the fonts panel falls back to, for every script that has one.
    for (const auto& script : scripts) {
      const auto text = tovrin_font_store::samples::for_script(script);
      if (!text || !language_at.contains(script)) continue;
      samples[script] = {{"text", *text}, {"method", "fixed"}, {"language", languages[language_at.at(script)].id}};
    }
    doc["languages"] = langs;
    doc["scripts"] = scripts_json;
    doc["samples"] = samples;
    return doc;
  }
};

Json family_json(const std::string& name, const FamilyFacts& facts, const Tables& tables, bool collection,
                 const std::string& commit) {
  Json files = Json::array();
  for (const auto& face : facts.faces) {
    const bool bold = face.style.find("Bold") != std::string::npos;
    const bool italic = face.style.find("Italic") != std::string::npos;
    const std::string path = (collection ? "ofl/" + folder_of(name) + "/" : "fonts/") + face.file.filename().string();
    files.push_back({{"path", path},
                     {"size", face.bytes.size()},
                     {"sha256", sha256(face.bytes)},
                     {"style", italic ? "italic" : "normal"},
                     {"weight", bold ? 700 : 400},
                     {"postscript", Json::array({face.stem + "-" + face.style})}});
  }
  Json languages = Json::array();
  for (const auto& script : facts.scripts)
    if (const auto at = tables.language_at.find(script); at != tables.language_at.end()) languages.push_back(at->second);
  Json family = {{"family", name},
                 {"designer", "Google"},
                 {"categories", facts.category ? Json::array({*facts.category}) : Json::array()},
                 {"languages", languages},
                 {"scripts", facts.scripts},
                 {"license", "OFL"},
                 {"license_path", (collection ? "ofl/" + folder_of(name) + "/" : "licenses/") + "OFL.txt"}};
  if (!facts.scripts.empty()) family["sample_script"] = facts.scripts.front();
  family["files"] = files;
  if (!collection) family["ref"] = commit;
  return family;
}

std::string cpp_bytes(const std::string& name, const std::string& bytes) {
  std::string out = "const unsigned char " + name + "[] = {";
  char buf[8];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 24 == 0) out += "\n    ";
    std::snprintf(buf, sizeof buf, "0x%02x,", static_cast<unsigned char>(bytes[i]));
    out += buf;
  }
  return out + "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc < 5) {
      std::cerr << "usage: font_index_gen OUT_DIR BASE_URL MIRROR_URL FONT_FILE...\n";
      return 2;
    }
    const fs::path out = argv[1];
    const std::string base = argv[2], mirror = argv[3];
    const FreeType freetype;
    std::map<std::string, FamilyFacts> families;
    std::map<std::string, std::set<UChar32>> characters;
    for (int i = 4; i < argc; ++i) {
      const fs::path f = argv[i];
      std::string bytes = read(f);
      const auto family = catalog_family(bytes, f);
      if (!family) {
        std::cerr << "font_index_gen: " << f.string() << " has no face the font catalog reads; left out\n";
        continue;
      }
      freetype.characters(bytes, characters[*family]);
      const std::string name = f.stem().string();
      const auto dash = name.rfind('-');
      families[*family].faces.push_back(
          {f, std::move(bytes), name.substr(0, dash), dash == std::string::npos ? "Regular" : name.substr(dash + 1)});
    }
    for (auto& [name, facts] : families) {
      facts.scripts = scripts_of(characters[name]);
      std::sort(facts.faces.begin(), facts.faces.end(), [](const Face& a, const Face& b) { return a.file < b.file; });
      // The regular face speaks for the family, else the first.
      const auto regular =
          std::find_if(facts.faces.begin(), facts.faces.end(), [](const Face& f) { return f.style == "Regular"; });
      facts.category = freetype.category((regular != facts.faces.end() ? *regular : facts.faces.front()).bytes);
    }
    const Tables tables(families);
    const std::string commit(40, '0');
    Json collection = {{"schema", 1}, {"version", "1.2"}, {"source", "google/fonts"}, {"commit", commit},
                       {"base_url", base + "google-fonts/"}, {"fallback_base_url", mirror + "google-fonts/"}};
    Json extras = {{"schema", 1}, {"version", "1.2"}, {"source", "tovrin/extras"}, {"commit", commit},
                   {"source_info",
                    {{"id", "tovrin/extras"}, {"name", "Tovrin Extras"}, {"curated", true},
                     {"file_urls", Json::array({base + "extras/{ref}/{path}", mirror + "extras/{ref}/{path}"})}}}};
    collection = tables.into(collection);
    extras = tables.into(extras);
    Json big = Json::array(), small = Json::array();
    for (const auto& [name, facts] : families) {
      const bool serif = name.find("Serif") != std::string::npos;
      (serif ? small : big).push_back(family_json(name, facts, tables, !serif, commit));
    }
    collection["families"] = big;
    extras["families"] = small;

    struct Doc {
      std::string source, name, path, gz_path, json, gz;
    };
    std::vector<Doc> docs = {{"google/fonts", "Google Fonts", "index/google-fonts.json", "index/google-fonts.json.gz",
                              collection.dump(), {}},
                             {"tovrin/extras", "Tovrin Extras", "index/extras.json", "index/extras.json.gz",
                              extras.dump(), {}}};
    Json sources = {{"schema", 1}, {"version", "1.2"}, {"indexes", Json::array()}};
    for (auto& d : docs) {
      d.gz = gzip(d.json);
      sources["indexes"].push_back({{"source", d.source}, {"name", d.name}, {"curated", true}, {"path", d.path},
                                    {"size", d.json.size()}, {"sha256", sha256(d.json)}, {"gz_path", d.gz_path},
                                    {"gz_size", d.gz.size()}, {"gz_sha256", sha256(d.gz)}, {"commit", commit}});
    }
    const std::string sources_text = sources.dump(2) + "\n";

    fs::create_directories(out / "index");
    write(out / "sources.json", sources_text);
    for (const auto& d : docs) {
      write(out / d.path, d.json);
      write(out / d.gz_path, d.gz);
    }

    std::string cpp = "// Generated at build time by font_index_gen.\n#include \"tovrin_font_store/index.hpp\"\n\n"
                      "namespace tovrin_font_store::index {\nnamespace {\n";
    cpp += cpp_bytes("SOURCES", sources_text);
    for (std::size_t i = 0; i < docs.size(); ++i) cpp += cpp_bytes("DOC" + std::to_string(i), docs[i].gz);
    cpp += "template <std::size_t N>\nstd::string_view view(const unsigned char (&a)[N]) {\n"
           "  return {reinterpret_cast<const char*>(a), N};\n}\n}  // namespace\n\n"
           "const BuiltinData& builtin_data() {\n  static const BuiltinData data{view(SOURCES), \"" +
           sha256(sources_text) + "\", {";
    for (std::size_t i = 0; i < docs.size(); ++i)
      cpp += "{\"" + docs[i].gz_path + "\", view(DOC" + std::to_string(i) + ")}, ";
    cpp += "}};\n  return data;\n}\n\n}  // namespace tovrin_font_store::index\n";
    const fs::path cpp_path = out / "builtin_data.cpp";
    // Leave an unchanged file alone so the build does not recompile it.
    std::error_code ec;
    if (!fs::exists(cpp_path, ec) || read(cpp_path) != cpp) write(cpp_path, cpp);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "font_index_gen: " << e.what() << "\n";
    return 1;
  }
}
