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

// The filled template written over `out`, whose room is kept.
void fmt_into(std::string& out, std::string_view text, std::span<const Value> values);
// The counted text written over `out`, whose room is kept.
std::string& trn_into(std::string& out, lang::Lang lang, std::uint64_t n, std::string_view one, std::string_view other);

// Texts made for one frame of the window: each hands out the next of this thread's kept buffers,
// so a frame that makes the texts the last one made takes no new memory. A text stays until the
// next `new_frame`.
std::string& frame_text();
std::string_view frame_text(std::string_view text);
std::string_view fmt_frame(std::string_view text, std::initializer_list<Value> values);
std::string_view trn_frame(lang::Lang lang, std::uint64_t n, std::string_view one, std::string_view other);
// The template of `msg` in the current language, as a frame text.
std::string_view msg_frame(std::string_view message_text);
void new_frame();
std::string message(lang::Lang lang, std::string_view message_text);

// The same calls against a given catalog and plural rule.
std::string_view context_in(const catalog::Catalog& catalog, std::string_view context, std::string_view text);
std::string plural_in(const catalog::Catalog& catalog, lang::PluralRule rule, std::uint64_t n, std::string_view one,
                      std::string_view other);
std::string message_in(const catalog::Catalog& catalog, std::string_view message_text);

}  // namespace palevo_launcher_ui::i18n::translate
