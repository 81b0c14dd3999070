/*
 * Supplies words in English or translated. A Words handle made by from_i18n looks them up through
 * closures over the shared service; get() checks the result and falls back to English,
 * translated_label() remembers it, and counted() picks the form for a number. Copies share the
 * lookup, its memo and the generation, but each has its own set cache.
 */
#include "tovrin_i18n/words.hpp"

#include <atomic>
#include <set>

#include <tovrin_log/log.hpp>

#include "tovrin_i18n/catalog.hpp"
#include "tovrin_i18n/message.hpp"
#include "tovrin_i18n/utf8.hpp"

namespace tovrin_i18n::words {

std::uint64_t next_generation() {
  static std::atomic<std::uint64_t> NEXT{1};  // 0 is left for English word-set records
  // Only the counter's own values matter, not the order of other memory accesses, so relaxed
  // ordering is enough.
  return NEXT.fetch_add(1, std::memory_order_relaxed);
}

namespace {

bool is_name_char(char32_t c) { return c == '_' || utf8::is_letter_or_number(c); }

bool is_name(std::string_view text) {
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size();) {
    if (!is_name_char(utf8::next(text, i))) return false;
  }
  return true;
}

// Keys already reported for a rejected translation, for the whole process.
void warn_once(std::string_view key, std::string_view translation, std::string_view english, bool extra) {
  static std::mutex MUTEX;
  static std::set<std::string, std::less<>> WARNED;
  {
    // The lock covers the set only, so logging runs without it. A key is reported once, whichever
    // translation or problem comes later.
    std::lock_guard lock{MUTEX};
    if (!WARNED.emplace(key).second) return;
  }
  tovrin_log::warn("tovrin_i18n::words", "translation of {} ignored: {} {} a placeholder of {}", catalog::quoted(key),
                   catalog::quoted(translation), extra ? "adds" : "lacks", catalog::quoted(english));
}

bool has_placeholder(std::string_view text, std::string_view name) {
  std::string wanted;
  wanted.reserve(name.size() + 2);
  wanted.append("{").append(name).append("}");
  return text.find(wanted) != std::string_view::npos;
}

}  // namespace

// Each field is mixed into the running seed, so the same text as id or as context usually hashes
// differently.
std::size_t WordHash::operator()(const Word& w) const noexcept {
  std::hash<std::string_view> h;
  std::size_t seed = h(w.id);
  seed ^= h(w.english) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  seed ^= h(w.context) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  return seed;
}

// For an owned translation the view points into this Text and must not outlive it.
std::string_view Text::view() const {
  if (const auto* borrowed = std::get_if<std::string_view>(&value)) return *borrowed;
  return std::get<std::string>(value);
}

// Collects names in order, with repetitions, as views into the argument. A brace followed by
// another opener before its closer is skipped: "{a {b} {x y}" gives only "b", since "x y" is not a
// name.
std::vector<std::string_view> guarded_placeholders(std::string_view english) {
  std::vector<std::string_view> names;
  std::size_t i = 0;
  for (;;) {
    std::size_t open = english.find('{', i);
    if (open == std::string_view::npos) break;
    std::size_t next_open = english.find('{', open + 1);
    std::size_t close = english.find('}', open + 1);
    if (close != std::string_view::npos && (next_open == std::string_view::npos || close < next_open)) {
      std::string_view name = english.substr(open + 1, close - open - 1);
      if (is_name(name)) names.push_back(name);
    }
    i = open + 1;
  }
  return names;
}

// A handle of its own even in English: environments and word sets tell handles apart by it.
Words::Words() : sets_(std::make_unique<SetCache>()), generation_(next_generation()) {}

Words::Words(const Words& other)
    : sets_(std::make_unique<SetCache>()),
      counting_(other.counting_),
      lookup_(other.lookup_),
      generation_(other.generation_) {}

