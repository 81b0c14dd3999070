/*
 * Measures, places and paints one family's card: a top row with the name, the facts and the
 * state's badges or buttons, and a font specimen beneath it. The card's data decides which end
 * pieces it has, and one builder makes each piece for both measuring and painting, so the sizes
 * agree. `parts` plans the card and stores its geometry, which `paint` then needs in order to
 * draw. A click in `paint` is stored as the card's action. Room for the list's scroll bar is taken
 * off before anything is placed.
 */
#include "panel/cards.hpp"

#include <gui/painter.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>

#include <tovrin_i18n/message.hpp>
#include <tovrin_ui_contract/widget_source.hpp>
#include <tovrin_ui_widgets/buttons/button.hpp>
#include <tovrin_ui_widgets/buttons/link.hpp>
#include <tovrin_ui_widgets/menu/split_button.hpp>
#include <tovrin_ui_widgets/display/badge.hpp>
#include <tovrin_ui_widgets/display/progress.hpp>

#include "end_controls.hpp"
#include "install_entries.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_font_manager::panel::browse::cards::FamilyCard);

namespace tovrin_font_manager::panel::browse::cards {

using namespace tovrin_ui_contract::widget;

// File-local, under a name of this file's own: the library's sources compile in batches.
namespace card_paint {
namespace {

namespace text_run = tovrin_ui_contract::primitives::text;
namespace props = contract::props;
using tovrin_theme::variant::Emphasis;
using tovrin_theme::variant::Tone;
using tovrin_theme::variant::Variant;
using tovrin_ui_widgets::buttons::button::Button;
using tovrin_ui_widgets::buttons::button::ButtonResponse;
using tovrin_ui_widgets::buttons::link::Link;
using tovrin_ui_widgets::menu::split_button::SplitButton;
using tovrin_ui_widgets::menu::split_button::SplitOutput;
using tovrin_ui_widgets::display::badge::Badge;
using tovrin_ui_widgets::display::progress::Progress;
using tovrin_ui_widgets::display::text::Text;
using tovrin_ui_widgets::display::text::TextRole;
using tovrin_ui_widgets::display::text::TextShade;
using install_menu::InstallEntries;
using WordLabel = word_kinds::Label;

// One key for measuring and for showing the specimen, built from a name so that it can't depend on
// how many ends the card has.
const std::uint64_t SPECIMEN_KEY = gui::Id::make("specimen").value();

// The key comes from the kind of end, not its position, so a button keeps its key when a badge
// appears before it. This relies on `ends_of` listing each kind at most once.
std::uint64_t end_key(End e) { return gui::Id::make("end").with(static_cast<std::uint64_t>(e)).value(); }

using end_controls::owned;
using end_controls::run_of;

props::Label for_family(std::string_view templ, std::string_view family) {
  return end_controls::kept_fill(templ, {{"family", family}});
}

// The running text as a label: the same text as `running_text`, kept between passes.
props::Label running_label(const CardData& d, const FontsBrowseWords& w) {
  // Gives an empty label when no job is running or when the job's kind has no wording. Any change
  // to the choice of template here belongs in `running_text` too, or the two texts stop matching.
  const auto* running = std::get_if<Running>(&d.state);
  if (!running || jobs::index_of(running->kind) >= w.job_progress.size()) return owned({});
  const std::string_view what = (w.job_progress[jobs::index_of(running->kind)]).english();
  if (!running->progress) return end_controls::kept_fill(w.working, {{"what", what}});
  // Sixteen characters are enough: `percent_of` returns at most 4294967295, which has ten digits.
  std::array<char, 16> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), percent_of(*running->progress)).ptr;
  const std::string_view percent(digits.data(), static_cast<std::size_t>(end - digits.data()));
  return end_controls::kept_fill(w.progress, {{"what", what}, {"percent", percent}});
}

// The button shows `label` alone; the template filled with the family becomes its description.
Button family_button(const WordLabel& label, std::string_view templ, std::string_view family) {
  return end_controls::described_button(label, templ, "family", family);
}

Variant soft(Tone tone) { return Variant{Variant::Look{Emphasis::Soft, tone}}; }

// Without an environment, or with one that has no words, it falls back to a default-constructed
// `Words` made once and shared by all cards.
std::shared_ptr<const FontsBrowseWords> words_of(const Env& env) {
  static const tovrin_i18n::words::Words ENGLISH;
  const auto& w = env ? env.inherited().words : nullptr;
  return (w ? *w : ENGLISH).set<FontsBrowseWords>();
}

// The result may reach outside whatever slot `c` was the middle of, since `size` is not clipped.
gui::Rect centred(gui::Pos2 c, gui::Vec2 size) { return {c - size * 0.5F, c + size * 0.5F}; }

// Counts text without a finished layout as having no height.
float height_of(const TextLayout& laid) { return laid.laid_out ? laid.laid_out->rect.height() : 0.0F; }

// Measuring and painting both take the specimen from here, so the height reserved is that of the
// specimen shown.
specimen::FontSample specimen_of(const CardData& d, const FontsBrowseWords& w) {
  specimen::FontSample s;
  s.text = d.sample;
  s.fallback = d.fallback;
  s.face = specimen::sample_face(d.face);
  s.size = d.sample_size;
  s.paper = false;
  return std::move(s).label(w.card_sample);
}

// The menu's two entries, made again only when the words change: cards are built every pass.
const InstallEntries& install_entries(const std::shared_ptr<const FontsBrowseWords>& w) {
  // Holds the words together with the entries made from them. Keeping the pointer also keeps that
  // set alive, so a later set can't take the same address and be mistaken for it.
  struct Made {
    std::shared_ptr<const FontsBrowseWords> words;
    InstallEntries entries;
  };
  // One set per thread. The reference returned stays good until this thread asks with different
  // words, which covers the split button that only views the entries.
  thread_local Made made;
  if (made.words != w) made = {w, install_menu::install_entries(w->install_all_apps, w->install_tovrin_apps)};
  return made.entries;
}

// Measuring needs no descriptions: they name the family for assistive technology only.
enum class Described : bool { No, Yes };

// Builds the component of one end and hands it to `f`; measuring and painting build it alike.
template <class F>
decltype(auto) with_end(End e, const CardData& d, const std::shared_ptr<const FontsBrowseWords>& words, Described described,
                        F&& f) {
  // `f` receives a different component type in each case, so it must be generic, yet it must
  // return the same type for all of them: a size when planning, nothing when painting.
  const FontsBrowseWords& w = *words;
  const bool named = described == Described::Yes;
  const auto button = [&](const WordLabel& label, std::string_view templ) {
    return named ? family_button(label, templ, d.family) : Button(label);
  };
  switch (e) {
    case End::NotCurated:
      return f(Badge(w.not_curated).tooltip(w.not_curated_tip).variant(soft(Tone::Warn)));
    case End::Failure: {
      Text t(props::Label{});
      // The text stays empty if the state is not a failure or the failed kind has no wording.
      // Otherwise the card shows the short wording, with the full message as its tooltip.
      if (const auto* failed = std::get_if<Failed>(&d.state); failed && jobs::index_of(d.failed_kind) < w.job_failed.size()) {
        t = Text(w.job_failed[jobs::index_of(d.failed_kind)]).tooltip(end_controls::kept_text(failed->message));
      }
      return f(std::move(t).role(TextRole::Body).shade(TextShade::Normal).tone(Tone::Bad));
    }
    case End::Retry: return f(Button(w.retry));
    case End::Installed: return f(Badge(w.installed).variant(soft(Tone::Good)));
    case End::Preview: {
      Link link(w.preview);
      if (named) link = std::move(link).description(for_family(w.preview_family, d.family));
      return f(std::move(link));
    }
    case End::Install: return f(button(w.install, w.install_family));
    case End::InstallOptions: {
      // Bound by reference because the split button gets a span over these entries; a local copy
      // would tie that span to this block.
      const InstallEntries& entries = install_entries(words);
      auto split = SplitButton<bool>(w.install, std::span<const Entry<bool>>(entries)).arrow_label(w.install_options);
      if (named) split = std::move(split).description(for_family(w.install_family, d.family));
      return f(std::move(split));
    }
    case End::Remove: return f(button(w.remove, w.remove_family));
    case End::Status:
      return f(Text(running_label(d, w)).role(TextRole::Body).shade(TextShade::Muted));
    case End::Bar: {
      const auto* running = std::get_if<Running>(&d.state);
      // The bar is labelled with the same text that the status shows. Without a reported fraction
      // it gets no progress value at all, which differs from a progress of zero.
      return f(end_controls::job_bar(running ? running->progress : std::nullopt, running_label(d, w)));
    }
  }
  // Reached only by a value outside the listed kinds; an empty badge gives `f` something to work
  // on and the function a result.
  return f(Badge(props::Label{}));
}

// The card's plan, measuring each end and the specimen with `size(key, component, room)`.
template <class Size>
FamilyCard::Plan plan_with(const CardData& d, const MeasureBase& m, const FamilyCardStyle& s,
                           std::optional<float> name_room, float width, Size&& size) {
  // `size` does the actual measuring, because `measure` and `parts` reach child components by
  // different routes; everything else about the plan is shared. `name_room` limits the name and
  // `width` limits the specimen.
  const auto words = words_of(m.env());
  FamilyCard::Plan p;
  TextRun name = run_of(d.family, s.name().role);
  // With no room given, the name is laid out without bound and reports its natural width.
  // Otherwise it gets the whole room, not what the ends leave; `place` narrows it afterwards.
  const auto laid = m.layout_at(name, name_room.value_or(std::numeric_limits<float>::infinity()));
  p.name = {laid.width(), height_of(laid)};
  // The row's height is the largest of the style's least height, the name and every end. A height
  // that is not a number is skipped, so it can't spread into the card's height.
  p.row = s.row_least;
  if (!std::isnan(p.name.y)) p.row = std::max(p.row, p.name.y);
  for (const End e : ends_of(d)) {
    const gui::Vec2 at = with_end(e, d, words, Described::No, [&](auto c) { return size(end_key(e), std::move(c), contract::run::CallRoom{}); });
    p.ends.push_back({e, at});
    if (!std::isnan(at.y)) p.row = std::max(p.row, at.y);
  }
  // The specimen has the full width between the pads to itself: a width of 300 with pads of 12
  // leaves 276. A card narrower than its two pads leaves 0, never a negative room.
  const float room = std::max(width - 2.0F * s.pad, 0.0F);
  p.specimen = size(SPECIMEN_KEY, specimen_of(d, *words), contract::run::CallRoom{contract::run::RoomKind::Width, room, 0.0F});
  return p;
}

// Lets `paint` recognise a split button's output whatever its value type is.
template <class T>
constexpr bool IS_SPLIT = false;
template <class T>
constexpr bool IS_SPLIT<SplitOutput<T>> = true;

}  // namespace
}  // namespace card_paint

