/*
 * Turns small widget descriptions into placed, painted and interactive items. A widget's `ui`
 * generally lays its text out, allocates a rectangle of the size that gives, then paints with the
 * visuals of the returned Response, unless the Ui is invisible. The `Ui::` shorthands build a
 * widget and pass it to `add`. Tooltips, animations and the link scheme keep their state between
 * passes in the context's temporary data, found by id, and a tooltip or animation still under way
 * asks for another repaint.
 */
#include "gui/widgets.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gui/containers.hpp"
#include "gui/images.hpp"

namespace gui {

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

Vec2 max2(Vec2 a, Vec2 b) { return {std::max(a.x, b.x), std::max(a.y, b.y)}; }

// An explicit mode wins over both the layout and the style.
TextWrapMode wrap_mode_for(const Ui& ui, std::optional<TextWrapMode> asked) {
  if (asked) return *asked;
  // Rows that do not wrap let text run on; everything else wraps by default.
  if (ui.layout().is_horizontal() && !ui.layout().main_wrap) return TextWrapMode::Extend;
  return ui.style().wrap_by_default ? TextWrapMode::Wrap : TextWrapMode::Extend;
}

// `Extend` sets no limit here. `Truncate` keeps one row, and Label can then show the cut text in
// full in a tooltip.
TextWrapping wrapping_for(const Ui& ui, TextWrapMode mode) {
  TextWrapping w;
  float room = ui.available_width();
  // In a wrapping row a text that would not fit after the cursor starts a row of its own.
  if (ui.layout().is_horizontal() && ui.layout().main_wrap) room = ui.max_rect().width();
  if (mode == TextWrapMode::Wrap) w.max_width = room;
  if (mode == TextWrapMode::Truncate) {
    w.max_width = room;
    w.max_rows = 1;
  }
  // Every non-finite width becomes the same `INF`, which `layout_beside_box` compares against.
  if (!std::isfinite(w.max_width)) w.max_width = INF;
  return w;
}

std::shared_ptr<const Galley> layout_text(const Ui& ui, const RichText& text, TextStyle fallback, Color32 color,
                                          TextWrapping wrap) {
  return layout(ui.ctx(), text.into_job(ui, std::move(fallback), color, wrap));
}

// The text beside a check box or radio button wraps in the room left after the box, as a label
// in the same place would; a long translation otherwise runs past its column.
std::shared_ptr<const Galley> layout_beside_box(const Ui& ui, const RichText& text) {
  const Spacing& sp = ui.spacing();
  TextWrapping wrap = wrapping_for(ui, wrap_mode_for(ui, std::nullopt));
  // With a room of 100, an icon of 14 and a spacing of 4 the text gets 82. An unlimited width is
  // left as it is, and a column narrower than the box gives 0, not a negative width.
  if (wrap.max_width != INF) wrap.max_width = std::max(0.0F, wrap.max_width - sp.icon_width - sp.icon_spacing);
  return layout_text(ui, text, TextStyle::button(), ui.visuals().text_color(), wrap);
}

// Where the box sits: centred on the first row of its text, so a wrapped label hangs below it.
float box_centre_y(const Rect& rect, const Galley& galley, float text_top) {
  // A single row takes the middle of the whole rectangle, which may be taller than the text. With
  // more rows and a text top of 10, a first row from 0 to 16 gives 18.
  if (galley.rows.size() < 2) return rect.center().y;
  return text_top + galley.rows.front().rect.center().y;
}

}  // namespace

// The text's own style wins over the Ui's override, and that over `fallback`; `size` and `family`
// then change parts of the chosen font.
LayoutJob RichText::into_job(const Ui& ui, TextStyle fallback, Color32 fallback_color, TextWrapping wrap) const {
  FontId font = ui.font(style.value_or(ui.style().override_text_style.value_or(std::move(fallback))));
  if (size) font.size = *size;
  if (family) font.family = *family;
  Color32 c = fallback_color;
  // Later assignments win, so the order is the precedence: an explicit colour beats weak, weak
  // beats strong. The underline below uses the result.
  if (strong) c = ui.visuals().strong_text_color();
  if (weak) c = ui.visuals().weak_text_color();
  if (color) c = *color;
  LayoutJob job = LayoutJob::simple(text, font, c, wrap.max_width);
  job.wrap = wrap;
  if (!job.sections.empty()) job.sections[0].format.extra_letter_spacing = extra_letter_spacing;
  if (underline && !job.sections.empty()) job.sections[0].format.underline = Stroke{1.0F, c};
  if (ui.layout().prefer_right_to_left()) job.halign = Align::Max;
  return job;
}

