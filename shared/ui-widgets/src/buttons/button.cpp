/*
 * Implements the button's steps, from its style and measured size to its painting, accessibility
 * facts and response. Measure, parts and paint each rebuild their texts with button_texts and
 * their layout request with content_spec, so the same fields drive the size, the slots and the
 * drawing. Parts must run before paint, because paint looks up the "spinner" and "picture" parts
 * by key and skips what it does not find. The busy flag runs through all of this: it removes the
 * click sense, swaps the picture for a spinner, clears the activation and leaves the response with
 * zero clicks.
 */
#include "tovrin_ui_widgets/buttons/button.hpp"

#include <gui/painter.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include <tovrin_ui_contract/widget_source.hpp>

#include "buttons/buttons.hpp"
#include "display/kbd.hpp"
#include "tovrin_ui_widgets/display/spinner.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::buttons::button::Button);

namespace tovrin_ui_widgets::buttons::button {

using namespace tovrin_ui_contract::widget;

namespace {

namespace color = tovrin_ui_contract::runtime::theme::color;
namespace kbd = tovrin_ui_widgets::display::kbd;
using tovrin_ui_contract::runtime::commands::ResolvedCommand;

// What one step needs of the pass: the content's label, hint and detail texts. The hint views the
// thread's hint memo, which lives past the step.
struct ButtonTexts {
  std::string label;
  // None when the shortcut is not to be shown, no command is given or the command has no chord.
  std::optional<std::string_view> hint;
  std::string detail;
};

// The last hint texts made on this thread: a steady frame writes every hint twice (measure, paint)
// and should make each only once.
struct HintMemo {
  struct Entry {
    tovrin_keymap::chord::Chord chord{};
    bool words = false;
    const tovrin_ui_widgets::display::words::DisplayWords* display = nullptr;
    // Compared together with the display pointer, so words that changed at the same address do not
    // match an old entry.
    std::uint64_t generation = 0;
    std::string text;
    // False until the entry is first filled, which keeps a default entry from matching a default
    // chord.
    bool used = false;
  };
  std::array<Entry, 16> entries{};
  std::size_t next = 0;

