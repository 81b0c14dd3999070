/*
 * Draws one line of sample text in a given font face and chooses other text when the face lacks
 * characters for it. The face is resolved to a font family, shown_in settles the text for that
 * family, and the line is then laid out and painted. measure, paint and access all go through the
 * same memo, found by the specimen's id, so a decision made in one serves the others. The memos
 * live in the context's data, and those of specimens no longer shown are recycled once there are
 * many. shown_text and own_line need no context: they work from callbacks and a list of
 * characters.
 */
#include "panel/specimen.hpp"

#include <gui/context.hpp>
#include <gui/painter.hpp>
#include <gui/ui.hpp>

#include <array>
#include <limits>
#include <map>
#include <unordered_map>

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <tovrin_i18n/utf8.hpp>
#include <tovrin_ui_contract/fonts/document_faces.hpp>
#include <tovrin_ui_contract/primitives/content/doc_text.hpp>
#include <tovrin_ui_contract/widget_calls.hpp>
#include <tovrin_ui_contract/widget_source.hpp>

TOVRIN_UI_COMPONENT_SOURCE(tovrin_font_manager::panel::specimen::FontSample);

namespace tovrin_font_manager::panel::specimen {

using namespace tovrin_ui_contract::widget;

namespace content = tovrin_ui_contract::primitives::content;

// The result borrows the catalog, face or bytes from this object, so the HeldFace must stay alive
// and unchanged while it is used. A Shown without a face gives an empty SampleFace, which resolves
// to nothing.
SampleFace HeldFace::sample_face() const {
  if (const auto* shown = std::get_if<Shown>(&held)) {
    if (!shown->face) return {};
    return {SampleFace::Shown{shown->owner, &shown->catalog, shown->face.get()}};
  }
  const auto& subset = std::get<Subset>(held);
  return {SampleFace::Subset{subset.name, &subset.bytes}};
}

SampleFace sample_face(const std::optional<HeldFace>& held) { return held ? held->sample_face() : SampleFace{}; }

// No value means there is nothing to draw with: the empty kind, a missing catalog, face or bytes,
// or a face that has no family to give yet.
std::optional<gui::FontFamily> resolve(const gui::Context& ctx, const SampleFace& face) {
  return std::visit(
      [&](const auto& k) -> std::optional<gui::FontFamily> {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, SampleFace::Shown>) {
          // The catalog is a pointer to something that can itself be empty, so both levels are
          // tested before the second is dereferenced.
          if (!k.catalog || !*k.catalog || !k.face) return std::nullopt;
          return faces::shown(ctx, k.owner, *k.catalog, *k.face);
        } else if constexpr (std::is_same_v<K, SampleFace::Subset>) {
          if (!k.bytes || !*k.bytes) return std::nullopt;
          return faces::subset(ctx, k.name, *k.bytes);
        } else if constexpr (std::is_same_v<K, SampleFace::Family>) {
          return k.family;
        } else {
          return std::nullopt;
        }
      },
      face.kind);
}

