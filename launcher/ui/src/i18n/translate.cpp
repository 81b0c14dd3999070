/*
 * Looks up interface text in a language's catalog and fills in its placeholders, falling back to
 * the caller's own text when the catalog has no entry. The current language is kept per thread,
 * and so is the pool of frame texts behind the functions that return short-lived views. The pool
 * is handed out slot by slot and rewound by new_frame, so such a view is good until its slot is
 * given out again. Finished messages go through msg or msg_frame, which share one remembered
 * result between all threads.
 */
#include "palevo_launcher_ui/i18n/translate.hpp"

#include <array>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace palevo_launcher_ui::i18n::translate {

// Row of LANGUAGES for this thread. A new thread starts at 0, so one that calls t or msg needs its
// own set_current.
thread_local std::size_t CURRENT = 0;

namespace {

const lang::LangInfo& current_row() { return lang::LANGUAGES[CURRENT < lang::LANGUAGE_COUNT ? CURRENT : 0]; }

// The last message translated on any thread, so that one shown frame after frame isn't matched
// against the templates again. The input and the language code together are the key, and the
// fields are read and written under mutex.
struct Last {
  std::mutex mutex;
  bool filled = false;
  std::string input;
  std::string code;
  std::string output;
};

Last& last() {
  static Last LAST;
  return LAST;
}

// Reads the values back out of a finished message, the reverse of fmt: literals "Copy ", " to "
// and "" turn "Copy a to b" into a and b. Needs at least one name and one literal more than names,
// as make_template builds them.
std::optional<std::vector<Value>> match(const catalog::Template& t, std::string_view text) {
  const auto& literals = t.literals;
  if (!text.starts_with(literals.front())) return std::nullopt;
  std::string_view rest = text.substr(literals.front().size());
  std::vector<Value> values;
  std::size_t k = t.names.size();
  for (std::size_t j = 1; j < k; ++j) {
    if (rest.empty()) return std::nullopt;
    // Searching from 1 makes each value at least one byte long. The earliest hit is taken, so a
    // value ends at the first place where its following literal occurs.
    std::size_t at = rest.find(literals[j], 1);
    if (at == std::string_view::npos) return std::nullopt;
    values.emplace_back(t.names[j - 1], rest.substr(0, at));
    rest.remove_prefix(at + literals[j].size());
  }
  const std::string& tail = literals.back();
  // The tail is checked at the end of the text rather than searched for, so the last value may
  // itself contain the tail's words. It has to be non-empty too.
  if (rest.size() <= tail.size() || !rest.ends_with(tail)) return std::nullopt;
  values.emplace_back(t.names[k - 1], rest.substr(0, rest.size() - tail.size()));
  return values;
}

}  // namespace

void set_current(lang::Lang lang) {
  std::size_t index = 0;
  for (std::size_t i = 0; i < lang::LANGUAGE_COUNT; ++i) {
    if (lang::LANGUAGES[i].code == lang->code) {
      index = i;
      break;
    }
  }
  CURRENT = index;
}

lang::Lang current() { return lang::Lang::at(CURRENT); }

// The result views either the catalog or the argument itself, so text has to outlive it.
std::string_view t(std::string_view text) {
  if (auto found = current_row().catalog().plain(text)) return *found;
  return text;
}

std::string_view context_in(const catalog::Catalog& catalog, std::string_view context, std::string_view text) {
  if (auto map = catalog.contexts.find(context); map != catalog.contexts.end()) {
    if (auto it = map->second.find(text); it != map->second.end()) return it->second;
  }
  if (auto found = catalog.plain(text)) return *found;
  return text;
}

std::string_view tr_ctx(lang::Lang lang, std::string_view context, std::string_view text) {
  return context_in(lang->catalog(), context, text);
}

namespace {

// The catalog's form of a counted text for `n`, else the English one.
std::string_view plural_template(const catalog::Catalog& catalog, lang::PluralRule rule, std::uint64_t n,
                                 std::string_view one, std::string_view other) {
  std::size_t form = rule(n);
  // Counted texts are asked every frame: the key is built in this thread's kept room.
  thread_local std::string key;
  // The key joins both source forms the way an @plural line writes them, as in "{n} file|{n}
  // files".
  key.clear();
  key.append(one).push_back('|');
  key.append(other);
  std::string_view chosen = n == 1 ? one : other;
  if (auto it = catalog.plurals.find(std::string_view{key}); it != catalog.plurals.end() && !it->second.empty()) {
    const auto& forms = it->second;
    // A catalog may hold fewer forms than the rule counts: in Polish, n = 5 asks for form 2, and
    // with only two forms it gets the last one.
    chosen = form < forms.size() ? forms[form] : forms.back();
  }
  return chosen;
}

}  // namespace

