// The notice's value, style, texts, measure, plan and placement.

#include "tovrin_ui_widgets/notices/notice.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <tovrin_i18n/format.hpp>
#include <tovrin_theme/contrast.hpp>
#include <tovrin_i18n/message.hpp>

#include <tovrin_ui_contract/widget_source.hpp>

#include "notice_local.hpp"
#include "notices/words.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::notices::notice::Notice);

namespace tovrin_ui_widgets::notices::notice {

using namespace tovrin_ui_contract::widget;

namespace local {

// The view may point into text that only keep owns. Handing keep to holds ties the view's life to
// that list, so holds must live as long as the view is used.
std::string_view label_view(const Env& env, const Label& l, Holds& holds) {
  std::shared_ptr<const std::string> keep;
  const std::string_view text = env.view_of(l, keep);
  if (keep) holds.push_back(std::move(keep));
  return text;
}

// Without an environment, or with one that carries no words, the set comes from a default-made
// handle, so callers need no null check of their own.
std::shared_ptr<const words::NoticeWords> words_of(const Env& env) {
  static const tovrin_i18n::words::Words ENGLISH;
  const auto& w = env ? env.inherited().words : nullptr;
  return (w ? *w : ENGLISH).set<words::NoticeWords>();
}

IconSpec named(std::string_view name) {
  IconSpec s;
  s.source.v = tovrin_ui_contract::primitives::icon::source::Named{std::string(name)};
  return s;
}

// Decides how actions are built: these two kinds get real buttons, the others get links in the
// lead text's role.
bool buttons_kind(NoticeKind k) { return k == NoticeKind::Banner || k == NoticeKind::Empty; }

button::Button action_button(std::size_t i, const Label& label) {
  using tovrin_theme::variant::Emphasis;
  using tovrin_theme::variant::Variant;
  // Only the first action is solid and accented, so the order of the actions decides which one
  // stands out.
  const Variant v = i == 0 ? Variant{Variant::Look{Emphasis::Solid, Tone::Accent}}
                           : Variant{Variant::Look{Emphasis::Outline, Tone::Neutral}};
  return button::Button(label).variant(v);
}

link::Link action_link(const Label& label, TextRole role) { return link::Link(label).role(role); }

icon_button::IconButton dismiss_button(const words::NoticeWords& w, std::optional<gui::Color32> ink) {
  IconSpec close = named("close");
  // An empty ink leaves the icon without a colour of its own.
  close.colour = ink;
  return icon_button::IconButton(std::move(close)).label(w.dismiss);
}

// The least contrast of a graphic against its background.
constexpr double INVERSE_INK_CONTRAST = 3.0;

// The NaN test is needed because std::max(NaN, 0) returns the NaN. Infinity passes through
// unchanged.
float clamp0(float v) { return std::isnan(v) ? 0.0F : std::max(v, 0.0F); }

}  // namespace local
using namespace local;

Notice::Notice(Tone t, std::string message)
    : Notice(t, Label::shared(std::make_shared<const std::string>(std::move(message)))) {}

// The message is kept as the widget's common label, not in a field of Notice; measure gets it back
// through m.label().
Notice::Notice(Tone t, Label message) : tone(t) { common_mut().label = std::move(message); }

// ---- Style ----

Styled<NoticeStyle> Notice::style(const NoticeStyleKey& key, const StyleCx& cx) {
  const auto& t = cx.tokens();
  const auto tok = [&](ColorToken c) { return token(t, c); };
  const gui::Color32 disabled = tok(ColorToken::TextDisabled);
  // Texts and icon keep one ink in the first three slots and switch to the disabled text colour in
  // the fourth.
  const auto stateful = [&](gui::Color32 c) { return StateColors{c, c, c, disabled, {}, {}}; };

  struct ToneRow {
    ColorToken ink, tint, on_tint;
  };
  // Neutral has no status colours, so it keeps this row of normal text on the panel colour.
  ToneRow tr{ColorToken::TextNormal, ColorToken::SurfacePanel, ColorToken::TextNormal};
  switch (key.tone) {
    case Tone::Neutral: break;
    case Tone::Accent: tr = {ColorToken::AccentText, ColorToken::AccentSoft, ColorToken::AccentOnSoft}; break;
    case Tone::Info: tr = {ColorToken::StatusInfoFg, ColorToken::StatusInfoBg, ColorToken::StatusInfoFg}; break;
    case Tone::Good: tr = {ColorToken::StatusGoodFg, ColorToken::StatusGoodBg, ColorToken::StatusGoodFg}; break;
    case Tone::Warn: tr = {ColorToken::StatusWarnFg, ColorToken::StatusWarnBg, ColorToken::StatusWarnFg}; break;
    case Tone::Bad: tr = {ColorToken::StatusBadFg, ColorToken::StatusBadBg, ColorToken::StatusBadFg}; break;
  }
  // On the inverse surface the tone ink was chosen for the other mode's background; where it is
  // too faint there (a light ink on the light inverse of a dark theme) its lightness is moved until
  // it reads as a graphic.
  const gui::Color32 ink =
      key.kind == NoticeKind::InverseToast
          ? premultiply(tovrin_theme::contrast::ensure_contrast(
                t.color.get(tr.ink), t.color.get(ColorToken::SurfaceInverse), INVERSE_INK_CONTRAST))
          : tok(tr.ink);
  const gui::Color32 on_tint = tok(tr.on_tint);
  const gui::Color32 normal = tok(ColorToken::TextNormal);
  const gui::Color32 muted = tok(ColorToken::TextMuted);
  const gui::Color32 faint = tok(ColorToken::TextFaint);
  const gui::Color32 on_inverse = tok(ColorToken::TextOnInverse);

  NoticeStyle s;
  s.gap = t.space.gap.inline_;
  s.stack_gap = t.space.gap.stack;
  // Follows the body text size: at 14 it is 539. Only the empty kind uses it, as a cap in
  // measure_with and as the column width in place.
  s.max_width = 38.5F * t.typography.body.size;
  s.icon.size = cx.by_size(t.size.icon.sm, t.size.icon.md);
  s.icon.ink = stateful(ink);

  // Colour and role of title, headline, byline, lead, body, line and more.
  struct Looks {
    std::array<gui::Color32, 7> ink;
    std::array<TextRole, 7> role;
  };
  using R = TextRole;
  Looks l{};
  float pad_x = 0.0F;
  float pad_y = 0.0F;
  switch (key.kind) {
    case NoticeKind::Inline:
      // Inline sets no surface, padding or row gap, so the pads stay 0 and the gap keeps its
      // default from NoticeStyle.
      l = {{ink, normal, faint, ink, muted, muted, faint}, {R::BodyStrong, R::Display, R::Label, R::Caption, R::Caption, R::Caption, R::Caption}};
      break;
    case NoticeKind::Banner:
      // Every text lies on the tinted fill, so all of them take the ink meant for that tint.
      l = {{on_tint, on_tint, on_tint, on_tint, on_tint, on_tint, on_tint}, {R::BodyStrong, R::Display, R::Label, R::Body, R::Body, R::Body, R::Body}};
      s.has_surface = true;
      s.surface_look.fill = StateColors::all(tok(tr.tint));
      pad_x = pad_y = t.space.pad.control;
      s.row_gap = t.space.gap.stack;
      break;
    case NoticeKind::Toast:
    case NoticeKind::InverseToast: {
      const bool inverse = key.kind == NoticeKind::InverseToast;
      if (inverse) {
        l = {{on_inverse, normal, faint, on_inverse, on_inverse, muted, faint}, {R::BodyStrong, R::Display, R::Label, R::Body, R::Body, R::Body, R::Body}};
      } else {
        // On a normal toast only the title carries the tone; a neutral one keeps the normal text
        // colour.
        l = {{key.tone == Tone::Neutral ? normal : ink, normal, faint, normal, normal, muted, faint},
             {R::BodyStrong, R::Display, R::Label, R::Body, R::Body, R::Body, R::Body}};
      }
      s.has_surface = true;
      const gui::Color32 fill = inverse
                                    ? tok(ColorToken::SurfaceInverse)
                                    : tovrin_ui_contract::style::surface::surface_style(t, SurfaceKind::Floating).fill;
      s.surface_look.fill = StateColors::all(fill);
      s.surface_look.kind = SurfaceKind::Floating;
      s.surface_look.radius =
          gui::CornerRadius::same(tovrin_ui_contract::style::surface::radius_byte(t.shape.radius.surface));
      // The toast's fill doesn't show the tone, so a ring does. A neutral toast gets none.
      if (key.tone != Tone::Neutral) {
        s.surface_look.ring = StateColors::all(ink);
        s.surface_look.ring_width = t.stroke.thin;
        s.surface_look.plain_border = true;
      }
      pad_x = pad_y = t.space.pad.regular;
      s.row_gap = t.space.gap.stack;
      break;
    }
    case NoticeKind::Empty:
      l = {{normal, normal, faint, muted, muted, muted, faint}, {R::Title, R::Display, R::Label, R::Body, R::Body, R::Body, R::Body}};
      // The empty view's icon is one and a half times the large size, so 36 for a size of 24, and
      // is muted whatever the tone.
      s.icon.size = 1.5F * t.size.icon.lg;
      s.icon.ink = stateful(muted);
      pad_x = t.space.pad.control;
      break;
  }
  for (std::size_t i = 0; i < 7; ++i) {
    // Copied by position, so each row above must list its colours and roles in the order title,
    // headline, byline, lead, body, line, more.
    s.text_looks[i].ink = stateful(l.ink[i]);
    s.text_looks[i].role = l.role[i];
  }
  s.block.pad = {pad_x, pad_x, pad_y, pad_y};
  s.block.further = {s.gap, 0.0F};
  return {s, false};
}

// ---- Texts ----

Texts Notice::texts(const Env& env, std::string_view more, const tovrin_i18n::format::Format* format,
                    std::string_view message) const {
  // The empty kind shows a byline and ignores the detail lines; the other kinds show lines and
  // ignore the byline.
  Texts out;
  out.message = message;
  if (kind == NoticeKind::Empty) {
    if (byline) out.byline = label_view(env, *byline, out.holds);
  } else {
    const std::size_t n = lines.size();
    for (std::size_t i = 0; i < std::min(n, SHOWN_LINES); ++i) out.lines.push_back(label_view(env, lines[i], out.holds));
    // Lines over the limit are only counted: two too many put 2 into the more text, in the
    // locale's digits when a format is given.
    if (n > SHOWN_LINES) {
      std::string digits = std::to_string(n - SHOWN_LINES);
      if (format != nullptr) {
        tovrin_i18n::format::Decimal d;
        d.integer = digits;
        digits = format->write(d);
      }
      out.more = tovrin_i18n::message::fill(more, {{"n", digits}}, true, false);
    }
  }
  if (title) out.title = label_view(env, *title, out.holds);
  return out;
}

// Returns exactly one label per action, in order, because plan uses the index as part of the
// child's key.
absl::InlinedVector<Label, 4> Notice::action_labels(const Env& env, const gui::Context& ctx) const {
  absl::InlinedVector<Label, 4> out;
  out.reserve(actions.size());
  for (const NoticeAction& a : actions) {
    if (!a.command) {
      out.push_back(a.label);
      continue;
    }
    const auto resolved = resolve_command(ctx, env, *a.command);
    // A command that can't be resolved, or has no label, still gets an empty label, so later
    // actions keep their index.
    out.push_back(resolved && resolved->label ? Label::shared(resolved->label) : Label{});
  }
  return out;
}

// A custom icon wins, a hidden one gives none, and otherwise the tone picks. Neutral has no icon,
// so plan reserves no column for it.
std::optional<IconSpec> Notice::icon_spec() const {
  if (const auto* c = std::get_if<NoticeIcon::Custom>(&icon.kind)) return c->spec;
  if (std::holds_alternative<NoticeIcon::Hidden>(icon.kind)) return std::nullopt;
  switch (tone) {
    case Tone::Neutral: return std::nullopt;
    case Tone::Accent:
    case Tone::Info: return named("info");
    case Tone::Good: return named("success");
    case Tone::Warn: return named("warning");
    case Tone::Bad: return named("error");
  }
  return std::nullopt;
}

// Text wraps by default; the bullet is the one run that plan switches back to a single line.
TextRun Notice::run(std::string_view t, TextRole role) const {
  TextRun r;
  r.spans.push_back(Span::of_static(t));
  r.overflow = overflow::WRAP;
  if (kind == NoticeKind::Empty) r.align = Align::Centre;
  return TextRun::with_role(std::move(r), role);
}

// Fills content_sizes, which plan and place read later, so it must run before them.
void Notice::measure_content(MeasureCx<Notice>& m) const {
  // Cleared first, so measuring again doesn't append a second set of sizes.
  content_sizes.clear();
  for (std::size_t i = 0; i < content.size(); ++i) {
    // A null piece gets a zero size instead of being skipped, so sizes and pieces keep the same
    // index.
    content_sizes.push_back(content[i] ? content[i]->measure(m, PartRef{CONTENT, i}) : gui::Vec2{});
  }
}

// ---- Plan ----

namespace {

// A measured text: its full size, and the height of its first row, which plan centres against the
// icon and buttons.
struct Laid {
  gui::Vec2 size{};
  float first_row = 0.0F;
};

Laid laid_of(const TextLayout& l) {
  Laid out;
  // A text that was not laid out counts as zero in size and first row.
  if (!l.laid_out) return out;
  out.size = {l.width(), l.laid_out->rect.height()};
  out.first_row = l.laid_out->rows.empty() ? out.size.y : l.laid_out->rows.front().rect.height();
  return out;
}

}  // namespace

// Works out sizes, line breaks and row splits for the width w, but no positions; place does those.
// An infinite w asks for the natural width. content_sizes must already be filled. The height
// summed here has to match the steps place takes downwards, so change the two together.
NoticePlan Notice::plan(const MeasureCx<Notice>& m, const Texts& t, float w) const {
  const NoticeStyle& s = m.style();
  const bool finite = std::isfinite(w);
  const float inf = std::numeric_limits<float>::infinity();
  const bool empty_kind = kind == NoticeKind::Empty;
  const float gap = s.gap;
  const float row_gap = s.row_gap;
  NoticePlan p;

  // 1–3: icon, dismiss button, actions.
  p.has_icon = icon_spec().has_value();
  p.icon_size = s.icon.size;
  const auto words = words_of(m.env());
  // The empty kind never shows a dismiss button, even when the notice is dismissible.
  p.has_dismiss = !empty_kind && dismissible;
  if (p.has_dismiss) p.dismiss_size = m.child(DISMISS_KEY, dismiss_button(*words), {});
  const auto labels = action_labels(m.env(), m.ui.ctx());
  const TextRole lead_role = s.text(TextSlot::Lead).role;
  float widest_action = 0.0F;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const gui::Vec2 size = buttons_kind(kind) ? m.child(ACTION_KEY + i, action_button(i, labels[i]), {})
                                              : m.child(ACTION_KEY + i, action_link(labels[i], lead_role), {});
    p.action_sizes.push_back(size);
    widest_action = std::max(widest_action, size.x);
  }
  if (empty_kind) {
    // In the empty view all actions are as wide as the widest: 60 and 90 become 90 and 90. This
    // comes before the widths are added up below.
    for (gui::Vec2& a : p.action_sizes) a.x = widest_action;
  }