// ---- Labels ----

Response Label::ui(Ui& ui) && {
  const TextWrapMode mode = wrap_mode_for(ui, wrap_mode);
  std::shared_ptr<const Galley> galley;
  // A ready-made job keeps its own formatting, but its wrapping is replaced by the one this Ui
  // asks for.
  if (job) {
    LayoutJob j = std::move(*job);
    j.wrap = wrapping_for(ui, mode);
    if (ui.layout().prefer_right_to_left()) j.halign = Align::Max;
    galley = layout(ui.ctx(), j);
  } else {
    galley = layout_text(ui, text, TextStyle::body(), ui.visuals().text_color(), wrapping_for(ui, mode));
  }
  auto [rect, response] = ui.allocate_exact_size(galley->rect.size(), sense.value_or(Sense::hover()));
  ui.painter().galley(rect.min, galley, ui.visuals().text_color());
  if (galley->elided && show_full_text_on_hover) on_hover_text(response, text.text);
  return response;
}

Response Ui::text_label(std::string text, TextStyle text_style, std::optional<Color32> color) {
  RichText t(std::move(text));
  t.style = std::move(text_style);
  t.color = color;
  return add(Label(std::move(t)));
}

Response Ui::label(std::string text) { return add(Label(RichText(std::move(text)))); }
Response Ui::colored_label(Color32 color, std::string text) { return text_label(std::move(text), TextStyle::body(), color); }
Response Ui::heading(std::string text) { return text_label(std::move(text), TextStyle::heading(), visuals().strong_text_color()); }
Response Ui::small(std::string text) { return text_label(std::move(text), TextStyle::small(), std::nullopt); }
Response Ui::monospace(std::string text) { return text_label(std::move(text), TextStyle::monospace(), std::nullopt); }
Response Ui::strong(std::string text) { return text_label(std::move(text), TextStyle::body(), visuals().strong_text_color()); }
Response Ui::weak(std::string text) { return text_label(std::move(text), TextStyle::body(), visuals().weak_text_color()); }

// ---- Buttons ----

Response Button::ui(Ui& ui) && {
  Vec2 padding = ui.spacing().button_padding;
  if (small) padding.y = 0.0F;
  const TextStyle ts = small ? TextStyle::body() : TextStyle::button();
  // The state colour depends on the Response, which exists only after the size is known. The text
  // is therefore laid out in the idle colour, and the colour for the actual state goes to the
  // painter below.
  auto galley = layout_text(ui, text, ts, ui.visuals().widgets.inactive.text_color(), {});
  Vec2 content = galley->rect.size();
  if (image_uri) {
    // The gap counts only between an image and a text: an image of 16, a gap of 4 and a text of 50
    // make 70.
    content.x += image_size.x + (text.text.empty() ? 0.0F : ui.spacing().icon_spacing);
    content.y = std::max(content.y, image_size.y);
  }
  Vec2 size = content + padding * 2.0F;
  if (!small) size.y = std::max(size.y, ui.spacing().interact_size.y);
  if (min_size) size = max2(size, *min_size);
  auto [rect, response] = ui.allocate_exact_size(size, Sense::click());
  if (ui.is_visible()) {
    const WidgetVisuals& v = ui.widget_visuals(response);
    if (frame) {
      // The expansion changes only what is painted, so hovering does not shift the neighbours.
      const Rect r = expand(rect, v.expansion);
      Color32 f = fill.value_or(v.weak_bg_fill);
      if (selected) f = ui.visuals().selection.bg_fill;
      ui.painter().add({shape::Rect{.rect = r, .corner_radius = corner_radius.value_or(v.corner_radius), .fill = f,
                                    .stroke = stroke.value_or(v.bg_stroke), .stroke_kind = StrokeKind::Inside}});
    }
    // Image and text are centred as one block, which shows when `min_size` makes the button wider
    // than its content.
    float x = rect.center().x - content.x * 0.5F;
    if (image_uri) {
      const Rect ir = Rect::from_min_size({x, rect.center().y - image_size.y * 0.5F}, image_size);
      paint_image(ui, *image_uri, ir, WHITE);
      x = ir.max.x + ui.spacing().icon_spacing;
    }
    const Color32 c = selected ? ui.visuals().selection.stroke.color : v.text_color();
    ui.painter().galley({x, rect.center().y - galley->rect.height() * 0.5F}, galley, c);
  }
  response.on_hover_cursor(CursorIcon::Default);
  return response;
}