std::string plural_in(const catalog::Catalog& catalog, lang::PluralRule rule, std::uint64_t n, std::string_view one,
                      std::string_view other) {
  const std::string count = std::to_string(n);
  return fmt(plural_template(catalog, rule, n, one, other), {{"n", count}});
}

std::string trn(lang::Lang lang, std::uint64_t n, std::string_view one, std::string_view other) {
  return plural_in(lang->catalog(), lang->plural, n, one, other);
}

std::string& trn_into(std::string& out, lang::Lang lang, std::uint64_t n, std::string_view one, std::string_view other) {
  const std::string count = std::to_string(n);
  const std::array<Value, 1> values{{{"n", count}}};
  fmt_into(out, plural_template(lang->catalog(), lang->plural, n, one, other), values);
  return out;
}

std::string_view trn_frame(lang::Lang lang, std::uint64_t n, std::string_view one, std::string_view other) {
  return trn_into(frame_text(), lang, n, one, other);
}

// out is emptied before text is read, so text must not view out. Inserted values aren't scanned
// again, so braces inside a value stay as they are.
void fmt_into(std::string& out, std::string_view text, std::span<const Value> values) {
  out.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t open = text.find('{', i);
    if (open == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, open - i));
    std::size_t close = text.find('}', open + 1);
    const Value* value = nullptr;
    if (close != std::string_view::npos) {
      std::string_view name = text.substr(open + 1, close - open - 1);
      for (const auto& pair : values) {
        if (pair.first == name) {
          value = &pair;
          break;
        }
      }
    }
    if (value == nullptr) {
      // An unknown name or a missing close brace keeps the open brace and goes on right behind it,
      // so a placeholder further in still counts: "{{n}" with n = 5 gives "{5".
      out.push_back('{');
      i = open + 1;
      continue;
    }
    out.append(value->second);
    i = close + 1;
  }
}

std::string fmt(std::string_view text, std::span<const Value> values) {
  std::string out;
  out.reserve(text.size());
  fmt_into(out, text, values);
  return out;
}

std::string fmt(std::string_view text, std::initializer_list<Value> values) {
  return fmt(text, std::span<const Value>{values.begin(), values.size()});
}

// An exact entry wins over the templates, and those are tried in the order parse sorted them. Text
// that matches nothing comes back unchanged.
std::string message_in(const catalog::Catalog& catalog, std::string_view text) {
  if (auto it = catalog.messages.find(text); it != catalog.messages.end()) return it->second;
  for (const auto& t : catalog.templates) {
    if (auto values = match(t, text)) return fmt(t.translation, *values);
  }
  return std::string{text};
}

std::string message(lang::Lang lang, std::string_view text) { return message_in(lang->catalog(), text); }

namespace {

// This thread's frame texts: a deque, so handing out another never moves the ones in use.
struct FrameTexts {
  std::deque<std::string> texts;
  std::size_t used = 0;
};
thread_local FrameTexts FRAME_TEXTS;

}  // namespace

std::string& frame_text() {
  FrameTexts& f = FRAME_TEXTS;
  // The pool grows only when a frame needs more texts than it already holds; otherwise an earlier
  // frame's string is reused.
  if (f.used == f.texts.size()) f.texts.emplace_back();
  std::string& out = f.texts[f.used++];
  out.clear();
  return out;
}

std::string_view frame_text(std::string_view text) { return frame_text().append(text); }

std::string_view fmt_frame(std::string_view text, std::initializer_list<Value> values) {
  std::string& out = frame_text();
  fmt_into(out, text, std::span<const Value>{values.begin(), values.size()});
  return out;
}

std::string_view msg_frame(std::string_view text) {
  lang::Lang lang = current();
  std::string& out = frame_text();
  Last& cache = last();
  std::lock_guard lock{cache.mutex};
  // The remembered output is copied into this thread's frame text, because another thread may
  // overwrite it as soon as the lock is released.
  if (cache.filled && cache.input == text && cache.code == lang->code) return out.append(cache.output);
  out.append(message(lang, text));
  cache.filled = true;
  cache.input.assign(text);
  cache.code.assign(lang->code);
  cache.output.assign(out);
  return out;
}

// Has to run between frames on each thread that uses frame texts, or the pool grows with every
// text. From here on, the earlier views are overwritten as their slots are given out again.
void new_frame() { FRAME_TEXTS.used = 0; }

std::string msg(std::string_view text) {
  lang::Lang lang = current();
  Last& cache = last();
  std::lock_guard lock{cache.mutex};
  if (cache.filled && cache.input == text && cache.code == lang->code) return cache.output;
  std::string result = message(lang, text);
  cache.filled = true;
  cache.input.assign(text);
  cache.code.assign(lang->code);
  cache.output = result;
  return result;
}

}  // namespace palevo_launcher_ui::i18n::translate