  // 4–5: columns and whether the actions sit beside the text.
  const float icon_column = p.has_icon && !empty_kind ? p.icon_size + gap : 0.0F;
  const float dismiss_column = p.has_dismiss ? gap + p.dismiss_size.x : 0.0F;
  float actions_width = 0.0F;
  float tallest_action = 0.0F;
  for (std::size_t i = 0; i < p.action_sizes.size(); ++i) {
    actions_width += p.action_sizes[i].x + (i > 0 ? gap : 0.0F);
    tallest_action = std::max(tallest_action, p.action_sizes[i].y);
  }
  const float text_column = w - icon_column - dismiss_column;
  // Actions sit beside the text only if the text keeps at least as much width as they take. With
  // actions of 120 and a gap of 8, a column of 300 leaves 172 and they fit; a column of 240 leaves
  // 112 and they move below. With unbounded width they always fit.
  p.actions_beside = (kind == NoticeKind::Inline || kind == NoticeKind::Banner) && !actions.empty() &&
                     (!finite || text_column - actions_width - gap >= actions_width);
  const float actions_column = p.actions_beside ? gap + actions_width : 0.0F;
  const float wrap = finite ? clamp0(text_column - actions_column) : inf;

  // 6: the title row.
  Laid title_laid;
  if (t.title) {
    p.has_title = true;
    // A title counts as a headline only in the empty view and only with a byline.
    const bool headline = empty_kind && t.byline.has_value();
    const auto& look = s.text(headline ? TextSlot::Headline : TextSlot::Title);
    title_laid = laid_of(m.layout_at(run(*t.title, look.role), wrap));
    p.title_size = title_laid.size;
    p.title_row_width = p.title_size.x;
    p.title_row_height = p.title_size.y;
    if (empty_kind && t.byline) {
      p.byline_size = laid_of(m.layout_at(run(*t.byline, s.text(TextSlot::Byline).role), wrap)).size;
      // For a title of 100, a gap of 8 and a byline of 60, a wrap width of 170 puts them side by
      // side, while 160 puts the byline underneath and adds its height to the row.
      if (wrap >= p.title_size.x + gap + p.byline_size.x) {
        p.byline_place = BylinePlace::Beside;
        p.title_row_width = p.title_size.x + gap + p.byline_size.x;
      } else {
        p.byline_place = BylinePlace::Under;
        p.title_row_width = std::max(p.title_size.x, p.byline_size.x);
        p.title_row_height = p.title_size.y + gap + p.byline_size.y;
      }
    }
  }