using namespace card_paint;

// Lists the ends from the leading to the trailing side. The order also ranks them: `place` starts
// from the last one, so that one gets the trailing edge and the first claim on the room. An
// uncurated family that can be previewed and has install options gives NotCurated, Preview,
// InstallOptions. No state adds more than two ends, so with the badge the list stays within its
// four inline places.
absl::InlinedVector<End, 4> ends_of(const CardData& d) {
  absl::InlinedVector<End, 4> out;
  if (!d.curated) out.push_back(End::NotCurated);
  std::visit(
      [&](const auto& s) {
        using S = std::decay_t<decltype(s)>;
        // The branches match exact types, so a new state type would compile and simply add no ends
        // until it gets a branch.
        if constexpr (std::is_same_v<S, Running>) {
          out.push_back(End::Status);
          out.push_back(End::Bar);
        } else if constexpr (std::is_same_v<S, Failed>) {
          out.push_back(End::Failure);
          if (d.can_retry) out.push_back(End::Retry);
        } else if constexpr (std::is_same_v<S, Installed>) {
          out.push_back(End::Installed);
        } else if constexpr (std::is_same_v<S, Removable>) {
          out.push_back(End::Remove);
        } else if constexpr (std::is_same_v<S, Available>) {
          if (s.preview) out.push_back(End::Preview);
          // One or the other, never both: the split button already contains the plain install
          // action.
          out.push_back(s.options ? End::InstallOptions : End::Install);
        }
      },
      d.state);
  return out;
}