Words& Words::operator=(const Words& other) {
  // Assigning a handle to itself must keep its cache.
  if (this != &other) {
    sets_ = std::make_unique<SetCache>();
    counting_ = other.counting_;
    lookup_ = other.lookup_;
    generation_ = other.generation_;
  }
  return *this;
}

Words Words::from_i18n(std::shared_ptr<const I18n> service, Lang lang) {
  Words words;
  auto lookup = std::make_shared<Lookup>();
  // Capturing the shared pointer by value keeps the service alive as long as the closure.
  lookup->translate = [service, lang](const Word& w) -> std::optional<std::string> {
    std::optional<std::string> candidate;
    if (lang == PSEUDO) {
      candidate = std::string{service->mark(w.english)};
    } else {
      std::optional<std::string_view> found;
      if (!w.id.empty()) {
        // A word with an id also offers its plain English key; one with only a context offers no
        // key without that context.
        found = service->find(lang, {Key{"@id", w.id}, Key{"", w.english}});
      } else if (!w.context.empty()) {
        found = service->find(lang, {Key{w.context, w.english}});
      } else {
        found = service->find(lang, {Key{"", w.english}});
      }
      if (found) candidate = std::string{*found};
    }
    // A translation equal to the English counts as none, so get() answers with the English text
    // itself.
    if (!candidate || *candidate == w.english) return std::nullopt;
    return candidate;
  };
  words.lookup_ = std::move(lookup);
  words.counting_ = std::make_shared<const Counting>(
      [service, lang](std::string_view, std::uint64_t n, std::string_view one, std::string_view other) {
        return service->trn(lang, n, one, other);
      });
  words.generation_ = next_generation();
  return words;
}

Text Words::get(const Word& word) const {
  if (!lookup_) return {word.english};
  auto translation = lookup_->translate(word);
  if (!translation || translation->empty()) return {word.english};
  const std::string_view key = word.id.empty() ? word.english : word.id;
  // Each name in the English must appear in the translation: "{n} files" as "{count} Dateien"
  // lacks {n}, so the English is used.
  for (std::string_view name : guarded_placeholders(word.english)) {
    if (!has_placeholder(*translation, name)) {
      warn_once(key, *translation, word.english, false);
      return {word.english};
    }
  }
  // A placeholder the English lacks would be filled with nothing, or shown as it stands.
  for (std::string_view name : guarded_placeholders(*translation)) {
    if (!has_placeholder(word.english, name)) {
      warn_once(key, *translation, word.english, true);
      return {word.english};
    }
  }
  return {std::move(*translation)};
}

SharedText Words::translated_label(const Word& word) const {
  if (!lookup_) return nullptr;
  {
    std::lock_guard lock{lookup_->memo_mutex};
    if (auto it = lookup_->memo.find(word); it != lookup_->memo.end()) return it->second;
  }
  // Runs without the lock, so two threads may both look the word up; try_emplace keeps the first
  // result and both return it.
  Text text = get(word);
  SharedText made;
  // An English result leaves the pointer null, and the null is remembered too, so the word is not
  // looked up again.
  if (auto* owned = std::get_if<std::string>(&text.value)) made = std::make_shared<const std::string>(std::move(*owned));
  std::lock_guard lock{lookup_->memo_mutex};
  return lookup_->memo.try_emplace(word, std::move(made)).first->second;
}

std::string Words::counted(const CountedWord& c, std::uint64_t n, std::string_view written_n) const {
  // The counting function gets the bare number; written_n is used only in the path below.
  if (counting_) return (*counting_)(c.word.id.empty() ? c.word.english : c.word.id, n, c.one, c.word.english);
  Text text = get(c.word);
  std::string_view chosen = text.view();
  // The singular is for English only: of "{n} byte" and "{n} bytes", 1 takes the first and 0 the
  // second. A translation is used for any n.
  if (!text.translated() && n == 1) chosen = c.one;
  return message::fill(chosen, {{"n", written_n}}, true, false);
}

}  // namespace tovrin_i18n::words