  // 7: the message.
  Laid message_laid;
  if (!t.message.empty()) {
    // Without a title, the message leads the notice and takes the lead look.
    const auto& look = s.text(t.title ? TextSlot::Body : TextSlot::Lead);
    message_laid = laid_of(m.layout_at(run(t.message, look.role), wrap));
    p.message_size = message_laid.size;
  }

  // 8–9: detail lines and the more text.
  float under = 0.0F;
  float lines_height = 0.0F;
  if (!t.lines.empty()) {
    TextRun bullet = run(BULLET, s.text(TextSlot::Line).role);
    bullet.overflow = overflow::SINGLE_LINE;
    p.bullet_column = m.layout_at(bullet, inf).width() + gap;
    // Detail lines start below the lead block, so they use the full width less the bullet, not the
    // narrower text column.
    const float line_width = finite ? clamp0(w - p.bullet_column) : inf;
    for (std::string_view line : t.lines) {
      const Laid l = laid_of(m.layout_at(run(line, s.text(TextSlot::Line).role), line_width));
      p.line_heights.push_back(l.size.y);
      under = std::max(under, l.size.x + p.bullet_column);
      // Each piece below brings the gap above it, so place must add row_gap before each one.
      lines_height += l.size.y + row_gap;
    }
  }
  if (t.more) {
    // The more text has no bullet and may use the whole width.
    const Laid l = laid_of(m.layout_at(run(*t.more, s.text(TextSlot::More).role), w));
    p.has_more = true;
    p.more_height = l.size.y;
    under = std::max(under, l.size.x);
    lines_height += l.size.y + row_gap;
  }