std::uint32_t percent_of(float progress) {
  const double p = std::round(static_cast<double>(progress) * 100.0);
  if (!(p > 0.0)) return 0;  // negative and not a number
  // Converting a double beyond the target's range is undefined in C++, so large values and
  // infinity stop at the maximum. The comparison is made in double, which holds that maximum
  // exactly; a float would not.
  if (p >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(p);
}

// The same wording as the card's status, as a plain string: 0.42 of an install reads "Installing
// 42 %", and a job without a fraction reads "Installing…". It is empty when no job is running.
std::string running_text(const CardData& d, const FontsBrowseWords& w) {
  const auto* running = std::get_if<Running>(&d.state);
  if (!running || jobs::index_of(running->kind) >= w.job_progress.size()) return {};
  const std::string_view what = (w.job_progress[jobs::index_of(running->kind)]).english();
  if (!running->progress) return tovrin_i18n::message::fill(w.working, {{"what", what}}, true, false);
  const std::string percent = std::to_string(percent_of(*running->progress));
  return tovrin_i18n::message::fill(w.progress, {{"what", what}, {"percent", percent}}, true, false);
}

Styled<FamilyCardStyle> FamilyCard::style(const StyleCx& cx) {
  const auto& t = cx.tokens();
  FamilyCardStyle s;
  s.looks[0].ink = StateColors::all(premultiply(t.color.text.normal));
  s.looks[0].role = text_run::role::BODY_STRONG;
  s.looks[1].ink = StateColors::all(premultiply(t.color.text.faint));
  s.looks[1].role = text_run::role::CAPTION;
  s.pad = t.space.pad.regular;
  s.gap = t.space.gap.inline_;
  // Keeps the top row at least one control high, so a card with only a badge has no lower row than
  // one with a button.
  s.row_least = cx.control_height();
  return {s, false};
}

FamilyCard::FamilyCard(CardData data) : data_(std::move(data)) {
  // Reads `data_`, not `data`, which has already been moved from when the body runs.
  common_mut().label = end_controls::kept_text(data_.family);
}

// Measures children through the measuring context. `width` reaches only the specimen; the name's
// room comes from the context, and is unbounded if the context has no width.
FamilyCard::Plan FamilyCard::plan(MeasureCx<FamilyCard>& m, float width) const {
  const std::optional<float> room = m.has_width() ? std::optional<float>(m.width()) : std::nullopt;
  return plan_with(data_, m, m.style(), room, width,
                   [&](std::uint64_t key, auto c, contract::run::CallRoom r) { return m.child(key, std::move(c), r); });
}

Text FamilyCard::failed_text(const FontsBrowseWords& words) const {
  const auto* failed = std::get_if<Failed>(&data_.state);
  // Checks the state and the index just as the failure end does, and gives an empty text in the
  // bad tone when either doesn't fit.
  if (!failed || jobs::index_of(data_.failed_kind) >= words.job_failed.size()) return Text(props::Label{}).tone(Tone::Bad);
  return Text(words.job_failed[jobs::index_of(data_.failed_kind)]).tooltip(end_controls::kept_text(failed->message)).tone(Tone::Bad);
}

gui::Vec2 FamilyCard::measure(MeasureCx<FamilyCard>& m) const {
  const FamilyCardStyle& s = m.style();
  float width = 0.0F;
  if (m.has_width()) {
    width = m.width();
  } else {
    // Without a given width, the card asks for everything side by side: two pads, the name, and
    // each end with a gap. Pads of 12, a gap of 8, a name of 100 and ends of 60 and 80 make 24 +
    // 100 + 68 + 88 = 280. The facts and the specimen don't widen it, and this plan's specimen
    // size is dropped.
    const Plan natural = plan(m, 0.0F);
    width = 2.0F * s.pad + natural.name.x;
    for (const PlannedEnd& e : natural.ends) width += e.size.x + s.gap;
  }
  // Planned again at the width found, less the scroll bar's room, because the specimen's height
  // depends on its width. The width returned still includes the bar's room; `parts` takes it off
  // again.
  const Plan p = plan(m, std::max(width - bar_room, 0.0F));
  return {width, s.pad + p.row + s.gap + p.specimen.y + s.pad};
}

gui::Rect FamilyCard::clear_of_bar(gui::Rect rect, float bar_room, bool rtl) {
  // Never takes more than the rectangle has, so a card narrower than the bar ends with zero width
  // instead of crossed edges. The inner `max` keeps the clamp's upper bound from falling below its
  // lower one. From 0 to 300 with a room of 10, this leaves 0 to 290, or 10 to 300 right to left.
  const float room = std::clamp(bar_room, 0.0F, std::max(rect.width(), 0.0F));
  if (rtl) rect.min.x += room;
  else rect.max.x -= room;
  return rect;
}

// Shares out the row: the ends first, then the name, then the facts with what is left. Take a
// width of 300, pads of 12, a gap of 8, ends of 80 and 60 and a name of 100. The last end gets 228
// to 288, the first 140 to 220, the name 12 to 112, and the facts 120 to 132.
FamilyCard::Geometry FamilyCard::place(const Plan& plan, const FamilyCardStyle& s, gui::Rect rect, bool rtl) {
  Geometry g;
  const float left = rect.min.x + s.pad;
  // Stops at `left` when the pads don't fit, so the free room starts at zero and not below.
  const float right = left + std::max(rect.width() - 2.0F * s.pad, 0.0F);
  const float top = rect.min.y + s.pad;
  const float row_bottom = top + plan.row;
  const float mid = (top + row_bottom) * 0.5F;
  // The room still free, as [from, to]; ends take slots from its trailing side, the name from its leading side.
  float from = left;
  float to = right;
  const auto take_trailing = [&](float w) {
    // Both the slot and the gap after it are cut to the room still free. That keeps `from` from
    // passing `to`, which the name and the facts below rely on.
    const float slot = std::min(w, to - from);
    gui::Rect r;
    if (rtl) {
      r = {{from, top}, {from + slot, row_bottom}};
      from += slot;
      from += std::min(s.gap, to - from);
    } else {
      r = {{to - slot, top}, {to, row_bottom}};
      to -= slot;
      to -= std::min(s.gap, to - from);
    }
    return r;
  };
  // Sized first because the loop fills it from the back; each placed end keeps the index it has in
  // the plan.
  g.ends.resize(plan.ends.size());
  for (std::size_t i = plan.ends.size(); i-- > 0;) {
    const PlannedEnd& e = plan.ends[i];
    const gui::Rect slot = take_trailing(e.size.x);
    const gui::Pos2 c{(slot.min.x + slot.max.x) * 0.5F, mid};
    // Uses the measured size, centred on the slot and on the row's middle line, so ends of
    // different heights line up. The slot itself only decides how much room is left.
    g.ends[i] = {e.end, centred(c, e.size)};
  }
  // A long name gives way to the ends: it gets at most what they left, down to nothing.
  const float name_w = std::max(std::min(plan.name.x, to - from), 0.0F);
  gui::Rect name_slot;
  if (rtl) {
    name_slot = {{to - name_w, top}, {to, row_bottom}};
    to -= name_w;
    to -= std::min(s.gap, to - from);
  } else {
    name_slot = {{from, top}, {from + name_w, row_bottom}};
    from += name_w;
    from += std::min(s.gap, to - from);
  }
  g.name = centred({(name_slot.min.x + name_slot.max.x) * 0.5F, mid}, {name_w, plan.name.y});
  g.facts = {{from, top}, {to, row_bottom}};
  // With no room left the facts are not drawn at all.
  g.facts_shown = to - from > 0.0F;
  // Runs from pad to pad below the row, whatever the ends took above it.
  g.specimen = {{left, row_bottom + s.gap}, {right, row_bottom + s.gap + plan.specimen.y}};
  return g;
}

void FamilyCard::parts(PartsCx& p, Cx<FamilyCard>& cx) {
  // The bar's room comes off before planning, so the specimen is measured at the width it is shown
  // in. Mirrored cards give up their left edge.
  const gui::Rect rect = clear_of_bar(p.rect(), bar_room, p.mirrored());
  contract::run::MeasureRoom room;
  room.width = rect.width();
  const MeasureCx<FamilyCard> text(p.ui(), cx.style(), room);
  gui::Ui& ui = p.ui();
  const gui::Id id = cx.id();
  // The children are measured here by hand, each under the card's id joined with its key, as no
  // measuring context offers `child` at this step.
  const Plan plan = plan_with(data_, text, cx.style(), rect.width(), rect.width(),
                              [&](std::uint64_t key, auto c, contract::run::CallRoom r) {
                                using C = decltype(c);
                                // The holder works on this slot, so the slot has to outlive it;
                                // both last until the size is returned.
                                std::optional<C> slot(std::move(c));
                                contract::LeafHooks hooks;
                                contract::Typed<C> holder(slot, hooks, contract::Typed<C>::Kind::Measuring);
                                return contract::run::measure_shape(holder, ui, id.with(key), r, std::nullopt, false);
                              });
  geometry_ = place(plan, cx.style(), rect, p.mirrored());
  // Kept with the geometry so that `paint` draws its text for the same direction the places were
  // made for.
  geometry_->mirrored = p.mirrored();
  // The height the card needs at its present width, by the same sum as in `measure`. The two must
  // change together.
  wanted_ = 2.0F * cx.style().pad + plan.row + cx.style().gap + plan.specimen.y;
}

void FamilyCard::paint(PaintUi& p, Cx<FamilyCard>& cx) {
  // Nothing is drawn before `parts` has made a geometry.
  if (!geometry_) return;
  // The card places its text for either direction itself.
  const Draw d = p.draw(Ink::Normal, {}, PaintUi::Reading::LeftToRight);
  const auto& env = p.env();
  const auto words = words_of(env);
  const FamilyCardStyle& s = cx.style();
  const Geometry& g = *geometry_;
  const bool rtl = g.mirrored;
  const auto m = cx.motion();
  // Mixes the colours for the card's state with the current hover, press and on motion, so the
  // text follows the card's transitions.
  const auto resolve = [&](const StateColors& c) {
    return c.resolve(m.mode, tovrin_theme::stateful::Flags{cx.state_flags()},
                     tovrin_theme::stateful::Mix{m.hover, m.press, m.on});
  };
  // Draws one line, cut at its end to fit `r` and centred vertically by the height it really took.
  const auto line = [&](std::string_view text, const TextLook& l, gui::Rect r) {
    TextRun run = run_of(text, l.role);
    run.colour = resolve(l.ink);
    run.overflow = overflow::TRUNCATE_END;
    const auto laid = d.layout(run, std::max(r.width(), 0.0F));
    const float h = height_of(laid);
    // Right to left, the text's own end meets the rectangle's right edge.
    float x = r.min.x;
    // Lays the text out once more without a limit to learn its natural width. In a rectangle from
    // 100 to 200, a text of 60 starts at 140, while one of 150 is capped at the full width and
    // starts at 100.
    if (rtl) {
      TextRun natural = run;
      natural.overflow = overflow::SINGLE_LINE;
      x = r.max.x - std::min(d.layout(natural, std::numeric_limits<float>::infinity()).width(), r.width());
    }
    d.galley(laid, {x, (r.min.y + r.max.y - h) * 0.5F});
  };
  if (g.name.width() > 0.0F) line(data_.family, s.name(), g.name);
  if (g.facts_shown) line(data_.facts, s.facts(), g.facts);

  // The card's whole rectangle, with the bar's room included, so the divider and the focus ring
  // span the full card.
  const gui::Rect r = cx.rect();
  const float ppp = p.ui().ctx().pixels_per_point();
  const auto rule = rule_look(*d.tokens.tokens, RuleKind::Divider);
  // One physical pixel, unless the rule is a line with a width of its own.
  float stroke = 1.0F / ppp;
  if (const auto* l = std::get_if<RuleLine>(&rule.kind)) {
    // Rounds to whole physical pixels and never below one, so the line stays crisp and visible: a
    // width of 1 at 1.5 pixels per point rounds to 2 pixels, about 1.33 points.
    stroke = std::max(std::round(l->width * ppp), 1.0F) / ppp;
  }
  // Half a stroke above the bottom edge keeps the whole line inside the card: with the bottom at
  // 100 and a stroke of 1, it covers 99 to 100.
  const float y = r.max.y - stroke * 0.5F;
  p.ui().painter().add(Rule::shapes(rule, {r.min.x, y}, {r.max.x, y}, ppp));
  // The list's lead card while the list holds the keyboard: the focus ring, inside the card so that
  // its neighbours and the list's edge leave it whole.
  if (holds_keyboard && (cx.state_flags() & contract::items::row_state::LEAD) != 0) {
    const auto& t = *d.tokens.tokens;
    const tovrin_ui_contract::style::focus_ring::FocusRing ring{
        t.stroke.focus, token(t, ColorToken::LineFocus), 0.0F};
    p.ui().painter().extend(ring.shapes(d.tokens.high_contrast(),
                                        tovrin_ui_contract::style::focus_ring::RoundedRect{r, {}}, ppp));
  }

  gui::UiBuilder b = gui::UiBuilder{}.rect(r);
  // Puts the ends and the specimen under the card in the accessibility tree.
  b.access_parent = cx.id();
  gui::Ui area = p.ui().new_child(std::move(b));
  for (const PlacedEnd& e : g.ends) {
    // Built by the same function as when measuring, now with the descriptions that name the
    // family.
    with_end(e.end, data_, words, Described::Yes, [&](auto c) {
      auto out = p.child_in(area, end_key(e.end), e.rect, std::move(c));
      using Out = decltype(out);
      // The output's type decides how a click is read. Badges, texts and the bar match neither
      // branch and set no action; a new clickable component with another output type would do the
      // same without a compile error.
      if constexpr (std::is_same_v<Out, ButtonResponse>) {
        // Leaves only the lambda for this end; the loop goes on to the next one.
        if (out.clicks == 0) return;
        if (e.end == End::Retry) action_ = CardEvent::retry();
        if (e.end == End::Preview) action_ = CardEvent::preview();
        // No value means the user made no choice of where to install, which is not the same as
        // choosing `false` in the menu.
        if (e.end == End::Install) action_ = CardEvent::install(std::nullopt);
        if (e.end == End::Remove) action_ = CardEvent::remove();
      } else if constexpr (IS_SPLIT<Out>) {
        // A menu entry is checked before the main half, so an explicit choice wins over the plain
        // install.
        if (out.picked) {
          action_ = CardEvent::install(*out.picked);
        } else if (out.activated) {
          action_ = CardEvent::install(std::nullopt);
        }
      }
    });
  }
  (void)p.child_in(area, SPECIMEN_KEY, g.specimen, specimen_of(data_, *words));
}

// Names the card by family and facts together, joined by a comma, where the label set in the
// constructor has the family alone.
void FamilyCard::access(Access& a) const {
  using tovrin_ui_contract::runtime::access::Name;
  std::string label;
  // The two extra characters are the comma and the space, so the appends need no second
  // allocation.
  label.reserve(data_.family.size() + 2 + data_.facts.size());
  label.append(data_.family).append(", ").append(data_.facts);
  a.name = Name{Name::Text{std::move(label)}};
}

}  // namespace tovrin_font_manager::panel::browse::cards