namespace specimen_detail {
namespace {

// Emoji shown as pictures make a script of their own: an emoji face's common symbols are them.
constexpr int EMOJI = -1;

// Letters, digits and symbols stand alone; marks, spaces, format characters and punctuation say
// little of a face, and a geometric shape (the dotted circle marks stand on, a white square) reads
// as the box a missing glyph draws.
bool drawable(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  const UBlockCode block = ublock_getCode(u);
  // Must come before the type test: the dotted circle U+25CC is an "other symbol" and would be let
  // through below.
  if (block == UBLOCK_GEOMETRIC_SHAPES || block == UBLOCK_GEOMETRIC_SHAPES_EXTENDED) return false;
  if (tovrin_i18n::utf8::is_letter_or_number(c)) return true;
  switch (u_charType(u)) {
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL: return true;
    default: return false;
  }
}

int group_of(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  // Tested before the script, because ICU puts emoji such as U+1F600 in Common, together with
  // digits and plain symbols.
  if (u_hasBinaryProperty(u, UCHAR_EMOJI_PRESENTATION) != 0) return EMOJI;
  UErrorCode error = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(u, &error);
  // On an error ICU answers with its invalid script code, which is -1 like EMOJI. Using Common
  // instead keeps such a character out of the emoji group.
  return U_SUCCESS(error) ? static_cast<int>(script) : static_cast<int>(USCRIPT_COMMON);
}

bool common(int group) { return group == USCRIPT_COMMON || group == USCRIPT_INHERITED; }

// What tells a face best: its script's letters, or for emoji the pictures of the pictograph blocks
// (not the skin tones, keycaps, flags' letters and clock faces of the symbol blocks).
bool preferred(char32_t c, int group) {
  const auto u = static_cast<UChar32>(c);
  if (group == EMOJI) {
    switch (ublock_getCode(u)) {
      case UBLOCK_MISCELLANEOUS_SYMBOLS_AND_PICTOGRAPHS:
      case UBLOCK_EMOTICONS:
      case UBLOCK_TRANSPORT_AND_MAP_SYMBOLS:
      case UBLOCK_SUPPLEMENTAL_SYMBOLS_AND_PICTOGRAPHS:
      // The block alone isn't enough: the skin tones U+1F3FB to U+1F3FF share a block with
      // pictographs but lack this property.
      case UBLOCK_SYMBOLS_AND_PICTOGRAPHS_EXTENDED_A: return u_hasBinaryProperty(u, UCHAR_EXTENDED_PICTOGRAPHIC) != 0;
      default: return false;
    }
  }
  switch (u_charType(u)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_OTHER_LETTER: return true;
    // A script's own digits end up here. They are still drawable, so own_line takes them once the
    // letters run out.
    default: return false;
  }
}

// FNV-1a over the fallback's texts, each closed by a byte no UTF-8 text holds, and its settings.
std::uint64_t digest(const samples::Fallback& fallback) {
  // The closing byte keeps {"ab", "c"} and {"a", "bc"} apart, which would otherwise feed the same
  // bytes. The on flag is left out, since shown_in returns before the digest when it is off.
  std::uint64_t h = 14695981039346656037ULL;
  const auto mix = [&](unsigned char b) { h = (h ^ b) * 1099511628211ULL; };
  for (const auto text : fallback.others) {
    for (const char c : text) mix(static_cast<unsigned char>(c));
    mix(0xFF);
  }
  mix(fallback.script_sample ? 1 : 0);
  // Mixes the count byte by byte from the low end: 300 gives 0x2C, then 0x01, then zeros.
  for (std::size_t n = fallback.own, i = 0; i < sizeof n; ++i, n >>= 8) mix(static_cast<unsigned char>(n & 0xFF));
  return h;
}

// The text the specimen shows in its face this frame: the memo's decision, made again only when
// the face, the text or the fallback changed, or while the face waits for the fonts.
std::string_view shown_in(const gui::Context& ctx, faces::SampleMemo& memo, const gui::FontFamily& family,
                          std::string_view text, const samples::Fallback& fallback) {
  // The view handed back lies either in the caller's text or in the memo, so it must be used
  // before either changes.
  if (!fallback.on) return text;
  using State = faces::SampleMemo::Shown::State;
  auto& shown = memo.shown;
  const std::uint64_t wanted = digest(fallback);
  const std::uint64_t fonts = tovrin_ui_contract::fonts::document::DocumentFaces::fonts_generation(ctx);
  const bool same = shown.family == family && shown.fallback == wanted && shown.asked == text;
  if (same && shown.state == State::Decided) return shown.text;
  // Asking again is pointless until the fonts' generation moves, so the text asked for stands in
  // meanwhile.
  if (same && shown.state == State::Waiting && shown.fonts == fonts) return text;
  if (!same) {
    shown.family = family;
    shown.asked.assign(text);
    shown.fallback = wanted;
  }
  // Has three answers: no value while the face can't be asked yet, false when it lacks a
  // character, true when it covers the text. Treating no value as false would fix a fallback for a
  // face that may cover the text once it is there.
  const auto first = tovrin_ui_contract::widget::first_face_covers(ctx, family, text);
  if (!first) {
    shown.state = State::Waiting;
    shown.fonts = fonts;
    return text;
  }
  shown.text = *first ? std::string(text)
                      : shown_text(text, fallback,
                                   [&](std::string_view t) {
                                     // An unknown answer counts as not covered, so an alternative
                                     // is taken just when the face surely has it.
                                     return tovrin_ui_contract::widget::first_face_covers(ctx, family, t).value_or(false);
                                   },
                                   [&] { return tovrin_ui_contract::widget::first_face_characters(ctx, family); });
  shown.state = State::Decided;
  return shown.text;
}

// The memos of one context's specimens, by specimen id. Past MEMO_ROOM of them, those no pass
// showed since the last one are dropped, so a long scrolled list keeps only what it shows.
struct SpecimenMemos {
  struct Kept {
    std::shared_ptr<faces::SampleMemo> memo;
    // The last pass that asked for this memo; the sweep goes by it.
    std::uint64_t pass = 0;
  };
  std::unordered_map<std::uint64_t, Kept> by_id;
  // Entries of specimens that left, for the ones that come next: a scrolled list's new cards then
  // take kept room. At most MEMO_ROOM.
  std::vector<std::unordered_map<std::uint64_t, Kept>::node_type> spare;
  // The pass of the last sweep. memo_of runs several times in a pass, and this holds it to one
  // sweep.
  std::uint64_t swept = 0;
};

const gui::Id MEMOS_ID = gui::Id::make("tovrin_font_manager::panel::specimen::memos");

// The shared pointer is copied out, so callers work on the memos after data_mut has returned and
// not inside it.
std::shared_ptr<SpecimenMemos> memos_of(const gui::Context& ctx) {
  return ctx.data_mut([&](auto& data) {
    auto& slot = data.template get_temp_mut_or_default<std::shared_ptr<SpecimenMemos>>(MEMOS_ID);
    if (!slot) slot = std::make_shared<SpecimenMemos>();
    return slot;
  });
}

// Finds the memo of a specimen, or makes one from a spare entry or from nothing. The caller gets a
// shared pointer, so its memo survives even if a later sweep drops the entry.
std::shared_ptr<faces::SampleMemo> memo_of(const gui::Context& ctx, gui::Id id) {
  const std::uint64_t pass = ctx.cumulative_pass_nr_for(ctx.viewport_id());
  const auto memos = memos_of(ctx);
  auto& by_id = memos->by_id;
  if (by_id.size() > MEMO_ROOM && memos->swept != pass) {
    memos->swept = pass;
    for (auto it = by_id.begin(); it != by_id.end();) {
      // Keeps what this pass or the one before asked for: in pass 10, entries marked 9 or 10 stay
      // and 8 goes. The pass before has to count, because specimens not yet reached in this one
      // still carry its number. Adding on the left avoids an unsigned wrap at pass 0.
      if (it->second.pass + 1 >= pass) {
        ++it;
        continue;
      }
      // Taken before the extraction, which invalidates the iterator to the entry it removes.
      const auto next = std::next(it);
      auto node = by_id.extract(it);
      // A memo someone still holds goes with its entry.
      if (memos->spare.size() < MEMO_ROOM && node.mapped().memo.use_count() == 1) memos->spare.push_back(std::move(node));
      it = next;
    }
  }
  auto at = by_id.find(id.value());
  if (at == by_id.end() && !memos->spare.empty()) {
    // A spare entry has a memo, since a use count of 1 was needed to get here. It is given the new
    // id and its memo is emptied, so nothing of the former specimen shows through.
    auto node = std::move(memos->spare.back());
    memos->spare.pop_back();
    node.key() = id.value();
    *node.mapped().memo = faces::SampleMemo{};
    at = by_id.insert(std::move(node)).position;
  } else if (at == by_id.end()) {
    at = by_id.emplace(id.value(), SpecimenMemos::Kept{}).first;
  }
  auto& kept = at->second;
  // True just for an entry emplaced above, as recycled ones bring their memo along.
  if (!kept.memo) kept.memo = std::make_shared<faces::SampleMemo>();
  kept.pass = pass;
  return kept.memo;
}

// Makes the same checks as resolve, but works through the memo and returns a pointer, null when
// there is nothing to draw.
const gui::FontFamily* resolve_kept(const gui::Context& ctx, const SampleFace& face, faces::SampleMemo& memo) {
  return std::visit(
      [&](const auto& k) -> const gui::FontFamily* {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, SampleFace::Shown>) {
          if (!k.catalog || !*k.catalog || !k.face) return nullptr;
          return faces::shown_kept(ctx, k.owner, *k.catalog, *k.face, memo);
        } else if constexpr (std::is_same_v<K, SampleFace::Subset>) {
          if (!k.bytes || !*k.bytes) return nullptr;
          return faces::subset_kept(ctx, k.name, *k.bytes, memo);
        } else if constexpr (std::is_same_v<K, SampleFace::Family>) {
          // A different family, or a registry key still filled in, means the memo served another
          // face. Its lines are then marked invalid, or they would be drawn as laid out for that
          // face. When nothing changed they stay usable.
          if (!memo.family || *memo.family != k.family || !memo.registry_key.empty()) {
            memo.family = k.family;
            memo.registry_key.clear();
            for (auto& line : memo.lines) line.valid = false;
          }
          // Points to the memo's copy and not to the given face, so it stays good as long as the
          // memo holds that family.
          return &*memo.family;
        } else {
          return nullptr;
        }
      },
      face.kind);
}

}  // namespace
}  // namespace specimen_detail