Response Ui::button(std::string text) { return add(Button(RichText(std::move(text)))); }
Response Ui::small_button(std::string text) { return add(Button(RichText(std::move(text))).make_small()); }

Response SelectableLabel::ui(Ui& ui) && {
  const Vec2 padding = ui.spacing().button_padding;
  auto galley = layout_text(ui, text, TextStyle::button(), ui.visuals().text_color(), {});
  Vec2 size = galley->rect.size() + padding * 2.0F;
  size.y = std::max(size.y, ui.spacing().interact_size.y);
  // Keeps the whole stretched rectangle of a justified layout, so the entry can be clicked and
  // shaded across its full width.
  auto [rect, response] = ui.allocate_at_least(size, Sense::click());
  if (selected) popup::chosen_entry(ui, response);
  if (ui.is_visible()) {
    const WidgetVisuals& v = ui.widget_visuals(response);
    // In an open popup the focus follows the pointer, and only the current entry is shaded: the
    // hovered one too only while no entry there holds the focus.
    bool hover_shades = response.hovered();
    if (hover_shades && !response.has_focus() && popup::is_open(ui.ctx(), ui.layer_id().id)) {
      const auto focused = ui.ctx().focused();
      // An entry after this one is known from the last pass only.
      auto held = focused ? ui.ctx().widget_rect(*focused) : std::nullopt;
      if (focused && !held) held = ui.ctx().prev_pass_widget_rect(*focused);
      // Hover shades while the focus is nowhere, at a widget with no known rectangle, or in
      // another layer.
      hover_shades = !held || held->layer_id != ui.layer_id();
    }
    if (selected || hover_shades || response.has_focus()) {
      const Color32 fill = selected ? ui.visuals().selection.bg_fill : v.weak_bg_fill;
      ui.painter().rect_filled(expand(rect, v.expansion), v.corner_radius, fill);
    }
    const Color32 c = selected ? ui.visuals().selection.stroke.color : v.text_color();
    // The rectangle may be wider than the text, so the text sits at the reading side instead of
    // the centre.
    const float x = ui.layout().prefer_right_to_left() ? rect.max.x - padding.x - galley->rect.width() : rect.min.x + padding.x;
    ui.painter().galley({x, rect.center().y - galley->rect.height() * 0.5F}, galley, c);
  }
  return response;
}

Response Ui::selectable_label(bool selected, std::string text) {
  return add(SelectableLabel(selected, RichText(std::move(text))));
}

Response Checkbox::ui(Ui& ui) && {
  const Spacing& sp = ui.spacing();
  auto galley = layout_beside_box(ui, text);
  const float text_w = text.text.empty() ? 0.0F : sp.icon_spacing + galley->rect.width();
  Vec2 size{sp.icon_width + text_w, std::max(galley->rect.height(), sp.icon_width)};
  size.y = std::max(size.y, sp.interact_size.y);
  auto [rect, response] = ui.allocate_exact_size(size, Sense::click());
  // Toggles before painting, so the tick below already shows the new state in this pass.
  if (response.clicked()) {
    *checked = !*checked;
    response.mark_changed();
  }
  if (ui.is_visible()) {
    const WidgetVisuals& v = ui.widget_visuals(response);
    const bool rtl = ui.layout().prefer_right_to_left();
    const float bx = rtl ? rect.max.x - sp.icon_width : rect.min.x;
    const float text_top = rect.center().y - galley->rect.height() * 0.5F;
    const float cy = box_centre_y(rect, *galley, text_top);
    const Rect box = Rect::from_min_size({bx, cy - sp.icon_width * 0.5F}, {sp.icon_width, sp.icon_width});
    ui.painter().add({shape::Rect{.rect = expand(box, v.expansion), .corner_radius = v.corner_radius,
                                  .fill = v.bg_fill, .stroke = v.bg_stroke, .stroke_kind = StrokeKind::Inside}});
    if (*checked) {
      const Rect s = shrink(box, Margin::same(3.0F));
      // A tick from the left middle down to the bottom centre and up to the top right corner.
      ui.painter().add(Shape::line({{s.min.x, s.center().y}, {s.center().x, s.max.y}, {s.max.x, s.min.y}},
                                   PathStroke::from(v.fg_stroke)));
    }
    const float tx = rtl ? box.min.x - sp.icon_spacing - galley->rect.width() : box.max.x + sp.icon_spacing;
    ui.painter().galley({tx, text_top}, galley, v.text_color());
  }
  return response;
}

