#pragma once
// The translation calls of the launcher's window: plain, in a context, counted, filled templates
// and back-end messages, each falling back to the English text it was given.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "palevo_launcher_ui/i18n/catalog.hpp"
#include "palevo_launcher_ui/i18n/lang.hpp"
#include "palevo_launcher_ui/i18n/marker.hpp"

namespace palevo_launcher_ui::i18n::translate {

// The calling thread's language, an index into LANGUAGES; 15 or more reads as English. Each
// thread starts in English.
extern thread_local std::size_t CURRENT;

using Value = std::pair<std::string_view, std::string_view>;

void set_current(lang::Lang lang);
lang::Lang current();

// Borrowed from the catalog or from the caller's own text; nothing is copied.
std::string_view t(std::string_view text);
std::string_view tr_ctx(lang::Lang lang, std::string_view context, std::string_view text);

std::string trn(lang::Lang lang, std::uint64_t n, std::string_view one, std::string_view other);
std::string fmt(std::string_view text, std::span<const Value> values);
std::string fmt(std::string_view text, std::initializer_list<Value> values);
std::string msg(std::string_view message_text);
std::string message(lang::Lang lang, std::string_view message_text);

// The same calls against a given catalog and plural rule.
std::string_view context_in(const catalog::Catalog& catalog, std::string_view context, std::string_view text);
std::string plural_in(const catalog::Catalog& catalog, lang::PluralRule rule, std::uint64_t n, std::string_view one,
                      std::string_view other);
std::string message_in(const catalog::Catalog& catalog, std::string_view message_text);

}  // namespace palevo_launcher_ui::i18n::translate
