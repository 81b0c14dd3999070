// The notice's parts, update, paint, accessibility and finish steps.

#include <algorithm>
#include <cmath>
#include <utility>

#include <gui/painter.hpp>

#include <tovrin_ui_contract/widget_source.hpp>
#include <tovrin_ui_contract/widget.hpp>

#include "notice_local.hpp"

namespace tovrin_ui_widgets::notices::notice {

using namespace tovrin_ui_contract::widget;

using namespace local;

namespace {

namespace acc = tovrin_ui_contract::runtime::access;
using tovrin_behavior::sense::Sense;

}  // namespace

// Measures and places the notice once more at the width it really got, and leaves the result in
// `placed`, which paint reads. Along the way it declares the interactive parts under the keys that
// update and paint look up later, so a key changed here must change there too.
void Notice::parts(PartsCx& p, Cx<Notice>& cx) {
  const Env& env = cx.env();
  const NoticeStyle& s = cx.style();
  const gui::Rect content_rect = p.content();
  const float width = clamp0(content_rect.width());
  tovrin_ui_contract::contract::run::ContentRoom room;
  room.id = cx.id();
  room.width = width;
  room.env = &env;
  // The measuring context is built by hand from the content room, so the same measure_content and
  // plan code can run at this step. The width comes through clamp0 and is shared by the room, the
  // context and the plan.
  MeasureCx<Notice> m(p.ui(), room, width, s, nullptr);
  m.set_label(cx.label());
  measure_content(m);
  const auto words = words_of(env);
  const Texts t = texts(env, words->more, env.inherited().format.get(), cx.label());
  const NoticePlan pl = plan(m, t, width);
  Placed out = place(pl, t, s, content_rect, p.mirrored());
  out.resolved_labels = action_labels(env, p.ui().ctx());

  if (kind == NoticeKind::Empty && out.title_rect) (void)p.part(TITLE, *out.title_rect).sense(Sense::HOVER);
  // The selectable keys here are the ones paint hands to selectable_text. The title's text has its
  // own key, apart from the TITLE part that carries the hover sense and the heading node of an
  // empty view.
  if (t.title && out.title_rect) p.selectable(PartRef{TITLE_TEXT, std::nullopt});
  if (t.byline && out.byline_rect) p.selectable(PartRef{BYLINE, std::nullopt});
  if (out.message_rect) p.selectable(PartRef{MESSAGE, std::nullopt});
  for (std::size_t i = 0; i < t.lines.size(); ++i) p.selectable(PartRef{LINE, i});
  if (t.more) p.selectable(PartRef{MORE, std::nullopt});

  // When several actions are marked as default the last one wins: flags true, false, true give 2.
  // With none marked, `preferred` stays empty and equals no index below.
  std::optional<std::size_t> preferred;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (actions[i].default_) preferred = i;
  }
  for (std::size_t i = 0; i < out.action_rects.size(); ++i) {
    auto b = p.part(PartRef{ACTION, i}, out.action_rects[i]).sense(Sense::CLICK | Sense::FOCUS).stop();
    if (preferred == i) (void)std::move(b).current();
  }
  if (out.dismiss_rect) (void)p.part(DISMISS, *out.dismiss_rect).sense(Sense::CLICK | Sense::FOCUS).stop();
  // A focus group is declared only when there is an action or dismiss button to move between and
  // the caller has not opted out with `ungrouped`.
  if (!ungrouped && (!out.action_rects.empty() || out.dismiss_rect)) {
    p.focus_group();
  }
  placed = std::move(out);
}

// Turns this pass's part activations into fired commands and into the `activated` and `dismissed`
// fields, which finish hands to the caller.
void Notice::update(gui::Ui& ui, Cx<Notice>& cx) {
  const Activation& act = cx.activation();
  // Modifier keys count only for a keyboard activation; any other kind passes 0 to the command.
  const std::uint32_t mods = act.kind == Activation::Kind::Keyboard ? act.mods : 0U;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    const PartActivation how = cx.part_activated(PartRef{ACTION, i});
    if (how == PartActivation::None) continue;
    // The loop goes on after a hit, so if two actions were activated in one pass both commands
    // fire and the later index is reported. An action without a command is still reported, which
    // lets the caller respond to it.
    activated = i;
    if (!actions[i].command) continue;
    (void)fire_command(ui.ctx(), cx.env(), *actions[i].command, how, mods);
  }
  if (cx.part_activated(DISMISS) != PartActivation::None) dismissed = true;
}

