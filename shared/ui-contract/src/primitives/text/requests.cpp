/*
 * Turns text runs into layout requests and shortens those too wide for their space. direct_job
 * makes one section per span and leaves wrapping to the layout engine. truncating_layout first
 * measures the whole text on one unbounded row and, if that is too wide, tries cuts: cut_pieces
 * chooses the byte ranges, TextRun::job_cut turns them into a request, and lay_out measures it.
 * Both routes take their shared settings from base_job and their styling from span_format, so cut
 * text looks like uncut text.
 */
#include "requests.hpp"

#include <gui/context.hpp>

#include <tovrin_i18n/scripts.hpp>

#include <array>
#include <limits>
#include <utility>

#include "primitives/text/pieces.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"

namespace tovrin_ui_contract::primitives::text::requests {

namespace {

constexpr float REQUEST_UNBOUNDED = std::numeric_limits<float>::infinity();
using tovrin_theme::tokens::color::ColorToken;
using tovrin_theme::tokens::type_motion::FontSlot;
using tovrin_theme::tokens::type_motion::TypeStyle;

// A code span takes the mono style whatever the run's role.
const TypeStyle& type_style_of(const tovrin_theme::tokens::Tokens& tokens, const Span& span, TextRole role) {
  if (span.code) return tokens.typography.mono;
  return runtime::theme::type_style(tokens.typography, role);
}

std::optional<ColorToken> tone_token(std::optional<SpanTone> tone) {
  if (!tone) return std::nullopt;
  switch (*tone) {
    case SpanTone::Normal: return ColorToken::TextNormal;
    case SpanTone::Accent: return ColorToken::AccentText;
    case SpanTone::Info: return ColorToken::StatusInfoFg;
    case SpanTone::Good: return ColorToken::StatusGoodFg;
    case SpanTone::Warn: return ColorToken::StatusWarnFg;
    case SpanTone::Bad: return ColorToken::StatusBadFg;
  }
  return std::nullopt;
}

bool fits_width(float width, const gui::Galley& galley) { return width >= width_of(galley); }

// The longest cut of [start, end) of the kind that fits the width; the ellipsis alone when none does.
std::shared_ptr<const gui::Galley> fit(const gui::Context& ctx, const TextRun& run, const RunLook& look,
                                       std::string_view whole, bool mark, std::size_t start, std::size_t end,
                                       Overflow kind, float width) {
  const auto positions = char_positions(whole, start, end);
  // Lays out the cut that keeps n characters; every call is a full layout, hence the binary search
  // below.
  auto candidate = [&](std::size_t n) {
    return lay_out(ctx, TextRun::job_cut(run, look, whole, cut_pieces(whole, positions, start, end, kind, n), mark));
  };
  std::size_t lo = 0;
  std::shared_ptr<const gui::Galley> best;
  if (positions.size() >= 3) {
    std::size_t hi = positions.size() - 3;
    while (lo < hi) {
      // Rounds up so that the search always advances: with lo = 2 and hi = 3, mid is 3, whereas
      // rounding down would give 2 and could repeat forever. The search relies on the width
      // growing with n.
      const std::size_t mid = lo + (hi - lo + 1) / 2;
      auto laid = candidate(mid);
      if (fits_width(width, *laid)) {
        lo = mid;
        // Stored together with lo, so best is always the layout for lo characters.
        best = std::move(laid);
      } else {
        hi = mid - 1;
      }
    }
  }
  // With no fitting candidate lo is still 0, and the cut that keeps no characters is returned even
  // if it is wider than the space.
  return best ? best : candidate(lo);
}

}  // namespace

float width_of(const gui::Galley& galley) { return galley.rect.width(); }

std::shared_ptr<const gui::Galley> lay_out(const gui::Context& ctx, gui::LayoutJob job) {
  return runtime::toolkit::text_layout::layout(ctx, std::move(job));
}

bool paragraph_rtl(const TextRun& run, const RunLook& look) { return look.rtl && !run.keep_ltr; }

// Applies when the paragraph runs left to right but the text's own base direction is right to
// left.
bool needs_rtl_mark(const TextRun& run, const RunLook& look, std::string_view whole) {
  if (paragraph_rtl(run, look)) return false;
  return tovrin_i18n::scripts::base_direction(whole) == tovrin_i18n::scripts::Direction::Rtl;
}

// Resolves one span's style against the tokens, which must not be null. The text colour is the
// first that applies of muted, faint, the mark colour, the run's colour and the look's ink.
gui::TextFormat span_format(const TextRun& run, const Span& span, const RunLook& look) {
  const auto& tokens = *look.tokens->tokens;
  const auto& type = type_style_of(tokens, span, run.role);
  gui::TextFormat format;
  const auto semibold = [&] {
    // Without a semibold face the proportional family stands in, so a bold span then looks like a
    // plain one.
    return look.stack_facts.has_semibold ? gui::FontFamily::named("semibold") : gui::FontFamily::proportional();
  };
  gui::FontFamily family;
  switch (type.font) {
    case FontSlot::Mono: family = gui::FontFamily::monospace(); break;
    case FontSlot::UiSemibold: family = semibold(); break;
    // Bold only matters for the Ui slot; the mono and semibold slots ignore it.
    case FontSlot::Ui: family = span.bold ? semibold() : gui::FontFamily::proportional(); break;
  }
  format.font_id = gui::FontId{type.size, std::move(family)};
  // Sets the optical size axis to the font size, for the system interface font only.
  if (look.stack_facts.has_system_ui && type.font != FontSlot::Mono) {
    format.variations.push_back(gui::FontVariation::make("opsz", type.size));
  }
  if (span.tabular) format.features.push_back(gui::FontFeature::make("tnum", 1));
  gui::Color32 ink = run.colour.value_or(look.ink);
  if (span.muted) ink = runtime::theme::color::token(tokens, ColorToken::TextMuted);
  else if (span.faint) ink = runtime::theme::color::token(tokens, ColorToken::TextFaint);
  else if (span.marked && run.mark_colour) ink = *run.mark_colour;
  format.color = ink;
  if (span.highlight) format.background = runtime::theme::color::token(tokens, ColorToken::StateMatch);
  const float thin = tokens.stroke.thin;
  // A tone wins over a plain underline and colours just the line; the text and any strikethrough
  // keep the ink.
  if (const auto tone = tone_token(span.tone)) format.underline = gui::Stroke{thin, runtime::theme::color::token(tokens, *tone)};
  else if (span.underline) format.underline = gui::Stroke{thin, ink};
  if (span.strike) format.strikethrough = gui::Stroke{thin, ink};
  format.italics = span.italic;
  format.extra_letter_spacing = 0.0F;
  format.valign = gui::Align::Max;
  return format;
}

gui::LayoutJob base_job(const TextRun& run, const RunLook& look) {
  gui::LayoutJob job;
  job.first_row_min_height = 0.0F;
  job.break_on_newline = true;
  job.round_output_to_gui = true;
  job.right_to_left = paragraph_rtl(run, look);
  return job;
}

// Used for text that is not cut beforehand. break_anywhere can only switch breaking on, so passing
// false leaves the setting of the CLIP mode in place.
gui::LayoutJob direct_job(const TextRun& run, const RunLook& look, float width, bool break_anywhere) {
  auto job = base_job(run, look);
  job.sections.reserve(run.spans.size());
  for (const auto& span : run.spans) job.append(span.text.view(), 0.0F, span_format(run, span, look));
  job.wrap = gui::TextWrapping{};
  switch (run.overflow) {
    case overflow::SINGLE_LINE: job.wrap.max_width = REQUEST_UNBOUNDED; break;
    case overflow::CLIP:
      job.wrap.max_width = width;
      job.wrap.max_rows = 1;
      job.wrap.break_anywhere = true;
      // Clipped text ends without an ellipsis.
      job.wrap.overflow_character = std::nullopt;
      break;
    case overflow::MAX_ROWS:
      job.wrap.max_width = width;
      // A limit of 0 rows is treated as 1.
      job.wrap.max_rows = std::max<std::size_t>(run.max_rows, 1);
      break;
    default: job.wrap.max_width = width; break;
  }
  if (break_anywhere) job.wrap.break_anywhere = true;
  return job;
}

Truncated truncating_layout(const gui::Context& ctx, const TextRun& run, const RunLook& look, float width) {
  auto full_job = base_job(run, look);
  for (const auto& span : run.spans) full_job.append(span.text.view(), 0.0F, span_format(run, span, look));
  full_job.wrap.max_width = REQUEST_UNBOUNDED;
  full_job.wrap.max_rows = 1;
  full_job.wrap.break_anywhere = true;
  auto full = lay_out(ctx, std::move(full_job));
  // Text that fits can still be elided, because the layout is held to one row; the flag passes
  // that on.
  if (fits_width(width, *full)) return {full, full->elided, nullptr};

  // Backing store for whole_text, declared first so that it outlives the view into it.
  std::string storage;
  const std::string_view whole = run.whole_text(storage);
  const bool mark = needs_rtl_mark(run, look, whole);
  std::shared_ptr<const gui::Galley> chosen;
  if (run.overflow == overflow::TRUNCATE_PATH) {
    const auto split = path_name(whole);
    if (split.has_dir) {
      // From the cut that removes least to the one that keeps only the separator and the name; a
      // leading separator is never cut at.
      for (std::size_t p = 1; p <= split.dir_end && !chosen; ++p) {
        if (whole[p] != '/' && whole[p] != '\\') continue;
        auto laid = lay_out(ctx, TextRun::job_cut(run, look, whole, {CutPiece::mark(), CutPiece::range(p, whole.size())}, mark));
        if (fits_width(width, *laid)) chosen = std::move(laid);
      }
    }
    // When even the bare name is too wide, or there is no directory, the name itself is cut at its
    // end and the directory is dropped.
    if (!chosen) chosen = fit(ctx, run, look, whole, mark, split.name_start, split.name_end, overflow::TRUNCATE_END, width);
  } else {
    chosen = fit(ctx, run, look, whole, mark, 0, whole.size(), run.overflow, width);
  }
  if (chosen->text == whole) return {chosen, chosen->elided, nullptr};
  // The result owns a copy of the full text, since the view may point into local storage.
  return {chosen, true, std::make_shared<const std::string>(whole)};
}

}  // namespace tovrin_ui_contract::primitives::text::requests