  // 10: what sits under the lead block.
  float widest_content = 0.0F;
  float content_height = 0.0F;
  for (const gui::Vec2& c : content_sizes) {
    widest_content = std::max(widest_content, c.x);
    content_height += c.y + row_gap;
  }
  // The empty view counts these in its text width further down instead.
  if (!empty_kind) under = std::max({under, actions_width, widest_content});

  // 11: rows of actions under the text, or the empty view's one line or stack.
  float actions_block = 0.0F;
  if (!empty_kind && !p.actions_beside && !actions.empty()) {
    if (!finite) {
      // Unbounded width never breaks the row.
      p.rows.push_back({0, actions.size(), tallest_action});
    } else {
      float row_width = 0.0F;
      for (std::size_t i = 0; i < p.action_sizes.size(); ++i) {
        const gui::Vec2 a = p.action_sizes[i];
        // Fills rows greedily. With w = 200, a gap of 8 and widths 90, 80 and 60, the first two
        // take 178; the third would make 246 and starts a new row. The i == 0 test guarantees a
        // row before back() is used, and lets an action wider than w stand alone.
        if (i == 0 || row_width + gap + a.x > w) {
          p.rows.push_back({i, i + 1, a.y});
          row_width = a.x;
        } else {
          p.rows.back().end = i + 1;
          p.rows.back().height = std::max(p.rows.back().height, a.y);
          row_width += gap + a.x;
        }
      }
    }
    for (std::size_t r = 0; r < p.rows.size(); ++r) actions_block += p.rows[r].height + (r > 0 ? gap : 0.0F);
  } else if (empty_kind && !actions.empty()) {
    // The empty view has no partial rows: either all actions fit on one line or each gets its own.
    if (!std::isfinite(wrap) || actions_width <= wrap) {
      actions_block = tallest_action;
    } else {
      p.actions_stacked = true;
      for (std::size_t i = 0; i < p.action_sizes.size(); ++i) actions_block += p.action_sizes[i].y + (i > 0 ? gap : 0.0F);
    }
  }