// Finds the group with the most drawable characters and writes up to count of them with spaces
// between. For A, B and 1 with a count of 3, Latin has two and Common one, so the text is "A B"
// and the script "Latn".
OwnLine own_line(std::span<const char32_t> characters, std::size_t count) {
  using namespace specimen_detail;
  std::map<int, std::size_t> counts;
  for (const char32_t c : characters) {
    if (drawable(c)) ++counts[group_of(c)];
  }
  std::optional<int> main;
  // Common and Inherited get a turn only if no other group was found: 26 Latin letters win over
  // 100 symbols. Emoji count in the first turn.
  for (const bool commons : {false, true}) {
    std::size_t most = 0;
    for (const auto& [group, n] : counts) {
      // A tie goes to the lower group number, because the map is ordered and an equal count
      // doesn't replace the leader.
      if (common(group) != commons || n <= most) continue;
      most = n;
      main = group;
    }
    if (main) break;
  }
  OwnLine out;
  // With nothing drawable, both the script and the text stay empty.
  if (!main) return out;
  // The emoji group is no ICU script and has no name to look up, so its script stays empty.
  if (*main != EMOJI) out.script = uscript_getShortName(static_cast<UScriptCode>(*main));
  std::size_t taken = 0;
  // Preferred characters first, then the rest of the group, both in the order given. The second
  // round merely fills places the first left open.
  for (const bool best : {true, false}) {
    for (const char32_t c : characters) {
      if (taken == count) break;
      if (!drawable(c) || group_of(c) != *main || preferred(c, *main) != best) continue;
      if (taken > 0) out.text.push_back(' ');
      std::array<char, U8_MAX_LENGTH> bytes{};
      std::size_t length = 0;
      // Writes without a bounds check, which U8_MAX_LENGTH bytes make room for. length then tells
      // how many were written.
      U8_APPEND_UNSAFE(bytes.data(), length, static_cast<UChar32>(c));
      out.text.append(bytes.data(), length);
      ++taken;
    }
  }
  return out;
}

