#pragma once
// Reading one font index document: decoding, the checks of every value, and the small rules that
// the sources list, the queries and the font store reuse.

#include "tovrin_font_store/index.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_json {
class Shape;
}

namespace tovrin_font_store::source {

struct RawSourceInfo {
  std::string id;
  std::string name;
  std::optional<std::string> homepage;
  bool curated = false;
  std::vector<std::string> file_urls;
};

struct Raw {
  std::string version;
  std::string source;
  std::string commit;
  std::optional<std::string> base_url;
  std::optional<std::string> fallback_base_url;
  std::optional<RawSourceInfo> source_info;
  std::optional<std::string> repo;
  std::optional<std::string> ref;
  std::vector<index::Language> languages;
  std::vector<index::Script> scripts;
  index::SampleMap samples;
  std::vector<index::Family> families;
};

// Decoding from a parsed tree (strings are moved out of it). The error is the decoder's message.
std::expected<Raw, std::string> decode_raw(nlohmann::json& tree);
std::expected<index::Family, std::string> decode_family(nlohmann::json& tree);
// The members the decoders read, of a document and of a family record: a document is read to this
// shape, and what else it holds is read past without being built.
const tovrin_json::Shape& document_shape();
const tovrin_json::Shape& family_shape();

// The built-in default source.
inline constexpr std::string_view DEFAULT_ID = "google/fonts";
inline constexpr std::string_view DEFAULT_NAME = "Google Fonts";

// What every family check of one document shares.
struct DocContext {
  std::optional<std::string> repo;
  std::optional<std::string> ref;
  std::string id;
  std::string key;
  std::string folder;
  std::vector<std::string> templates;
  std::size_t language_count = 0;
  bool collection_layout = false;
  bool curated = false;
};

std::expected<index::Index, index::IndexError> parse(std::string_view text,
                                                     const std::optional<std::string>& address = std::nullopt);
std::expected<void, index::IndexError> check_family(index::Family& family, const DocContext& context);

std::expected<void, index::IndexError> check_str(std::string_view label, std::string_view text);
std::expected<void, index::IndexError> check_version(std::string_view version);
std::expected<std::string, index::IndexError> check_path(std::string_view path);
std::string encode_path(std::string_view path);
std::expected<void, index::IndexError> check_template(std::string_view tmpl);
std::expected<std::vector<std::string>, index::IndexError> fill(const std::vector<std::string>& templates,
                                                                std::string_view path,
                                                                const std::optional<std::string>& repo,
                                                                const std::optional<std::string>& ref);
bool is_repo(std::string_view text);
std::expected<void, index::IndexError> check_repo_ref(std::string_view label, const std::optional<std::string>& repo,
                                                      const std::optional<std::string>& ref);
std::optional<std::string> https_host(std::string_view address);
bool is_source_url(std::string_view address);
std::string slug(std::string_view text);
std::string user_slug(std::string_view text);
bool safe_dir(std::string_view text);
std::expected<std::string, index::IndexError> google_dir(const index::Family& family);
index::IndexError invalid(std::string_view text);

// A text cut to its first 120 characters, for messages.
std::string cut(std::string_view text);

}  // namespace tovrin_font_store::source