  // 12–13: the text width and the lead row.
  float text_width = std::max(p.has_title ? p.title_row_width : 0.0F, p.message_size.x);
  if (empty_kind) text_width = std::max({text_width, actions_width, widest_content});
  const float first_line = t.title ? title_laid.first_row : (!t.message.empty() ? message_laid.first_row : 0.0F);
  p.lead_height = first_line;
  if (p.has_icon) p.lead_height = std::max(p.lead_height, p.icon_size);
  if (p.has_dismiss) p.lead_height = std::max(p.lead_height, p.dismiss_size.y);
  if (p.actions_beside) p.lead_height = std::max(p.lead_height, tallest_action);
  // Centres the first line of text in the lead row: beside an icon of 24, a first line of 16 moves
  // down by 4. Further lines run on below it.
  p.lead_offset = (p.lead_height - first_line) * 0.5F;

  // 14–15: the whole.
  if (empty_kind) {
    float height = 0.0F;
    std::size_t pieces = 0;
    const auto add = [&](float h) {
      // The gap goes between pieces, so the first one adds none.
      height += h + (pieces > 0 ? s.gap : 0.0F);
      ++pieces;
    };
    if (p.has_icon) add(p.icon_size);
    if (p.has_title) add(p.title_row_height);
    // Added even when there is no message, so its gap still counts; place steps over it in the
    // same way.
    add(p.message_size.y);
    if (!actions.empty()) add(actions_block);
    for (const gui::Vec2& c : content_sizes) add(c.y);
    p.height = height;
    p.width = std::max(text_width, p.has_icon ? p.icon_size : 0.0F);
  } else {
    const float text_block = (p.has_title ? p.title_row_height : 0.0F) + p.lead_offset + p.message_size.y;
    // One wider gap sets the action rows apart from what is above; the gaps between rows are
    // already in actions_block.
    const float actions_part = !p.actions_beside && !actions.empty() ? std::max(row_gap, gap) + actions_block : 0.0F;
    p.height = std::max(text_block, p.lead_height) + lines_height + content_height + actions_part;
    // The lead block adds its columns side by side, while everything below it counts only by its
    // widest piece.
    p.width = std::max(icon_column + text_width + dismiss_column + actions_column, under);
  }
  return p;
}