Response Ui::checkbox(bool& checked, std::string text) { return add(Checkbox(checked, RichText(std::move(text)))); }

// Shows the state it is given and does not change it; acting on the click is up to the caller.
Response RadioButton::ui(Ui& ui) && {
  const Spacing& sp = ui.spacing();
  auto galley = layout_beside_box(ui, text);
  Vec2 size{sp.icon_width + sp.icon_spacing + galley->rect.width(), std::max(sp.interact_size.y, galley->rect.height())};
  auto [rect, response] = ui.allocate_exact_size(size, Sense::click());
  if (ui.is_visible()) {
    const WidgetVisuals& v = ui.widget_visuals(response);
    const float text_top = rect.center().y - galley->rect.height() * 0.5F;
    const Pos2 c{rect.min.x + sp.icon_width * 0.5F, box_centre_y(rect, *galley, text_top)};
    ui.painter().add({shape::Circle{c, sp.icon_width * 0.5F + v.expansion, v.bg_fill, v.bg_stroke}});
    // The dot has 0.4 of the ring's unexpanded radius: for an icon width of 20, 4 inside 10.
    if (checked) ui.painter().circle_filled(c, sp.icon_width * 0.2F, v.fg_stroke.color);
    ui.painter().galley({rect.min.x + sp.icon_width + sp.icon_spacing, text_top}, galley, v.text_color());
  }
  return response;
}

Response Ui::radio_value_label(bool selected, std::string text) { return add(RadioButton(selected, RichText(std::move(text)))); }

// ---- Links ----

bool is_safe_link(std::string_view url, std::string_view app_scheme) {
  if (url.empty()) return false;
  // Read as unsigned: where char is signed, the bytes of non-ASCII text would be negative and get
  // refused along with control characters and spaces.
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string scheme(url.substr(0, colon));
  // Schemes compare without regard to case, so both sides are lowered.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme == "http" || scheme == "https") {
    const std::string_view rest = url.substr(colon + 1);
    if (!rest.starts_with("//")) return false;
    // The host ends at the first slash, question mark or hash. In `//host/a@b` that is found at 6,
    // and 6 - 2 = 4 characters give `host`, so an @ later in the path does not refuse the link.
    const std::string_view host = rest.substr(2, rest.find_first_of("/?#", 2) == std::string_view::npos
                                                      ? std::string_view::npos
                                                      : rest.find_first_of("/?#", 2) - 2);
    // A host, without credentials that could make a link look like another site.
    return !host.empty() && host.find('@') == std::string_view::npos;
  }
  // No scheme has been set, so nothing beyond http and https is accepted.
  if (app_scheme.empty()) return false;
  std::string own(app_scheme);
  std::transform(own.begin(), own.end(), own.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme == own;
}

namespace {
struct LinkScheme {
  std::string scheme;
};
const Id LINK_SCHEME_ID = Id::make("gui::app_link_scheme");
}  // namespace

// The scheme is stored per context and read each time a Hyperlink is shown, so set it before the
// first pass with links that use it.
void set_app_link_scheme(const Context& ctx, std::string scheme) {
  ctx.data_mut([&](IdTypeMap& d) { d.get_temp_mut_or_default<LinkScheme>(LINK_SCHEME_ID).scheme = std::move(scheme); });
}

std::string app_link_scheme(const Context& ctx) {
  return ctx.data_mut([](IdTypeMap& d) { return d.get_temp_mut_or_default<LinkScheme>(LINK_SCHEME_ID).scheme; });
}