namespace tovrin_ui_contract::primitives::text {

namespace {
// The end of the text counts as a boundary; elsewhere a UTF-8 continuation byte, of the form
// 10xxxxxx, does not.
bool request_on_boundary(std::string_view text, std::size_t at) {
  return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0U) != 0x80U;
}
}  // namespace

// Builds the request for a cut while keeping each span's own format. The text in whole must be the
// spans' texts joined in order, because offsets are mapped to spans by their lengths.
gui::LayoutJob TextRun::job_cut(const TextRun& run, const RunLook& look, std::string_view whole, const Cut& pieces,
                                bool rtl_mark) {
  auto job = requests::base_job(run, look);
  // Span i covers [starts[i], starts[i + 1]).
  absl::InlinedVector<std::size_t, 4> starts;
  starts.reserve(run.spans.size() + 1);
  std::size_t at = 0;
  for (const auto& span : run.spans) {
    starts.push_back(at);
    at += span.text.view().size();
  }
  starts.push_back(at);
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const auto& piece = pieces[k];
    if (!piece.ellipsis) {
      const std::size_t a = std::min(piece.start, whole.size());
      const std::size_t b = std::min(piece.end, whole.size());
      // A range that would split a character is left out altogether.
      if (!request_on_boundary(whole, a) || !request_on_boundary(whole, b)) continue;
      for (std::size_t i = 0; i < run.spans.size(); ++i) {
        // Intersects the piece with each span: for spans "ab" and "cde", starts is 0, 2, 5, and
        // the piece [1, 4) yields "b" in the first format and "cd" in the second.
        const std::size_t from = std::max(a, starts[i]);
        const std::size_t to = std::min(b, starts[i + 1]);
        if (from < to) job.append(whole.substr(from, to - from), 0.0F, requests::span_format(run, run.spans[i], look));
      }
      continue;
    }
    if (run.spans.empty()) continue;
    const bool next_is_range = k + 1 < pieces.size() && !pieces[k + 1].ellipsis;
    // The ellipsis takes the format of the span where the following range starts, or of the one
    // holding the last byte when no range follows.
    const std::size_t anchor = next_is_range ? pieces[k + 1].start : (whole.empty() ? 0 : whole.size() - 1);
    // Falls back to the last span when none contains the anchor, as with empty text; empty spans
    // never contain it.
    std::size_t owner = run.spans.size() - 1;
    for (std::size_t i = 0; i < run.spans.size(); ++i) {
      if (starts[i] <= anchor && anchor < starts[i + 1]) {
        owner = i;
        break;
      }
    }
    job.append(rtl_mark ? ELLIPSIS_RTL : ELLIPSIS, 0.0F, requests::span_format(run, run.spans[owner], look));
  }
  job.wrap = gui::TextWrapping{};
  // The pieces were already chosen to fit, so the row has no width limit here.
  job.wrap.max_width = std::numeric_limits<float>::infinity();
  // Relies on the numeric order of the overflow constants: every mode from CLIP to TRUNCATE_PATH
  // is held to one row.
  if (run.overflow >= overflow::CLIP && run.overflow <= overflow::TRUNCATE_PATH) {
    job.wrap.max_rows = 1;
    job.wrap.break_anywhere = true;
  } else if (run.overflow == overflow::MAX_ROWS) {
    job.wrap.max_rows = std::max<std::size_t>(run.max_rows, 1);
  }
  if (run.overflow == overflow::CLIP) job.wrap.overflow_character = std::nullopt;
  return job;
}

}  // namespace tovrin_ui_contract::primitives::text