// ---- Measure ----

gui::Vec2 Notice::measure(MeasureCx<Notice>& m) const {
  // Must come first, since both plans made in measure_with read the sizes it stores.
  measure_content(m);
  const auto words = words_of(m.env());
  const Texts t = texts(m.env(), words->more, m.env().inherited().format.get(), m.label());
  return measure_with(m, t);
}

// Plans twice: once unbounded to learn the natural width, then at the width chosen for the kind,
// which gives the height.
gui::Vec2 Notice::measure_with(MeasureCx<Notice>& m, const Texts& t) const {
  using tovrin_ui_contract::contract::steps::measure::nan_min;
  const NoticeStyle& s = m.style();
  const float inf = std::numeric_limits<float>::infinity();
  const float natural = plan(m, t, inf).width;
  float w = natural;
  switch (kind) {
    case NoticeKind::Toast:
    case NoticeKind::InverseToast: {
      // A toast is at most 360 wide with its padding, so pads of 12 leave 336. Without extra
      // content it shrinks to its natural width; with content it keeps the cap.
      float cap = 360.0F - s.block.pad[0] - s.block.pad[1];
      if (content.empty()) cap = nan_min(natural, cap);
      w = m.has_width() ? std::min(cap, m.width()) : cap;
      break;
    }
    case NoticeKind::Empty:
      w = m.has_width() ? nan_min(m.width(), s.max_width) : nan_min(natural, s.max_width);
      break;
    case NoticeKind::Inline:
    case NoticeKind::Banner: {
      if (m.has_width()) {
        // A width that is given is taken as it is, even if wider than the natural one.
        w = m.width();
        break;
      }
      float room = m.offered_width();
      // The offered width includes the padding but w doesn't: 400 with pads of 12 leaves 376.
      if (std::isfinite(room)) room = clamp0(room - s.block.pad[0] - s.block.pad[1]);
      room = measured_input(m.ui.ctx(), m.id().with("notice room"), measure_scopes(m.ui.ctx()), room);
      const std::optional<float> cap = m.room.cap;
      if (cap) room = std::isfinite(room) ? std::min(room, *cap) : *cap;
      // Never wider than the natural width: the room and the cap can only narrow it.
      w = std::isfinite(room) ? std::min(natural, room) : (cap ? std::min(natural, *cap) : natural);
      break;
    }
  }
  // Has to come before clamp0, which would turn a NaN into a width of 0.
  if (std::isnan(w)) w = natural;
  w = clamp0(w);
  return {w, plan(m, t, w).height};
}

// ---- Placement ----

