/*
 * Turns a run of styled spans into a measured text layout and answers its baseline, width, per-row
 * text and directional runs. Layouts and least widths share one memo per context, looked up by a
 * query built from the run, the look, the width and the pixel density. A lookup and a store each
 * take the memo's lock and first bring it up to date with the fonts and the pass, while the layout
 * work between them runs unlocked. For that reason a result is stored only if the memo's
 * generation has not moved since the lookup. The least width builds on the unbounded layout, then
 * measures a shortened form of the text.
 */
#include "tovrin_ui_contract/primitives/text/run.hpp"

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <gui/context.hpp>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <tovrin_i18n/utf8.hpp>

#include "tovrin_ui_contract/primitives/text/memo.hpp"
#include "primitives/text/pieces.hpp"
#include "tovrin_ui_contract/runtime/font_facts.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "runtime/toolkit/text_layout.hpp"
#include "requests.hpp"

namespace tovrin_ui_contract::primitives::text {

namespace {

// Infinity passes every "width is enough" test, so an unbounded layout is never broken a second
// time.
constexpr float RUN_UNBOUNDED = std::numeric_limits<float>::infinity();

// Glyphs carry code points while runs count bytes, so each glyph's length is worked out again:
// U+00E9 gives 2, U+20AC gives 3.
std::size_t run_utf8_length(char32_t c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000) return 3;
  return 4;
}

// Full case mapping in the root locale, so one character may become several ("ß" gives "SS").
std::string run_upper(std::string_view text) {
  if (text.empty()) return {};
  // ICU takes lengths as int32_t, so text beyond this bound comes back unchanged.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 4)) return std::string(text);
  UErrorCode err = U_ZERO_ERROR;
  std::int32_t wide_len = 0;
  // UTF-16 never needs more units than UTF-8 has bytes: one to three bytes make one unit, four
  // make two.
  std::u16string wide(text.size(), u'\0');
  u_strFromUTF8WithSub(wide.data(), static_cast<std::int32_t>(wide.size()), &wide_len, text.data(),
                       static_cast<std::int32_t>(text.size()), 0xFFFD, nullptr, &err);
  // Text that fills the buffer exactly, as plain ASCII does, sets only a "not terminated" warning,
  // which U_FAILURE lets through. On a real failure the caller gets the text as it was.
  if (U_FAILURE(err)) return std::string(text);
  wide.resize(static_cast<std::size_t>(wide_len));
  // Upper-casing at most triples a string's length.
  std::u16string upper(wide.size() * 3 + 1, u'\0');
  err = U_ZERO_ERROR;
  const std::int32_t upper_len = u_strToUpper(upper.data(), static_cast<std::int32_t>(upper.size()), wide.data(),
                                              static_cast<std::int32_t>(wide.size()), "", &err);
  if (U_FAILURE(err)) return std::string(text);
  upper.resize(static_cast<std::size_t>(upper_len));
  // One UTF-16 unit takes at most three UTF-8 bytes; a surrogate pair takes four for its two
  // units.
  std::string out(upper.size() * 3, '\0');
  std::int32_t out_len = 0;
  err = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<std::int32_t>(out.size()), &out_len, upper.data(),
              static_cast<std::int32_t>(upper.size()), &err);
  if (U_FAILURE(err)) return std::string(text);
  out.resize(static_cast<std::size_t>(out_len));
  return out;
}

// What a memo entry's validity depends on, read once before the lookup and again before the store.
struct RunMemoState {
  std::uint64_t fonts = 0;
  std::uint64_t pass = 0;
  std::uint64_t answered = 0;  // the fonts' checks answered
};

RunMemoState run_memo_state(const gui::Context& ctx) {
  namespace toolkit = runtime::toolkit;
  return {toolkit::text_layout::fonts_generation(ctx),
          toolkit::pass::pass_nr(ctx, toolkit::pass::current_viewport(ctx)),
          toolkit::text_layout::checks_answered(ctx)};
}