// Tries the text itself, the alternatives in order, the script's sample and at last the face's own
// characters. The result is empty when the face has none that are drawable.
std::string shown_text(std::string_view text, const samples::Fallback& fallback,
                       absl::FunctionRef<bool(std::string_view)> covers,
                       absl::FunctionRef<std::vector<char32_t>()> characters) {
  if (!fallback.on || covers(text)) return std::string(text);
  for (const auto other : fallback.others) {
    if (other != text && covers(other)) return std::string(other);
  }
  // Listed this late because a face that covers the text or an alternative never needs it.
  const std::vector<char32_t> own = characters();
  OwnLine line = own_line(own, fallback.own);
  if (fallback.script_sample) {
    // Knowing the script doesn't mean the face holds every letter of its sample, so that is tested
    // too.
    if (const auto sample = samples::for_script(line.script); sample && covers(*sample)) return std::string(*sample);
  }
  return std::move(line.text);
}

std::size_t kept_memos(const gui::Context& ctx) { return specimen_detail::memos_of(ctx)->by_id.size(); }

Styled<FontSampleStyle> FontSample::style(const StyleCx& cx) {
  FontSampleStyle s;
  s.ink = premultiply(cx.tokens().color.text.normal);
  return {s, false};
}

std::string_view FontSample::text_view() const {
  return std::visit([](const auto& t) { return std::string_view(t); }, text);
}