Placed Notice::place(const NoticePlan& p, const Texts& t, const NoticeStyle& s, gui::Rect c, bool rtl) const {
  // Turns a plan into rects inside c, first as for left-to-right reading and then mirrored if
  // needed. The plan must come from the same texts and content_sizes, or the rects won't fit what
  // is drawn.
  Placed out;
  const float gap = s.gap;
  const float row_gap = s.row_gap;
  const auto rect = [](float x, float y, float w, float h) { return gui::Rect{{x, y}, {x + w, y + h}}; };
  const float cw = clamp0(c.width());

  if (kind == NoticeKind::Empty) {
    const float col_w = std::isnan(s.max_width) ? cw : std::min(cw, clamp0(s.max_width));
    // Centres the column: with c 600 wide and a maximum of 539, it starts 30.5 in.
    const float col_x = c.min.x + (cw - col_w) * 0.5F;
    const auto centred = [&](float w) { return col_x + (col_w - w) * 0.5F; };
    // Spare height is split above and below. Without any, the offset is 0, so a view that is too
    // tall starts at the top and runs over at the bottom only.
    float y = c.min.y + clamp0((c.height() - p.height) * 0.5F);
    if (p.has_icon) {
      const float side = std::min(p.icon_size, col_w);
      out.icon_rect = rect(centred(side), y, side, p.icon_size);
      y += p.icon_size + gap;
    }
    if (p.has_title) {
      const float rw = std::min(p.title_row_width, col_w);
      const gui::Rect row = rect(centred(rw), y, rw, p.title_row_height);
      out.title_rect = row;
      if (p.byline_place == BylinePlace::Under) {
        // Title and byline are centred one by one, since the row is as wide as the wider of the
        // two.
        const float tw = std::min(p.title_size.x, rw);
        const float bw = std::min(p.byline_size.x, rw);
        out.title_rect = rect(row.min.x + (rw - tw) * 0.5F, row.min.y, tw, p.title_size.y);
        out.byline_rect = rect(row.min.x + (rw - bw) * 0.5F, row.min.y + p.title_size.y + gap, bw, p.byline_size.y);
      } else if (p.byline_place == BylinePlace::Beside) {
        const float tw = std::min(p.title_size.x, rw);
        out.title_rect = rect(row.min.x, row.min.y, tw, p.title_size.y);
        const float bx = std::min(row.min.x + tw + gap, row.max.x);
        // The byline hangs from the bottom of the row, raised by the stack gap, so it lines up
        // with the title's last line rather than its first.
        const float bottom = row.max.y - s.stack_gap;
        out.byline_rect = gui::Rect{{bx, bottom - p.byline_size.y}, {row.max.x, bottom}};
      }
      y += p.title_row_height + gap;
    }
    const float mw = std::min(p.message_size.x, col_w);
    out.message_rect = rect(centred(mw), y, mw, p.message_size.y);
    y += p.message_size.y + gap;
    if (!p.action_sizes.empty()) {
      if (p.actions_stacked) {
        for (const gui::Vec2& a : p.action_sizes) {
          const float aw = std::min(a.x, col_w);
          out.action_rects.push_back(rect(centred(aw), y, aw, a.y));
          y += a.y + gap;
        }
      } else {
        // The plan keeps no total for the row, so width and height are added up again here.
        float total = 0.0F;
        float tallest = 0.0F;
        for (std::size_t i = 0; i < p.action_sizes.size(); ++i) {
          total += p.action_sizes[i].x + (i > 0 ? gap : 0.0F);
          tallest = std::max(tallest, p.action_sizes[i].y);
        }
        const float row_w = std::min(total, col_w);
        float x = centred(row_w);
        for (const gui::Vec2& a : p.action_sizes) {
          out.action_rects.push_back(rect(x, y, a.x, a.y));
          x += a.x + gap;
        }
        y += tallest + gap;
      }
    }
    for (const gui::Vec2& piece : content_sizes) {
      const float pw = std::min(piece.x, col_w);
      out.content_rects.push_back(rect(centred(pw), y, pw, piece.y));
      y += piece.y + gap;
    }
  } else {
    // Icon, dismiss button and actions eat into this span from both ends, and the text gets what
    // remains.
    float left = c.min.x;
    float right = c.min.x + cw;
    const float top = c.min.y;
    const auto band_y = [&](float h) { return top + (p.lead_height - h) * 0.5F; };
    const auto take_start = [&](float w) {
      const float x = left;
      // Takes no more than is left, so left can't pass right in a narrow notice.
      left += std::min(clamp0(w), clamp0(right - left));
      return x;
    };
    const auto take_end = [&](float w) {
      right -= std::min(clamp0(w), clamp0(right - left));
      return right;
    };
    if (p.has_icon) {
      out.icon_rect = rect(left, band_y(p.icon_size), p.icon_size, p.icon_size);
      (void)take_start(p.icon_size + gap);
    }
    if (p.has_dismiss) {
      out.dismiss_rect = rect(right - p.dismiss_size.x, band_y(p.dismiss_size.y), p.dismiss_size.x, p.dismiss_size.y);
      (void)take_end(p.dismiss_size.x + gap);
    }
    if (p.actions_beside) {
      out.action_rects.resize(p.action_sizes.size());
      // Goes from last to first, because each takes the right end. With right at 300, widths 80
      // and 60 and a gap of 8, the second lands at 240 to 300 and the first at 152 to 232, in
      // reading order.
      for (std::size_t k = p.action_sizes.size(); k-- > 0;) {
        const gui::Vec2 a = p.action_sizes[k];
        out.action_rects[k] = rect(right - a.x, band_y(a.y), a.x, a.y);
        (void)take_end(a.x + gap);
      }
    }
    // When c has the planned width, this equals the wrap width plan used, so the text breaks where
    // it was measured.
    const float text_w = clamp0(right - left);
    float text_bottom = top + p.lead_offset;
    if (p.has_title) {
      out.title_rect = rect(left, text_bottom, text_w, p.title_row_height);
      text_bottom += p.title_row_height;
    }
    if (!t.message.empty()) {
      out.message_rect = rect(left, text_bottom, text_w, p.message_size.y);
      text_bottom += p.message_size.y;
    }
    // Starts below the taller of the text and the lead row, so details never overlap a tall icon
    // or button.
    float y = std::max(text_bottom, top + p.lead_height);
    for (const float h : p.line_heights) {
      y += row_gap;
      // In a very narrow notice the bullet is cut to the full width and the line gets 0, not a
      // negative width.
      const float bullet = std::min(p.bullet_column, cw);
      out.line_rects.emplace_back(rect(c.min.x, y, bullet, h), rect(c.min.x + bullet, y, cw - bullet, h));
      y += h;
    }
    if (p.has_more) {
      y += row_gap;
      out.more_rect = rect(c.min.x, y, cw, p.more_height);
      y += p.more_height;
    }
    for (const gui::Vec2& piece : content_sizes) {
      y += row_gap;
      out.content_rects.push_back(rect(c.min.x, y, cw, piece.y));
      y += piece.y;
    }
    if (!p.actions_beside && !p.rows.empty()) {
      out.action_rects.resize(p.action_sizes.size());
      // The same wider gap that plan put into the height.
      y += std::max(row_gap, gap);
      for (std::size_t r = 0; r < p.rows.size(); ++r) {
        const ActionRow& row = p.rows[r];
        if (r > 0) y += gap;
        if (row.first < row.end && row.end <= p.action_sizes.size()) {
          float x = c.min.x;
          for (std::size_t i = row.first; i < row.end; ++i) {
            const gui::Vec2 a = p.action_sizes[i];
            // Shorter actions are centred within their row's height.
            out.action_rects[i] = rect(x, y + (row.height - a.y) * 0.5F, a.x, a.y);
            x += a.x + gap;
          }
        }
        y += row.height;
      }
    }
  }

  // Mirrors at the end, so the code above needs only one direction. With c from 0 to 300, a rect
  // from 10 to 40 becomes 260 to 290. Any new rect in Placed has to be mirrored here as well.
  if (rtl) {
    const float axis = c.min.x + c.max.x;
    const auto mirror = [axis](gui::Rect& r) { r = gui::Rect{{axis - r.max.x, r.min.y}, {axis - r.min.x, r.max.y}}; };
    const auto mirror_opt = [&](std::optional<gui::Rect>& r) {
      if (r) mirror(*r);
    };
    for (auto& [bullet, line] : out.line_rects) {
      mirror(bullet);
      mirror(line);
    }
    for (gui::Rect& r : out.action_rects) mirror(r);
    for (gui::Rect& r : out.content_rects) mirror(r);
    mirror_opt(out.icon_rect);
    mirror_opt(out.title_rect);
    mirror_opt(out.byline_rect);
    mirror_opt(out.message_rect);
    mirror_opt(out.more_rect);
    mirror_opt(out.dismiss_rect);
  }
  return out;
}

}  // namespace tovrin_ui_widgets::notices::notice