Response Hyperlink::ui(Ui& ui) && {
  const bool safe = is_safe_link(url, app_link_scheme(ui.ctx()));
  if (!safe) return ui.add(Label(std::move(text)));
  auto galley = layout_text(ui, text, TextStyle::body(), ui.visuals().hyperlink_color, wrapping_for(ui, wrap_mode_for(ui, {})));
  auto [rect, response] = ui.allocate_exact_size(galley->rect.size(), Sense::click());
  if (ui.is_visible()) {
    ui.painter().galley(rect.min, galley, ui.visuals().hyperlink_color);
    if (response.hovered() || response.has_focus()) {
      ui.painter().line_segment({rect.min.x, rect.max.y - 0.5F}, {rect.max.x, rect.max.y - 0.5F},
                                {1.0F, ui.visuals().hyperlink_color});
    }
  }
  response.on_hover_cursor(CursorIcon::PointingHand);
  if (response.clicked() || response.middle_clicked()) {
    const bool modifier_tab = ui.ctx().input([](const InputState& in) { return in.modifiers.command; });
    // Opens a new tab if the widget asks for one, the command modifier is held or the middle
    // button was used.
    ui.ctx().open_url(url, new_tab || modifier_tab || response.middle_clicked());
  }
  // Shows the real target, which the link's text need not reveal.
  on_hover_text(response, url);
  return response;
}

Response Ui::hyperlink(std::string url) { return add(Hyperlink(std::move(url))); }
Response Ui::hyperlink_to(std::string text, std::string url) { return add(Hyperlink(RichText(std::move(text)), std::move(url))); }

// ---- Spinner, separator ----

Response Spinner::ui(Ui& ui) && {
  const float s = size.value_or(ui.spacing().interact_size.y);
  auto [rect, response] = ui.allocate_exact_size({s, s}, Sense::hover());
  if (ui.is_visible()) {
    ui.ctx().request_repaint();
    const Color32 c = color.value_or(ui.visuals().strong_text_color());
    const double time = ui.ctx().input([](const InputState& in) { return in.time; });
    // The inset of 2 leaves room for half of the stroke of 3, so the arc stays inside its square.
    const float radius = rect.height() * 0.5F - 2.0F;
    const float start = static_cast<float>(time * 3.0);
    // The arc's length swings between 0.8 and 1.8 times pi (1.3 plus or minus 0.5), so it never
    // closes to a full circle.
    const float end = start + std::numbers::pi_v<float> * (1.0F + static_cast<float>(std::sin(time * 1.5)) * 0.5F + 0.3F);
    std::vector<Pos2> points;
    constexpr int N = 24;
    for (int i = 0; i <= N; ++i) {
      const float a = start + (end - start) * static_cast<float>(i) / N;
      points.push_back({rect.center().x + radius * std::cos(a), rect.center().y + radius * std::sin(a)});
    }
    ui.painter().add(Shape::line(std::move(points), PathStroke{3.0F, c, StrokeKind::Middle}));
  }
  return response;
}

Response Ui::spinner() { return add(Spinner{}); }

Response Separator::ui(Ui& ui) && {
  // The line runs across the layout: vertical between items of a row, horizontal in a column.
  const bool vertical_line = ui.layout().is_horizontal();
  const Vec2 size = vertical_line ? Vec2{spacing, ui.spacing().interact_size.y} : Vec2{ui.available_width(), spacing};
  // A line of infinite width cannot be placed, so only the gap is allocated.
  if (!std::isfinite(size.x)) return ui.allocate_response({0.0F, spacing}, Sense::hover());
  auto [rect, response] = ui.allocate_at_least(size, Sense::hover());
  if (ui.is_visible()) {
    const Stroke stroke = ui.visuals().widgets.noninteractive.bg_stroke;
    if (vertical_line) ui.painter().line_segment({rect.center().x, rect.min.y}, {rect.center().x, rect.max.y}, stroke);
    else ui.painter().line_segment({rect.min.x, rect.center().y}, {rect.max.x, rect.center().y}, stroke);
  }
  return response;
}

Response Ui::separator() { return add(Separator{}); }

Response Ui::image(std::string uri, Vec2 size) { return add(Image(std::move(uri)).fit_to_exact_size(size)); }

// ---- Tooltips ----

