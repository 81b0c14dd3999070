#pragma once
// Word sets of a module, translated through the catalogs.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <variant>

#include "tovrin_i18n/i18n.hpp"

namespace tovrin_i18n::words {

// The next value of the library's generation counter, which tells one made word handle, number
// format or date format from another. Starts at 1 in each process and only grows.
std::uint64_t next_generation();

// One translatable text; all three parts are the program's static texts.
struct Word {
  std::string_view id;
  std::string_view english;
  std::string_view context;
  bool operator==(const Word&) const = default;
};

struct WordHash {
  std::size_t operator()(const Word& w) const noexcept;
};

// A word whose English text is the "other" form, with its English "one" form.
struct CountedWord {
  Word word;
  std::string_view one;
};

using SharedText = std::shared_ptr<const std::string>;

// The text to show: a translation of its own, or the word's English text borrowed.
struct Text {
  std::variant<std::string_view, std::string> value;
  std::string_view view() const;
  bool translated() const { return value.index() == 1; }
};

struct Lookup {
  std::function<std::optional<std::string>(const Word&)> translate;
  std::mutex memo_mutex;
  std::unordered_map<Word, SharedText, WordHash> memo;  // a null text: no translation
};

using Counting = std::function<std::string(std::string_view key, std::uint64_t n, std::string_view one,
                                           std::string_view other)>;

class Words;

// A plain record of texts that can be made in English and re-made in a handle's language.
template <typename T>
concept WordSet = requires(T set, const Words& words) {
  { T::english() } -> std::same_as<T>;
  { T::localized_in(std::move(set), words) } -> std::same_as<T>;
};

// The word sets made for one handle, by type.
class SetCache {
 public:
  std::mutex mutex;
  std::unordered_map<std::type_index, std::shared_ptr<const void>> sets;
};

class Words {
 public:
  // English everywhere.
  Words();
  static Words from_i18n(std::shared_ptr<const I18n> service, Lang lang);

  // Shares the lookup, the counting and the generation, with word sets of its own.
  Words(const Words& other);
  Words& operator=(const Words& other);
  Words(Words&&) noexcept = default;
  Words& operator=(Words&&) noexcept = default;

  Text get(const Word& word) const;
  // The translation when there is one, else null; remembered per word.
  SharedText translated_label(const Word& word) const;
  std::string counted(const CountedWord& word, std::uint64_t n, std::string_view written_n) const;

  template <WordSet T>
  std::shared_ptr<const T> set() const {
    std::lock_guard lock{sets_->mutex};
    auto& slot = sets_->sets[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<const T>(T::localized_in(T::english(), *this));
    return std::static_pointer_cast<const T>(slot);
  }

  std::uint64_t generation() const { return generation_; }

 private:
  std::unique_ptr<SetCache> sets_;
  std::shared_ptr<const Counting> counting_;
  std::shared_ptr<Lookup> lookup_;
  std::uint64_t generation_ = 0;
};

// The placeholder names of an English text that a translation must keep.
std::vector<std::string_view> guarded_placeholders(std::string_view english);

}  // namespace tovrin_i18n::words