// A layout that waited for a face's check, made before the check was answered.
bool outdated(const TextLayout& layout, const RunMemoState& now) {
  return layout.laid_out && runtime::toolkit::text_layout::outdated(*layout.laid_out, now.answered);
}

}  // namespace

// ---- TextLayout ----

TextLayout TextLayout::from_job(std::shared_ptr<const gui::Galley> laid_out, bool truncated,
                                std::shared_ptr<const std::string> full_text) {
  TextLayout out;
  if (laid_out && !laid_out->rows.empty()) {
    const auto& row = laid_out->rows.front();
    // Glyph positions are in layout coordinates already: the row's y is in them.
    out.baseline = row.glyphs.empty() ? row.rect.max.y : row.glyphs.front().pos.y;
  }
  out.laid_out = std::move(laid_out);
  out.truncated = truncated;
  out.full_text = std::move(full_text);
  out.runs_cell_.get();  // every copy of a made layout shares its runs
  return out;
}

// Only an empty slot is ever filled here, so threads racing on the first call end up with the same
// cell.
TextLayout::RunsCell& TextLayout::RunsSlot::get() const {
  std::shared_ptr<RunsCell> cell = cell_.load(std::memory_order_acquire);
  if (!cell) {
    auto fresh = std::make_shared<RunsCell>();
    // Another thread may have set it meanwhile: its cell wins and `cell` is loaded with it.
    if (cell_.compare_exchange_strong(cell, fresh, std::memory_order_acq_rel, std::memory_order_acquire)) cell = fresh;
  }
  return *cell;  // kept alive by the slot
}

const std::vector<LayoutRun>& TextLayout::runs() const {
  if (!laid_out) {
    // build_row_runs never returns an empty list, so a layout without rows still has one default
    // run.
    static const std::vector<LayoutRun> NONE = build_row_runs({}, 0, 0);
    return NONE;
  }
  RunsCell& cell = runs_cell_.get();
  std::call_once(cell.once, [&] {
    // Runs are kept here for one row at most; with several rows, row_lines builds them row by row.
    if (laid_out->rows.size() <= 1) cell.runs = build_row_runs(laid_out->rows, laid_out->rows.size(), 0);
  });
  return cell.runs;
}

// Groups neighbouring glyphs of one direction into runs with byte offsets into the row's text.
// Glyphs "a" and "é" at level 0 followed by "א" at level 1 give a left-to-right run 0..3 and a
// right-to-left run 3..5. An index out of range or a row without glyphs gives one default run.
std::vector<LayoutRun> TextLayout::build_row_runs(std::span<const gui::GalleyRow> rows, std::size_t count,
                                                  std::size_t index) {
  std::vector<LayoutRun> out;
  if (index < count && index < rows.size() && !rows[index].glyphs.empty()) {
    const auto& row = rows[index];
    std::size_t offset = 0;
    for (const auto& glyph : row.glyphs) {
      // Odd bidi levels run right to left.
      const bool rtl = (glyph.level & 1U) != 0;
      const std::size_t len = run_utf8_length(glyph.chr);
      // Measured from the row's left edge, so an aligned row gives the same positions wherever it
      // stands.
      const float x = glyph.pos.x - row.rect.min.x;
      if (!out.empty() && out.back().rtl == rtl) {
        out.back().xs.push_back(x);
        out.back().widths.push_back(glyph.advance);
        out.back().end += len;
      } else {
        out.push_back(LayoutRun{{x}, {glyph.advance}, offset, offset + len, rtl});
      }
      offset += len;
    }
  }
  if (out.empty()) out.emplace_back();
  return out;
}

std::vector<TextRowLine> TextLayout::row_lines() const {
  std::vector<TextRowLine> out;
  if (!laid_out) return out;
  const auto& rows = laid_out->rows;
  out.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    TextRowLine line;
    for (const auto& glyph : rows[i].glyphs) tovrin_i18n::utf8::append(line.text, glyph.chr);
    line.rect = rows[i].rect;
    // A single row takes the runs already shared between copies of the layout instead of building
    // them again.
    line.runs = rows.size() == 1 ? runs() : build_row_runs(rows, rows.size(), i);
    out.push_back(std::move(line));
  }
  return out;
}

