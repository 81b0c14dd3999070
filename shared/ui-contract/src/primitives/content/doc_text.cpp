/*
 * Turns a document's styled runs into one laid-out text. All runs go into a single layout job, so
 * they wrap together as one flow; the finished rows are then aligned and wrapped up as a
 * TextLayout that also says whether text was cut.
 */
#include "tovrin_ui_contract/primitives/content/doc_text.hpp"

#include <gui/context.hpp>

#include <limits>
#include <utility>

#include "tovrin_ui_contract/fonts/stack/install.hpp"
#include "primitives/text/pieces.hpp"
#include "runtime/toolkit/text_layout.hpp"

namespace tovrin_ui_contract::primitives::content {

text::TextLayout DocText::layout(const gui::Context& ctx, const tovrin_ui_contract::runtime::theme::tokens::UiTokens& tokens, bool rtl) const {
  const auto facts = runtime::font_facts::stack_facts(ctx);
  gui::LayoutJob job;
  // Without wrapping the width is endless, so rows end only at newlines.
  job.wrap.max_width = wrap ? width : std::numeric_limits<float>::infinity();
  if (single_row) {
    job.wrap.max_rows = 1;
    // Lets the single row be cut inside a word, so the ellipsis can follow as much text as fits.
    job.wrap.break_anywhere = true;
  }
  job.wrap.overflow_character = U'\u2026';
  job.first_row_min_height = 0.0F;
  job.break_on_newline = true;
  job.round_output_to_gui = true;
  if (rtl) job.right_to_left = true;
  // The toolkit's request has no switch beyond these for document text; nothing more is set.
  const float thin = tokens.tokens->stroke.thin;
  for (const auto& run : runs) {
    gui::TextFormat format;
    gui::FontFamily family = gui::FontFamily::proportional();
    switch (run.family.kind) {
      case fonts::FontRef::Kind::Named:
        family = gui::FontFamily::named(run.family.name ? *run.family.name : std::string());
        break;
      case fonts::FontRef::Kind::Monospace: family = gui::FontFamily::monospace(); break;
      case fonts::FontRef::Kind::Proportional:
        // Weight changes the family only for proportional text, and only if the font stack has a
        // semibold. A monospace run of weight 700 stays plain monospace.
        if (run.weight >= 600 && facts.has_semibold) family = gui::FontFamily::named("semibold");
        break;
    }
    format.font_id = gui::FontId{run.size, std::move(family)};
    for (const auto& [tag, value] : run.variations) format.variations.push_back(gui::FontVariation{tag, value});
    format.color = run.colour;
    format.italics = run.italic;
    if (run.underline) format.underline = gui::Stroke{thin, run.colour};
    if (run.strike) format.strikethrough = gui::Stroke{thin, run.colour};
    format.valign = gui::Align::Max;
    job.append(run.text, run.leading, std::move(format));
  }
  auto laid_out = runtime::toolkit::text_layout::layout(ctx, std::move(job));
  // Read before the layout is moved into aligned_rows on the next line.
  const bool truncated = laid_out->elided;
  laid_out = text::aligned_rows(std::move(laid_out), align, rtl, ctx.pixels_per_point());
  return text::TextLayout::from_job(std::move(laid_out), truncated, nullptr);
}

}  // namespace tovrin_ui_contract::primitives::content