  // Looks through all entries and on a miss overwrites the oldest one. The returned view points
  // into the entry, so it holds only until that entry is replaced, sixteen misses later at the
  // latest use of the ring.
  std::string_view get(const tovrin_keymap::chord::Chord& chord, const kbd::Naming& naming) {
    for (const Entry& e : entries) {
      if (e.used && e.chord == chord && e.words == naming.words && e.display == naming.display.get() &&
          e.generation == naming.display->generation) {
        return e.text;
      }
    }
    Entry& e = entries[next];
    // Wraps round the ring: after slot 15 comes slot 0.
    next = (next + 1) % entries.size();
    e = Entry{chord, naming.words, naming.display.get(), naming.display->generation,
              kbd::text({tovrin_keymap::chord::TriggerKind::Press, chord}, naming.words, *naming.display, false), true};
    return e.text;
  }
};

// `label` is the component's label as the run resolved it.
// `label` is the label as the run resolved it; a stamp keeps its own label in its props (the
// run took none from it), and its run facts are the host's.
ButtonTexts button_texts(const Env& env, const std::optional<Label>& text, const Label& own, std::string_view label,
                         const std::optional<Label>& detail, bool show_shortcut, const ResolvedCommand* command) {
  ButtonTexts out;
  // The first that applies wins: the explicit text, even if it resolves to nothing, then the
  // button's own non-empty label, then the label from the run.
  out.label = text ? env.text_of(*text) : !own.empty() ? env.text_of(own) : std::string(label);
  if (show_shortcut && command != nullptr && command->chord) {
    // One memo per thread, shared by all buttons on it, so equal chords in different buttons reuse
    // one text.
    thread_local HintMemo memo;
    out.hint = memo.get(*command->chord, kbd::Naming::of(env));
  }
  if (detail) out.detail = env.text_of(*detail);
  return out;
}

content::ContentText button_content_text(const gui::Context& ctx, const Env& env, bool rtl) {
  content::ContentText ft;
  ft.ctx = &ctx;
  ft.look.tokens = env.inherited().tokens.get();
  ft.look.stack_facts = font_stack_facts(ctx);
  ft.look.rtl = rtl;
  return ft;
}

// Packs the modifiers into bits for the response: cmd and shift together give 1 + 8 = 9.
std::uint32_t button_mods(const tovrin_keymap::chord::Mods& m) {
  return (m.cmd ? 1U : 0U) | (m.ctrl ? 2U : 0U) | (m.alt ? 4U : 0U) | (m.shift ? 8U : 0U);
}

// Declared early because access calls it; the body stands in the reopened unnamed namespace at the
// end.
gui::access::HasPopup button_popup(PopupKind k);

}  // namespace

// Turns a width class into points from the theme's sizes. RailWidths scales with `count`, so a
// count of 3 gives three rail widths. Style takes the larger of this and the block's own minimum,
// so a class can widen a button but not narrow it.
float ButtonWidth::least(const tovrin_theme::tokens::Tokens& t) const {
  const auto& s = t.size;
  switch (tag) {
    case PopupMin: return s.popup_min;
    case DialogLeast: return s.dialog.least;
    case DialogButton: return s.dialog.button;
    case DialogSideButton: return s.dialog.side_button;
    case RailWidths: return static_cast<float>(count) * s.rail.width;
    case DialogWrap: return s.dialog.least + s.dialog.wrap;
    case FiveRails: return 5.0F * s.rail.width;
    case DockColumn: return s.dock.column;
  }
  return 0.0F;
}

// Premultiplies the tint before the data mode maps it, so a disabled swatch takes its colour from
// the mode.
gui::Color32 swatch_color(const tovrin_theme::tokens::Tokens& tokens, Tint tint, DataMode mode) {
  const auto c = premultiply(tovrin_theme::color::Rgba::rgba(tint[0], tint[1], tint[2], tint[3]));
  return mode.color(tokens, c);
}

ButtonStyle ButtonStyle::of(const StyleCx& cx) {
  const auto& t = cx.tokens();
  ButtonStyle s;
  auto [text_look, icon_look] = content::ink(cx);
  s.text = text_look;
  s.icon = icon_look;
  const auto parts = cx.variant_look();
  s.surface_look = content::surface(cx, parts);
  // The block takes a single radius, read from the top left corner.
  s.block = content::metrics(cx, static_cast<float>(parts.radius.nw));
  s.focus_look = {t.stroke.focus, token(t, ColorToken::LineFocus), 0.0F};
  s.content = content::ContentLook::of(cx);
  s.layer = state_layer_look(t);
  return s;
}

// Starts from the common style and applies tint, stacking and width in that order. Stacking
// rebuilds the whole block, so it has to come before the width step, whose minimum sizes it would
// otherwise discard.
Styled<ButtonStyle> Button::style(const ButtonStyleKey& key, const StyleCx& given) {
  static const AppValues NO_VALUES{};
  const StyleCx& cx = placed(given);
  const auto& t = cx.tokens();
  ButtonStyle s = ButtonStyle::of(cx);
  if (key.tint) {
    const gui::Color32 fill =
        premultiply(tovrin_theme::color::Rgba::rgba((*key.tint)[0], (*key.tint)[1], (*key.tint)[2], (*key.tint)[3]));
    // The ink is picked to suit the tint itself and is the same in all states, for text, icon and
    // quiet text alike.
    const auto ink = StateColors::all(cx.ink_on(fill));
    s.content.quiet_ink = ink;
    s.text.ink = ink;
    s.icon.ink = ink;
    s.text.role = content::text::role::LABEL;
    s.icon.size = small_icon(NO_VALUES, content::measured_icon(cx));
  }
  if (key.stacked) {
    s.block = content::metrics(cx, static_cast<float>(cx.variant_look().radius.nw));
    s.block.pad[2] = t.space.gap.inline_;
    s.block.pad[3] = t.space.gap.inline_;
  }
  if (key.width) {
    s.block.min_width = std::fmax(s.block.min_width, key.width->least(t));
    const bool dialog = key.width->tag == ButtonWidth::DialogButton || key.width->tag == ButtonWidth::DialogSideButton;
    if (dialog && !key.stacked) {
      const float base = cx.by_size(t.size.control.sm, t.size.dialog.button_height);
      // Replaces the minimum height rather than raising it; a stacked dialog button keeps the
      // height of its block.
      s.block.min_height = cx.label_growth() + base;
    }
  }
  return {s, false};
}

tovrin_behavior::sense::Sense Button::sense() const {
  using tovrin_behavior::sense::Sense;
  return busy_ ? Sense::HOVER | Sense::FOCUS : Sense::HOVER | Sense::FOCUS | Sense::CLICK;
}

content::ContentSpec Button::content_spec(std::string_view label, std::optional<std::string_view> hint, std::string_view detail,
                                 const ButtonStyle& style) const {
  content::ContentSpec f;
  f.label = label;
  if (picture_) f.picture_aspect = picture_->first;
  // Points into the button's own optional, so the spec must not outlive the button or see its icon
  // replaced.
  f.icon = icon_ ? &*icon_ : nullptr;
  f.trailing_icon = trailing_icon_ ? &*trailing_icon_ : nullptr;
  f.hint = hint;
  f.detail = detail;
  f.stacked = stacked_;
  f.busy = busy_;
  f.align = align_;
  // The spec's role is set only when it differs from LABEL; otherwise its default stands.
  if (style.text.role != content::text::role::LABEL) f.role = style.text.role;
  return f;
}

gui::Vec2 Button::measure(MeasureCx<Button>& m) const {
  const ButtonTexts texts = button_texts(m.env(), text_, common().label, m.label(), detail_, show_shortcut_, m.command());
  content::ContentText ft = button_content_text(m.ui.ctx(), m.env(), m.ui.layout().prefer_right_to_left());
  ft.look.ink = premultiply(m.tone());
  // Without a given width the room is unbounded; the flag marks a call that asks for the least
  // size.
  const content::Room room{m.has_width() ? std::optional<float>(m.width()) : std::nullopt, m.call().kind == contract::run::RoomKind::Least};
  const ButtonStyle& s = m.style();
  const auto spec = [&](std::string_view label) {
    return content_spec(label, texts.hint, texts.detail, s);
  };
  gui::Vec2 size = content::measure(ft, room, spec(texts.label), s.content, s.icon.size);
  if (reserve_) {
    const std::string reserve = m.env().text_of(*reserve_);
    const gui::Vec2 second = content::measure(ft, room, spec(reserve), s.content, s.icon.size);
    // Only the width is reserved, so the button does not change width when its label switches to
    // the reserved text. With a label 40 wide and a reserve of 64 the result is 64 wide, at the
    // height of the shown label.
    size.x = std::fmax(size.x, second.x);
  }
  return size;
}

void Button::parts(PartsCx& p, Cx<Button>& cx) const {
  using tovrin_behavior::sense::Sense;
  if (!busy_ && !picture_) return;
  const ButtonTexts texts = button_texts(cx.env(), text_, common().label, cx.label(), detail_, false, nullptr);
  const content::ContentText ft = button_content_text(p.ui().ctx(), cx.env(), p.mirrored());
  const ButtonStyle& s = cx.style();
  const content::ContentSpec spec = content_spec(texts.label, std::nullopt, texts.detail, s);
  const float side = s.icon.size;
  // A square of the icon's size centred on a point: with side 16 and centre x 10 it runs from 2 to
  // 18.
  const auto square_on = [side](gui::Pos2 c) {
    return gui::Rect::from_min_size({c.x - side / 2.0F, c.y - side / 2.0F}, {side, side});
  };
  std::optional<content::ContentStack> st;
  std::optional<content::ContentSlots> sl;
  // Exactly one of the two layouts is filled, which the later branches rely on when they read `sl`
  // after finding `st` empty.
  if (stacked_) {
    st = content::stacked_in(ft, spec, s.content, p.content(), p.mirrored(), side);
  } else {
    sl = content::inline_slots(ft, spec, s.content, p.content(), p.mirrored(), side);
  }
  if (busy_) {
    std::optional<gui::Rect> at;
    if (st) {
      if (st->icon) {
        at = st->icon;
      } else if (!st->lines.empty()) {
        // A stacked button without an icon slot puts the spinner on the middle of its first text
        // line; with no lines either, there is no spinner.
        at = square_on(st->lines.front().center());
      }
    } else if (const auto& slot = spec.has_icon() ? sl->icon : sl->label) {
      // Inline, the spinner centres on the icon's slot if the spec has an icon, else on the
      // label's.
      at = square_on(slot->center());
    }
    if (at) (void)p.part(tovrin_behavior::part::PartKey("spinner"), *at).sense(Sense::HOVER);
    // Returning here means a busy button never gets a picture part, even when it has a picture.
    return;
  }
  std::optional<gui::Rect> at;
  if (st) {
    at = st->icon;
  } else if (sl->icon) {
    const gui::Pos2 c = sl->icon->center();
    // Keeps the slot's width, which may differ from the icon size, and sets the height to that
    // size around the slot's centre: centre y 20 and side 16 give 12 to 28.
    at = gui::Rect::from_min_size({c.x - sl->icon->width() / 2.0F, c.y - side / 2.0F}, {sl->icon->width(), side});
  }
  if (at) (void)p.part(tovrin_behavior::part::PartKey("picture"), *at).sense(Sense::HOVER);
}

void Button::update(gui::Ui& /*ui*/, Cx<Button>& cx) const {
  // A busy button keeps its focus stop but reports no activation.
  if (busy_) cx.activate(Activation{});
}

// Not const, because it moves the picture out of the button. The tint goes down first, then the
// content, then the spinner or picture on top.
void Button::paint(PaintUi& p, Cx<Button>& cx) {
  const DataMode data = p.disabled_look() ? DataMode::Disabled : DataMode::Plain;
  const Draw d = p.draw(p.ink(), data, PaintUi::Reading::Mirrored);
  const Env& env = p.env();
  const auto& tokens = *d.tokens.tokens;
  const ButtonStyle& s = cx.style();
  const auto motion = cx.motion();
  const content::ContentState state{motion.mode, tovrin_theme::stateful::Flags{cx.state_flags()},
                              tovrin_theme::stateful::Mix{motion.hover, motion.press, motion.on}};
  if (tint_) {
    const gui::Rect r = cx.rect();
    p.ui().painter().rect_filled(r, s.surface_look.radius, swatch_color(tokens, *tint_, data));
    // The state layer lies over the tint so that hover and press still show on it; a fully
    // transparent one is not drawn.
    const gui::Color32 layer = state.resolve(s.layer);
    if (layer.a != 0) p.ui().painter().rect_filled(r, s.surface_look.radius, layer);
  }
  const ButtonTexts texts = button_texts(env, text_, common().label, cx.label(), detail_, show_shortcut_, cx.command());
  const content::ContentSpec spec = content_spec(
      texts.label, texts.hint, texts.detail, s);
  content::paint(d, state, s.text, s.icon, s.content, spec, cx.content_rect());

  // The spinner turns in the slot the busy content left empty.
  const tovrin_behavior::part::PartRef spinner_part{tovrin_behavior::part::PartKey("spinner"), std::nullopt};
  if (cx.part(spinner_part) != nullptr) stamp(p, spinner_part, tovrin_ui_widgets::display::spinner::Spinner{});
  // The picture runs as a live child in its part; without the part it is dropped unpainted.
  if (picture_) {
    // Taken only now because content_spec above reads the picture's aspect from the same field.
    auto picture = std::move(picture_->second);
    picture_.reset();
    const tovrin_behavior::part::PartRef picture_part{tovrin_behavior::part::PartKey("picture"), std::nullopt};
    if (const auto* result = cx.part(picture_part)) {
      const auto& hit = result->rect;
      (void)p.child_with(1, {{hit.min.x, hit.min.y}, {hit.max.x, hit.max.y}}, std::move(picture).label(Label{}));
    }
  }
}

void Button::access(Access& a, Cx<Button>& cx) const {
  // The detail serves as the description only when none was given, and an empty detail leaves it
  // unset.
  if (detail_ && !cx.description()) {
    std::string d = cx.env().text_of(*detail_);
    if (!d.empty()) a.description = std::move(d);
  }
  // Set only when the button carries the fact, so a collapsed button (false) stays distinct from
  // one that does not expand.
  if (expanded_) a.expanded = *expanded_;
  if (popup_) a.has_popup = button_popup(*popup_);
  if (busy_) a.busy = true;
  if (access_letter_) a.access_key = *access_letter_;
}

// Turns the activation into a click count and modifier bits; a busy button or one without
// activation reports zero for both.
ButtonResponse Button::finish(Cx<Button>&& cx) && {
  const Activation act = cx.activation();
  std::uint32_t clicks = 0;
  std::uint32_t modifiers = 0;
  if (!busy_) {
    if (act.kind == Activation::Kind::Keyboard) {
      clicks = 1;
      modifiers = act.mods;
    } else if (act.kind == Activation::Kind::Click) {
      // A click counts at least once: a press count of 0 gives 1, while a double click stays 2.
      clicks = std::max<std::uint32_t>(cx.press_clicks(), 1);
      modifiers = button_mods(cx.press_mods());
    }
  }
  // Hover and press are read before the context is moved from in the return.
  const float hover = cx.motion().hover;
  const bool pressing = cx.pressed_on();
  return ButtonResponse{std::move(cx).response(), clicks, modifiers, hover, pressing};
}

namespace {
// A plain cast, so the values of PopupKind must match those of HasPopup; a change to either enum
// has to keep them in step.
gui::access::HasPopup button_popup(PopupKind k) { return static_cast<gui::access::HasPopup>(k); }
}  // namespace

}  // namespace tovrin_ui_widgets::buttons::button