gui::Vec2 FontSample::measure(MeasureCx<FontSample>& m) const {
  const auto& ctx = m.ui.ctx();
  const float line = line_box(ctx.pixels_per_point());
  const std::optional<float> offered = m.room.width;
  const auto memo = specimen_detail::memo_of(ctx, m.id());
  const gui::FontFamily* family = specimen_detail::resolve_kept(ctx, face, *memo);
  // Without a family the specimen still claims a full line and the offered width, so its place is
  // held until the face is there.
  if (!family) return {offered.value_or(0.0F), line};
  const std::string_view shown = specimen_detail::shown_in(ctx, *memo, *family, text_view(), fallback);
  const auto& laid = faces::sample_line_kept(ctx, *memo, shown, m.style().ink, variations, offered, line, size,
                                             [&](const content::DocText& d) { return d.layout(ctx, m.tokens(), false); });
  // The height is the line box and not the laid text's own, so a face with tall glyphs doesn't
  // change it.
  return {laid.layout.width(), line};
}

void FontSample::paint(gui::Ui& ui, Cx<FontSample>& cx) const {
  const gui::Rect r = cx.rect();
  const gui::Painter painter = ui.painter().with_clip_rect(r);
  gui::Color32 ink = cx.style().ink;
  // Paper is filled before the family is looked up, so it shows even with no face. Its ink is
  // black whatever the theme, as the theme's text colour might vanish on white.
  if (paper) {
    painter.rect_filled(r, gui::CornerRadius{}, gui::Color32{255, 255, 255, 255});
    ink = gui::Color32{0, 0, 0, 255};
  }
  const auto& ctx = cx.ctx();
  const auto memo = specimen_detail::memo_of(ctx, cx.id());
  const gui::FontFamily* family = specimen_detail::resolve_kept(ctx, face, *memo);
  if (!family) return;
  const auto& tokens = *cx.env().inherited().tokens;
  const gui::Rect content_rect = cx.content_rect();
  const std::string_view shown = specimen_detail::shown_in(ctx, *memo, *family, text_view(), fallback);
  const auto& line = faces::sample_line_kept(ctx, *memo, shown, ink, variations, content_rect.width(),
                                             content_rect.height(), size,
                                             [&](const content::DocText& d) { return d.layout(ctx, tokens, false); });
  faces::paint_line(painter, content_rect, shown, line, ink);
}

void FontSample::access(Access& a, const Cx<FontSample>& cx) const {
  using tovrin_ui_contract::runtime::access::Name;
  const auto& ctx = cx.ctx();
  const auto memo = specimen_detail::memo_of(ctx, cx.id());
  // Nothing is drawn without a face, nor while it loads.
  const gui::FontFamily* family = specimen_detail::resolve_kept(ctx, face, *memo);
  if (!family) return;
  const std::string_view asked = text_view();
  const std::string_view shown = specimen_detail::shown_in(ctx, *memo, *family, asked, fallback);
  a.value_text = std::string(shown);
  const std::string_view label = cx.label();
  // The name needs mending only if the label ends in the text asked for and another was drawn.
  // "Sans: Hello" with "A B" drawn becomes "Sans: A B".
  if (!label_ends_in_text || shown == asked || !label.ends_with(asked)) return;
  auto& heard = memo->heard;
  // The joined name is kept in the memo and built again when the label or the drawn text differs
  // from last time.
  if (heard.label != label || heard.shown != shown) {
    heard.label.assign(label);
    heard.shown.assign(shown);
    heard.name.assign(label.substr(0, label.size() - asked.size())).append(shown);
  }
  a.name = Name{Name::Text{heard.name}};
}

}  // namespace tovrin_font_manager::panel::specimen