void Notice::paint(PaintUi& p, Cx<Notice>& cx) {
  // The rectangles come from parts; without them there is nothing to draw against.
  if (!placed) return;
  const Placed& pl = *placed;
  const Env& env = p.env();
  const NoticeStyle& s = cx.style();

  // An empty entry is skipped but keeps its index, so the third entry still lands in the third
  // rectangle under key index 2.
  for (std::size_t i = 0; i < content.size() && i < pl.content_rects.size(); ++i) {
    if (content[i]) std::move(*content[i]).paint(p, PartRef{CONTENT, i}, pl.content_rects[i]);
  }
  // Painting moved the entries out, so they are dropped and cannot be painted a second time.
  content.clear();

  const TextRole lead_role = s.text(TextSlot::Lead).role;
  for (std::size_t i = 0; i < pl.action_rects.size(); ++i) {
    const Label label = i < pl.resolved_labels.size() ? pl.resolved_labels[i] : Label{};
    const PartRef part{ACTION, i};
    if (buttons_kind(kind)) {
      stamp(p, part, action_button(i, label));
    } else {
      stamp(p, part, action_link(label, lead_role));
    }
  }
  // Held until the end of the paint, because the dismiss button and the texts below are built from
  // these words.
  const auto words = words_of(env);
  if (pl.dismiss_rect) {
    const PartRef part{DISMISS, std::nullopt};
    if (kind == NoticeKind::InverseToast) {
      // The button's own ink is meant for ordinary surfaces and vanishes on the inverse one.
      stamp_with(p, part, dismiss_button(*words, s.text(TextSlot::Lead).ink.rest), Ink::OnStrong);
    } else {
      stamp(p, part, dismiss_button(*words));
    }
  }

  const Draw d = p.draw(Ink::Normal, {}, PaintUi::Reading::Mirrored);
  const auto motion = cx.motion();
  const auto resolve = [&](const StateColors& c) {
    return c.resolve(motion.mode, tovrin_theme::stateful::Flags{cx.state_flags()},
                     {motion.hover, motion.press, motion.on});
  };

  if (pl.icon_rect) {
    if (auto spec = icon_spec()) {
      // A colour set on the icon itself wins; the style's ink only fills the gap.
      if (!spec->colour) spec->colour = resolve(s.icon.ink);
      d.icon(*pl.icon_rect, *spec);
    }
  }

  // Built from the same inputs as in parts, so the texts line up with the stored rectangles. Each
  // piece below still checks for both its text and its rectangle.
  const Texts t = texts(env, words->more, env.inherited().format.get(), cx.label());
  const auto shown = [&](PartRef part, std::string_view txt, TextSlot slot, gui::Rect r) {
    TextRun run_ = run(txt, s.text(slot).role);
    run_.colour = resolve(s.text(slot).ink);
    p.selectable_text(part, run_, r);
  };
  if (pl.title_rect && t.title) {
    // An empty view's title is raised to the headline style only when a byline accompanies it.
    const bool headline = kind == NoticeKind::Empty && t.byline.has_value();
    shown(PartRef{TITLE_TEXT, std::nullopt}, *t.title, headline ? TextSlot::Headline : TextSlot::Title,
          *pl.title_rect);
  }
  if (kind == NoticeKind::Empty && t.byline && pl.byline_rect) {
    shown(PartRef{BYLINE, std::nullopt}, *t.byline, TextSlot::Byline, *pl.byline_rect);
  }
  if (pl.message_rect) {
    // A message standing alone takes the lead style; under a title it steps down to body.
    shown(PartRef{MESSAGE, std::nullopt}, t.message, t.title ? TextSlot::Body : TextSlot::Lead, *pl.message_rect);
  }
  const std::size_t lines_shown = std::min(pl.line_rects.size(), t.lines.size());
  for (std::size_t i = 0; i < lines_shown; ++i) {
    TextRun bullet = run(BULLET, s.text(TextSlot::Line).role);
    bullet.overflow = overflow::SINGLE_LINE;
    bullet.colour = resolve(s.text(TextSlot::Line).ink);
    // The bullet is drawn as a plain galley in the pair's first rectangle, so it is not part of
    // the selectable line text in the second.
    const auto [laid, at] = d.place_text(pl.line_rects[i].first, bullet);
    d.galley(laid, at);
    shown(PartRef{LINE, i}, t.lines[i], TextSlot::Line, pl.line_rects[i].second);
  }
  if (pl.more_rect && t.more) shown(PartRef{MORE, std::nullopt}, *t.more, TextSlot::More, *pl.more_rect);
}

void Notice::access(Access& a, Cx<Notice>& cx) const {
  if (!live) {
    a.role = Role::Label;
  } else {
    a.live = *live;
    if (tone == Tone::Bad) a.role = Role::Alert;
  }
  const Env& env = cx.env();
  const auto words = words_of(env);
  const Texts t = texts(env, words->more, env.inherited().format.get(), cx.label());
  // Detail lines, or the lack of a message, call for a list name in reading order: title, message,
  // lines, then the count of hidden ones. A title, a message and two lines with no hidden count
  // give four parts.
  if (!t.lines.empty() || t.message.empty()) {
    acc::Name::Joined list;
    if (t.title) list.parts.emplace_back(*t.title);
    if (!t.message.empty()) list.parts.emplace_back(t.message);
    for (std::string_view line : t.lines) list.parts.emplace_back(line);
    if (t.more) list.parts.push_back(*t.more);
    a.name = acc::Name{std::move(list)};
  } else if (t.title && kind != NoticeKind::Empty) {
    a.name = acc::Name{acc::Name::Joined{{std::string(*t.title), std::string(t.message)}}};
  } else if (t.title) {
    // An empty view is named by its message alone, since its title becomes a level 1 heading node
    // of its own.
    a.name = acc::Name{acc::Name::Text{std::string(t.message)}};
    SubNode& heading = a.node(TITLE, Role::Heading);
    heading.level = 1;
    heading.name = acc::Name{acc::Name::Text{std::string(*t.title)}};
  }
}

NoticeOutput Notice::finish(Cx<Notice>&& cx) && {
  const std::optional<std::size_t> a = activated;
  const bool d = dismissed;
  return NoticeOutput{std::move(cx).response(), a, d};
}

}  // namespace tovrin_ui_widgets::notices::notice
