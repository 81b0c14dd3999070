#pragma once
// The font index: the records of downloadable font families, the assembled index of one or more
// sources, its errors, and the queries the font store and the font manager ask of it.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tovrin_font_store::index {

struct Language {
  std::string id;
  std::string name;
  std::optional<std::string> autonym;
  std::string script;
  std::uint64_t population = 0;
  bool historical = false;
  bool operator==(const Language&) const = default;
};

struct Script {
  std::string id;
  std::string name;
  bool operator==(const Script&) const = default;
};

struct Sample {
  std::string text;
  std::string method;
  std::string language;
  bool operator==(const Sample&) const = default;
};

using SampleMap = std::map<std::string, Sample>;

struct Axis {
  std::string tag;
  float min = 0;
  float max = 0;
  bool operator==(const Axis&) const = default;
};

struct Instance {
  std::string name;
  std::map<std::string, float> coordinates;
  bool operator==(const Instance&) const = default;
};

struct FontFile {
  std::string path;
  std::uint64_t size = 0;
  std::string sha256;
  std::string style = "normal";
  std::uint16_t weight = 0;
  float width = 100.0f;
  std::vector<Axis> axes;
  std::vector<std::string> postscript;
  std::vector<Instance> instances;
  std::optional<std::uint64_t> list_instance;
  std::optional<std::string> sample_script;
  std::optional<std::string> sample_text;
  std::optional<std::string> repo;
  std::optional<std::string> ref;

  // The file offers weight w upright (italic false) or italic, by its own face or its axes.
  bool has_weight(std::uint16_t w, bool italic) const;
  bool is_italic() const;
  bool operator==(const FontFile&) const = default;
};

struct LicenseFile {
  std::string path;
  std::uint64_t size = 0;
  std::string sha256;
  std::optional<std::string> repo;
  std::optional<std::string> ref;
  bool operator==(const LicenseFile&) const = default;
};

struct Family {
  std::string family;
  std::string source;
  std::string designer;
  std::vector<std::string> categories;
  std::vector<std::string> subsets;
  std::vector<std::uint64_t> languages;
  std::vector<std::string> scripts;
  std::string license;
  std::optional<std::string> license_path;
  std::optional<LicenseFile> license_file;
  std::vector<std::string> tags;
  std::optional<std::string> sample_script;
  std::optional<std::string> copyright;
  std::vector<std::string> reserved_names;
  std::optional<LicenseFile> notice_file;
  std::optional<std::string> upstream;
  std::optional<std::string> repo;
  std::optional<std::string> ref;
  std::vector<FontFile> files;
  std::string dir;        // folder below the store root, set by the document check
  bool mirrored = false;  // the source is curated: the preview mirror may serve its files

  // The file name of the family's licence text, a view into this family.
  std::optional<std::string_view> license_file_name() const;
  bool operator==(const Family&) const = default;
};

struct FontSource {
  std::string key;
  std::string name;
  std::string version;
  std::string commit;
  std::vector<std::string> notes;
  std::vector<std::string> file_urls;
  std::optional<std::string> homepage;
  std::optional<std::string> url;
  std::optional<std::string> repo;
  std::optional<std::string> ref;
  std::uint64_t family_count = 0;
  bool curated = false;
  bool changed = false;
  bool operator==(const FontSource&) const = default;
};

struct SourceProblem {
  std::string source;
  std::string name;
  std::string message;
  bool operator==(const SourceProblem&) const = default;
};

struct IndexError {
  enum class Kind { TooLarge, Read, Version, InvalidEntry, Gzip, Digest };
  Kind kind;
  std::uint64_t limit = 0;  // TooLarge
  std::string text;         // Read, Version, InvalidEntry, Gzip

  static IndexError too_large(std::uint64_t limit) { return {Kind::TooLarge, limit, {}}; }
  static IndexError read(std::string m) { return {Kind::Read, 0, std::move(m)}; }
  static IndexError version(std::string v) { return {Kind::Version, 0, std::move(v)}; }
  static IndexError invalid(std::string m) { return {Kind::InvalidEntry, 0, std::move(m)}; }
  static IndexError gzip(std::string m) { return {Kind::Gzip, 0, std::move(m)}; }
  static IndexError digest() { return {Kind::Digest, 0, {}}; }

  std::string message() const;
  bool operator==(const IndexError&) const = default;
};

struct Unavailable {
  enum class Kind { UnknownFamily, MissingStyle, UnknownPostScript, AmbiguousPostScript };
  Kind kind;
  std::string name;                 // family or PostScript name
  std::string style;                // MissingStyle
  std::vector<std::string> families;  // AmbiguousPostScript

  std::string message() const;
};

// One source's checked contribution to an index; family language entries are positions in `languages`.
struct SourcePart {
  FontSource source;
  std::vector<Language> languages;
  std::vector<Script> scripts;
  SampleMap samples;
  std::vector<Family> families;
};

// The compiled-in index data: a sources list, its expected digest, and the gzip documents it names.
struct BuiltinData {
  std::string_view sources;
  std::string_view sources_sha256;
  std::vector<std::pair<std::string_view, std::string_view>> documents;  // (gz_path, gzip bytes)
};
const BuiltinData& builtin_data();

// The most bytes a decompressed index may have.
inline constexpr std::uint64_t MAX_INDEX_BYTES = 33'554'432;

class Index {
 public:
  std::vector<FontSource> sources;
  std::vector<SourceProblem> problems;
  std::vector<Language> languages;
  std::vector<Script> scripts;
  std::vector<SampleMap> source_samples;
  std::vector<Family> families;
  std::unordered_map<std::string, std::vector<std::size_t>> by_name;
  std::unordered_map<std::string, std::vector<std::pair<std::size_t, std::size_t>>> by_postscript;
  SampleMap samples;

  static Index assemble(std::vector<SourcePart> parts, std::vector<SourceProblem> problems);
  static Index merge(std::vector<Index> indexes);
  static Index with_problems(Index index, std::vector<SourceProblem> problems);

  // The index compiled into the program. Decoded once per process; later calls share that result.
  static const std::expected<Index, IndexError>& bundled();
  // Decodes built-in data afresh (bundled() does this once with the compiled-in data).
  static std::expected<Index, IndexError> decode_builtin(const BuiltinData& data);
  static std::expected<Index, IndexError> from_user_bytes(std::string_view bytes, std::string_view address);

  std::vector<std::string> urls(const Family& family, std::string_view path, const std::optional<std::string>& repo,
                                const std::optional<std::string>& ref) const;
  std::vector<std::string> license_urls(const Family& family) const;
  std::vector<const Family*> families_named(std::string_view name) const;
  std::optional<std::string_view> sample_text(const Family& family, const FontFile& file) const;
};

// Size-limited gzip decompression of an index document.
std::expected<std::string, IndexError> gunzip(std::string_view gz);

// The full Unicode lowercase form of a text.
std::string lowercase(std::string_view text);
// lowercase(a) == lowercase(b), without building either when both are ASCII.
bool same_lowercase(std::string_view a, std::string_view b);

// Files of `requested` that an install still has to download, given the installed record's files
// (name and sha256) and the family's folder in the store.
struct InstalledFile {
  std::string name;
  std::string sha256;
};
std::vector<const FontFile*> files_to_install(const std::vector<FontFile>& requested,
                                              const std::vector<InstalledFile>* installed,
                                              const std::string& family_folder);

}  // namespace tovrin_font_store::index