float TextLayout::width() const { return laid_out ? requests::width_of(*laid_out) : 0.0F; }

// ---- TextRun ----

std::string_view TextRun::whole_text(std::string& storage) const {
  // A lone span is viewed in place; several are joined in `storage`. The view therefore must not
  // outlive either the run or `storage`.
  if (spans.size() == 1) return spans.front().text.view();
  storage.clear();
  for (const auto& span : spans) storage.append(span.text.view());
  return storage;
}

TextLayout TextRun::layout(const gui::Context& ctx, const RunLook& look, float width) const {
  using runtime::toolkit::memory::Service;
  // A single line ignores the width, so asking at 100 and at 200 makes the same query and finds
  // the same entry.
  const float effective = overflow == overflow::SINGLE_LINE ? RUN_UNBOUNDED : width;
  const float ppp = ctx.pixels_per_point();
  const auto query = LayoutQuery::of(*this, look, effective, ppp);
  const auto memo = Service<TextMemo>::of(ctx);
  const auto before = run_memo_state(ctx);
  std::uint64_t generation = 0;
  auto hit = memo.lock([&](TextMemo& m) noexcept -> std::optional<TextLayout> {
    m.bring_up_to_date(before.fonts, before.pass);
    // An entry may hold only a least width, stored by least() with a null layout, so the layout is
    // checked before use.
    if (const auto* entry = m.get(query); entry != nullptr && entry->layout && !outdated(*entry->layout, before)) {
      return *entry->layout;
    }
    generation = m.generation;
    return std::nullopt;
  });
  if (hit) return *std::move(hit);

  std::shared_ptr<const gui::Galley> laid_out;
  bool truncated = false;
  std::shared_ptr<const std::string> full_text;
  // This range test relies on the truncating overflow values standing next to each other, from
  // TRUNCATE_END to TRUNCATE_PATH.
  if (overflow >= overflow::TRUNCATE_END && overflow <= overflow::TRUNCATE_PATH) {
    auto cut = requests::truncating_layout(ctx, *this, look, effective);
    laid_out = std::move(cut.laid_out);
    truncated = cut.truncated;
    full_text = std::move(cut.full_text);
  } else {
    laid_out = requests::lay_out(ctx, requests::direct_job(*this, look, effective, false));
    // A word wider than the width: broken anywhere, so that no row is wider.
    if ((overflow == overflow::WRAP || overflow == overflow::MAX_ROWS) && !(effective >= requests::width_of(*laid_out))) {
      // A width of 80 with a row 95 wide gets here. The negated comparison also lets a NaN width
      // through, which a plain "less than" would not.
      laid_out = requests::lay_out(ctx, requests::direct_job(*this, look, effective, true));
    }
    truncated = laid_out->elided;
  }
  laid_out = aligned_rows(std::move(laid_out), align, requests::paragraph_rtl(*this, look), ppp);
  auto out = TextLayout::from_job(std::move(laid_out), truncated, std::move(full_text));
  // Set before the copy for the memo is made, so a later hit returns it too.
  out.extra = extra;

  // Fonts rebuilt meanwhile emptied the memo: a layout made with the old ones stays out.
  auto shared = std::make_shared<const TextLayout>(out);
  const auto after = run_memo_state(ctx);
  memo.lock([&](TextMemo& m) noexcept {
    m.bring_up_to_date(after.fonts, after.pass);
    if (m.generation == generation) m.put(query, std::move(shared), std::nullopt);
  });
  return out;
}