namespace {
// One slot for the whole context: a newly hovered widget takes it over, which also ends the old
// one's wait.
struct HoverStart {
  Id id{};
  double since = 0.0;
  std::uint64_t pass = 0;
};
const Id HOVER_ID = Id::make("gui::tooltip_hover");

// Whether the widget has been hovered long enough for its tooltip.
bool tooltip_due(const Response& r) {
  if (!r.hovered() && !r.contains_pointer()) return false;
  const Context& ctx = r.ctx();
  const double now = ctx.input([](const InputState& in) { return in.time; });
  const float delay = style(ctx)->interaction.tooltip_delay;
  const auto pass = ctx.cumulative_pass_nr_for(ctx.viewport_id());
  const double since = ctx.data_mut([&](IdTypeMap& d) {
    auto& h = d.get_temp_mut_or_default<HoverStart>(HOVER_ID);
    // A widget hovered in no pass before this one starts its own wait.
    if (h.id != r.id() || h.pass + 1 < pass) h.since = now;
    h.id = r.id();
    // Marks this pass as hovered. For a widget last seen in pass 10, the wait goes on in 11 (10 +
    // 1 < 11 is false) but starts over in 12.
    h.pass = pass;
    return h.since;
  });
  if (now - since >= delay) return true;
  // A still pointer may cause no new pass, so one is asked for when the wait ends: with a delay of
  // 0.5 and 0.2 gone, in 0.3 seconds.
  ctx.request_repaint_after(delay_from_secs(delay - (now - since)));
  return false;
}
}  // namespace

void show_tooltip_at_pointer(const Context& ctx, Id id, const std::function<void(Ui&)>& add) {
  const auto pos = ctx.input([](const InputState& in) { return in.pointer.hover_pos(); });
  if (!pos) return;
  Area(id.with("tooltip"))
      .order(Order::Tooltip)
      .fixed_pos(*pos + Vec2{12.0F, 18.0F})
      .interactable(false)
      .constrain(true)
      .show(ctx, [&](Ui& ui) {
        Frame::popup(ui.style()).show(ui, [&](Ui& inner) {
          inner.set_max_width(inner.spacing().tooltip_width);
          add(inner);
        });
      });
}

// Call it on every pass while the tooltip is wanted, because the calls themselves keep the wait
// alive. It returns `r`, so calls can be chained.
const Response& on_hover_ui(const Response& r, const std::function<void(Ui&)>& add) {
  if (r.enabled() && tooltip_due(r)) show_tooltip_at_pointer(r.ctx(), r.id(), add);
  return r;
}

const Response& on_hover_text(const Response& r, std::string text) {
  return on_hover_ui(r, [&](Ui& ui) { ui.add(Label(RichText(text)).wrap()); });
}

const Response& on_disabled_hover_text(const Response& r, std::string text) {
  if (!r.enabled() && r.contains_pointer() && tooltip_due(r)) {
    show_tooltip_at_pointer(r.ctx(), r.id(), [&](Ui& ui) { ui.add(Label(RichText(text)).wrap()); });
  }
  return r;
}

// ---- Animation ----

namespace {
// `known` tells a new slot from one in use, so the first call starts at the target instead of
// moving there from zero.
struct Anim {
  float from = 0.0F;
  float to = 0.0F;
  double start = 0.0;
  bool known = false;
};
}  // namespace

float animate_value_with_time(const Context& ctx, Id id, float target, float seconds) {
  const double now = ctx.input([](const InputState& in) { return in.time; });
  bool moving = false;
  const float value = ctx.data_mut([&](IdTypeMap& d) {
    auto& a = d.get_temp_mut_or_default<Anim>(id.with("gui::anim"));
    auto current = [&]() {
      // A duration that is zero, negative or NaN jumps to the target and avoids the division.
      if (!(seconds > 0.0F)) return a.to;
      const float t = std::clamp(static_cast<float>((now - a.start) / seconds), 0.0F, 1.0F);
      return a.from + (a.to - a.from) * t;
    };
    if (!a.known) {
      a = {target, target, now, true};
    } else if (a.to != target) {
      // Starts from the value now shown, so `current` must run before `to` and `start` change.
      // Turning back at 0.25 on the way to 1 runs from 0.25 to 0 over the full `seconds`.
      a.from = current();
      a.to = target;
      a.start = now;
    }
    const float v = current();
    moving = v != a.to;
    return v;
  });
  if (moving) ctx.request_repaint();
  return value;
}

float animate_bool_with_time(const Context& ctx, Id id, bool value, float seconds) {
  return animate_value_with_time(ctx, id, value ? 1.0F : 0.0F, seconds);
}

float animate_bool(const Context& ctx, Id id, bool value) {
  return animate_bool_with_time(ctx, id, value, style(ctx)->animation_time);
}

// ---- Input ----

void push_key_press(const Context& ctx, Key key) {
  ctx.write([&](ContextState& s) {
    auto& in = s.viewport().input;
    event::Key press{key, key, true, false, in.modifiers};
    // Goes in front, so the press is read before the events already waiting.
    in.events.insert(in.events.begin(), Event{press});
  });
}

}  // namespace gui
