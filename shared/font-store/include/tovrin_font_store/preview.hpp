#pragma once
// Keys of the preview service's font subsets: their paths, addresses and character sets.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovrin_font_store::preview {

// The first 12 lowercase hexadecimal digits of a sample text's SHA-256.
class SampleHash {
 public:
  static SampleHash of(std::string_view text);
  // Only the 12 lowercase hexadecimal digits `of` makes: the text goes into a service path.
  static std::optional<SampleHash> parse(std::string_view text);
  const std::string& text() const { return text_; }
  bool operator==(const SampleHash&) const = default;

 private:
  explicit SampleHash(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// Ascending Unicode scalar values without repeats.
class Codepoints {
 public:
  Codepoints() = default;
  static Codepoints from_text(std::string_view utf8);
  static Codepoints from_values(std::vector<char32_t> values);
  std::string encode() const;
  const std::vector<char32_t>& values() const { return values_; }
  std::size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }
  bool operator==(const Codepoints&) const = default;

 private:
  std::vector<char32_t> values_;
};

struct Ascii {
  bool operator==(const Ascii&) const = default;
};

using Subset = std::variant<SampleHash, Ascii, Codepoints>;

inline constexpr std::size_t MAX_CODEPOINTS = 256;

class PreviewKey {
 public:
  static std::optional<PreviewKey> make(std::string_view file_sha256, bool variable, Subset subset);

  const std::string& file_sha256() const { return file_sha256_; }
  bool variable() const { return variable_; }
  const Subset& subset() const { return subset_; }

  std::string path() const;
  std::string url(std::string_view base) const;
  bool operator==(const PreviewKey&) const = default;

 private:
  PreviewKey(std::string sha, bool variable, Subset subset)
      : file_sha256_(std::move(sha)), variable_(variable), subset_(std::move(subset)) {}
  std::string file_sha256_;
  bool variable_ = false;
  Subset subset_;
};

struct PreviewError {
  enum class Kind { Off, NoService, Failed, NotFound, NotAFont };
  Kind kind;
  std::string text;  // Failed only
  std::string message() const;
  bool operator==(const PreviewError&) const = default;
};

}  // namespace tovrin_font_store::preview

template <>
struct std::hash<tovrin_font_store::preview::PreviewKey> {
  std::size_t operator()(const tovrin_font_store::preview::PreviewKey& key) const noexcept;
};
