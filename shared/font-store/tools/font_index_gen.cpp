// Builds the compiled-in font index at build time: two index documents describing the font files
// given on the command line, their gzip forms, the sources list naming them, and a C++ source that
// embeds all of it. The output depends only on the inputs, byte for byte.

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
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

// "NotoSansArabic" -> "Noto Sans Arabic"
std::string family_name(const std::string& stem) {
  std::string out;
  for (std::size_t i = 0; i < stem.size(); ++i) {
    const char c = stem[i];
    if (i > 0 && std::isupper(static_cast<unsigned char>(c)) && !std::isupper(static_cast<unsigned char>(stem[i - 1])))
      out += ' ';
    out += c;
  }
  return out;
}

std::string folder_of(const std::string& stem) {
  std::string out;
  for (char c : stem)
    if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct ScriptInfo {
  const char* word;
  const char* id;
  const char* name;
  const char* language;
  const char* language_name;
  const char* sample;
};

const std::vector<ScriptInfo> SCRIPTS = {
    {"Arabic", "Arab", "Arabic", "ar_Arab", "Arabic", "\xd9\x86\xd8\xb5 \xd8\xad\xd9\x83\xd9\x8a\xd9\x85"},
    {"Armenian", "Armn", "Armenian", "hy_Armn", "Armenian", "\xd4\xb2\xd5\xa1\xd6\x80\xd5\xa5\xd6\x82"},
    {"Bengali", "Beng", "Bengali", "bn_Beng", "Bengali", "\xe0\xa6\xac\xe0\xa6\xbe\xe0\xa6\x82\xe0\xa6\xb2\xe0\xa6\xbe"},
    {"Devanagari", "Deva", "Devanagari", "hi_Deva", "Hindi", "\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87"},
    {"Georgian", "Geor", "Georgian", "ka_Geor", "Georgian", "\xe1\x83\x92\xe1\x83\x90\xe1\x83\x9b\xe1\x83\x90\xe1\x83\xa0\xe1\x83\xaf\xe1\x83\x9d\xe1\x83\x91\xe1\x83\x90"},
    {"Hebrew", "Hebr", "Hebrew", "he_Hebr", "Hebrew", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"},
    {"Thai", "Thai", "Thai", "th_Thai", "Thai", "\xe0\xb8\xaa\xe0\xb8\xa7\xe0\xb8\xb1\xe0\xb8\xaa\xe0\xb8\x94\xe0\xb8\xb5"},
};
const ScriptInfo LATIN = {"", "Latn", "Latin", "en_Latn", "English", "The quick brown fox jumps over the lazy dog"};

const ScriptInfo& script_of(const std::string& name) {
  for (const auto& s : SCRIPTS)
    if (name.find(s.word) != std::string::npos) return s;
  return LATIN;
}

Json tables(Json doc) {
  Json languages = Json::array(), scripts = Json::array(), samples = Json::object();
  std::vector<ScriptInfo> all = SCRIPTS;
  all.insert(all.begin(), LATIN);
  for (const auto& s : all) {
    languages.push_back({{"id", s.language}, {"name", s.language_name}, {"script", s.id}, {"population", 1000000}});
    scripts.push_back({{"id", s.id}, {"name", s.name}});
    samples[s.id] = {{"text", s.sample}, {"method", "fixed"}, {"language", s.language}};
  }
  doc["languages"] = languages;
  doc["scripts"] = scripts;
  doc["samples"] = samples;
  return doc;
}

std::size_t language_position(const ScriptInfo& s) {
  if (&s == &LATIN) return 0;
  return static_cast<std::size_t>(&s - SCRIPTS.data()) + 1;
}

struct Face {
  fs::path file;
  std::string stem;
  std::string style;
};

Json family_json(const std::string& stem, const std::vector<Face>& faces, bool collection, const std::string& commit) {
  const std::string name = family_name(stem);
  const ScriptInfo& script = script_of(name);
  Json files = Json::array();
  for (const auto& face : faces) {
    const std::string bytes = read(face.file);
    const bool bold = face.style.find("Bold") != std::string::npos;
    const bool italic = face.style.find("Italic") != std::string::npos;
    const std::string path = (collection ? "ofl/" + folder_of(stem) + "/" : "fonts/") + face.file.filename().string();
    files.push_back({{"path", path},
                     {"size", bytes.size()},
                     {"sha256", sha256(bytes)},
                     {"style", italic ? "italic" : "normal"},
                     {"weight", bold ? 700 : 400},
                     {"postscript", Json::array({stem + "-" + face.style})}});
  }
  Json family = {{"family", name},
                 {"designer", "Google"},
                 {"categories", Json::array({name.find("Serif") != std::string::npos ? "SERIF" : "SANS_SERIF"})},
                 {"languages", Json::array({language_position(script)})},
                 {"scripts", Json::array({script.id})},
                 {"license", "OFL"},
                 {"license_path", (collection ? "ofl/" + folder_of(stem) + "/" : "licenses/") + "OFL.txt"},
                 {"sample_script", script.id},
                 {"files", files}};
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
    std::map<std::string, std::vector<Face>> by_stem;
    for (int i = 4; i < argc; ++i) {
      const fs::path f = argv[i];
      const std::string name = f.stem().string();
      const auto dash = name.rfind('-');
      by_stem[name.substr(0, dash)].push_back({f, name.substr(0, dash), dash == std::string::npos ? "Regular" : name.substr(dash + 1)});
    }
    const std::string commit(40, '0');
    Json collection = {{"schema", 1}, {"version", "1.2"}, {"source", "google/fonts"}, {"commit", commit},
                       {"base_url", base + "google-fonts/"}, {"fallback_base_url", mirror + "google-fonts/"}};
    Json extras = {{"schema", 1}, {"version", "1.2"}, {"source", "tovrin/extras"}, {"commit", commit},
                   {"source_info",
                    {{"id", "tovrin/extras"}, {"name", "Tovrin Extras"}, {"curated", true},
                     {"file_urls", Json::array({base + "extras/{ref}/{path}", mirror + "extras/{ref}/{path}"})}}}};
    collection = tables(collection);
    extras = tables(extras);
    Json big = Json::array(), small = Json::array();
    for (auto& [stem, faces] : by_stem) {
      std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.file < b.file; });
      const bool serif = stem.find("Serif") != std::string::npos;
      (serif ? small : big).push_back(family_json(stem, faces, !serif, commit));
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