// Returns the unbounded layout together with the narrowest width the run can be shortened to,
// which is never more than its whole width.
std::pair<TextLayout, float> TextRun::least(const gui::Context& ctx, const RunLook& look) const {
  using runtime::toolkit::memory::Service;
  auto full = layout(ctx, look, RUN_UNBOUNDED);
  const float whole_width = full.width();
  // The same query as the unbounded layout above, so both answers belong to one entry.
  const auto query = LayoutQuery::of(*this, look, RUN_UNBOUNDED, ctx.pixels_per_point());
  const auto memo = Service<TextMemo>::of(ctx);
  const auto before = run_memo_state(ctx);
  std::uint64_t generation = 0;
  const auto stored = memo.lock([&](TextMemo& m) noexcept -> std::optional<float> {
    m.bring_up_to_date(before.fonts, before.pass);
    generation = m.generation;
    if (const auto* entry = m.get(query); entry != nullptr) return entry->least;
    return std::nullopt;
  });
  if (stored) return {std::move(full), *stored};

  std::string storage;
  const std::string_view whole = whole_text(storage);
  float least_width = whole_width;
  // Text of five characters or fewer is not shortened: its least width is its whole width.
  if (char_count(whole) > 5) {
    const bool mark = requests::needs_rtl_mark(*this, look, whole);
    auto cut_width = [&](const Cut& pieces) {
      return requests::width_of(*requests::lay_out(ctx, job_cut(*this, look, whole, pieces, mark)));
    };
    if (overflow == overflow::TRUNCATE_PATH) {
      const auto split = path_name(whole);
      const auto positions = char_positions(whole, split.name_start, split.name_end);
      // A long file name is itself cut at its end. A shorter one stays whole behind a mark
      // standing for its directory, and without a directory nothing is cut.
      if (positions.size() >= 7) {
        least_width = std::min(whole_width, cut_width(cut_pieces(whole, positions, split.name_start, split.name_end,
                                                                 overflow::TRUNCATE_END, 4)));
      } else if (split.has_dir) {
        least_width = std::min(whole_width, cut_width({CutPiece::mark(), CutPiece::range(split.dir_end, whole.size())}));
      }
    } else {
      const auto positions = char_positions(whole, 0, whole.size());
      // The mark can make the cut text wider than the original, hence the minimum.
      least_width = std::min(whole_width, cut_width(cut_pieces(whole, positions, 0, whole.size(), overflow, 4)));
    }
  }
  const auto after = run_memo_state(ctx);
  // A width told by the faces that stood in for one being checked is told again once it is ready.
  const bool waiting = full.laid_out && full.laid_out->waiting;
  memo.lock([&](TextMemo& m) noexcept {
    m.bring_up_to_date(after.fonts, after.pass);
    if (m.generation == generation && !waiting) m.put(query, nullptr, least_width);
  });
  return {std::move(full), least_width};
}

// Capitals replace the span text itself, so character counts and offsets taken afterwards refer to
// the upper-cased text, which may be longer.
TextRun TextRun::with_role(TextRun run, TextRole role) {
  run.role = role;
  if (role == role::CAPTION_CAPS) {
    for (auto& span : run.spans) span.text = style::span::SpanText::owned(run_upper(span.text.view()));
  }
  return run;
}

// `index` counts characters, not bytes. "Öffnen" with index 1 gives at = 2 and after = 3, so the
// spans are "Ö", an underlined "f" and "fnen". With no index, or one past the end, the whole text
// is one span without a mark.
TextRun TextRun::mnemonic(std::string_view text, std::optional<std::size_t> index) {
  TextRun run;
  run.role = role::LABEL;
  if (index && char_count(text) > *index) {
    const std::size_t at = byte_of_char(text, *index);
    const std::size_t after = byte_of_char(text, *index + 1);
    if (at > 0) run.spans.push_back(Span::of_static(text.substr(0, at)));
    auto marked = Span::of_static(text.substr(at, after - at));
    marked.underline = true;
    run.spans.push_back(std::move(marked));
    if (after < text.size()) run.spans.push_back(Span::of_static(text.substr(after)));
  } else {
    run.spans.push_back(Span::of_static(text));
  }
  return run;
}

// The tokens are held by pointer, so they must outlive the look.
RunLook RunLook::of(const gui::Context& ctx, const UiTokens* tokens, bool rtl) {
  RunLook look;
  look.tokens = tokens;
  look.stack_facts = runtime::font_facts::stack_facts(ctx);
  look.rtl = rtl;
  return look;
}

}  // namespace tovrin_ui_contract::primitives::text
