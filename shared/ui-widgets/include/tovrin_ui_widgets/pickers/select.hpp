#pragma once
// The drop-down picker: a closed box showing the current choice and, when activated, a popup list
// of the entries. Keys, type-ahead, the wheel over the box and assistive values move the value
// among the step stops; the popup's lead moves show their value live and a pick commits it.
//
// A header template over the value type; the widget library instantiates it for an optional text
// and an optional index.

#include <gui/geometry.hpp>
#include <gui/input_state.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_behavior/intent.hpp>
#include <tovrin_behavior/sense.hpp>
#include <tovrin_i18n/fold.hpp>
#include <tovrin_i18n/words.hpp>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_contract/contract/container.hpp"
#include "tovrin_ui_contract/contract/overlay/popup_handle.hpp"
#include "tovrin_ui_contract/contract/overlay/props.hpp"
#include "tovrin_ui_contract/contract/overlay/ui.hpp"
#include "tovrin_ui_widgets/list/popup.hpp"
#include "tovrin_ui_widgets/list/row.hpp"
#include "tovrin_ui_widgets/list/view.hpp"
#include "tovrin_ui_widgets/pickers/select_box.hpp"
#include "tovrin_ui_widgets/pickers/rows.hpp"
#include "tovrin_ui_widgets/pickers/search.hpp"
#include "tovrin_ui_widgets/pickers/words.hpp"

namespace tovrin_ui_widgets::pickers::select {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
namespace overlay = tovrin_ui_contract::contract::overlay;
using tovrin_behavior::intent::NavMove;
using rows::DressRow;
using rows::ItemPainter;
using Phase = contract::steps::apply::GesturePhase;
using tovrin_behavior::value::CancelReason;

// ---- The rules the select steps by, for any value type ----

// The entry a navigation move goes to among the stops (entry indices in order), from the current
// entry; none for no stops and for PageUp and PageDown. Never wraps.
std::optional<std::size_t> step(std::span<const std::size_t> stops, std::optional<std::size_t> current, NavMove move);
// The entry a wheel amount goes to: a positive amount moves toward the start, a negative one
// toward the end, at most one move per stop (moves past an end change nothing).
std::optional<std::size_t> wheel_step(std::span<const std::size_t> stops, std::optional<std::size_t> current,
                                      double amount);
// The signed wheel amount of a pass's deltas and step counts: the vertical axis first, the
// horizontal one reversed in a right-to-left layout; zero for no delta or one that is not a number.
double wheel_amount(float dy, float steps_y, float dx, float steps_x, bool rtl);
// The stop an assistive value names: rounded half away from zero and clamped to the stops; none
// for no stops or a value that is not finite.
std::optional<std::size_t> assistive_stop(std::span<const std::size_t> stops, double v);
// The needle and the first entry to look at for one typed text already folded: a text of one
// character, or of one character repeated, searches for that character after the current entry;
// a longer one searches for itself from the current entry. None for an empty text.
struct Needle {
  std::string text;
  std::size_t start = 0;
};
std::optional<Needle> type_ahead_needle(std::string_view folded, std::optional<std::size_t> current, std::size_t count);
// The first entry, from `start` and wrapping, whose folded label begins with the needle.
std::optional<std::size_t> type_ahead_match(const Needle& needle, std::size_t count,
                                            const std::function<std::string(std::size_t)>& folded_label);
// A popup width the select uses: positive and finite.
std::optional<float> usable_width(std::optional<float> width);
// The search folding of the environment's language.
tovrin_i18n::fold::Folder folder_of(const Env& env);

template <class T>
struct SelectStyleKey {
  select_box::SelectLook look = select_box::SelectLook::Well;
  friend bool operator==(SelectStyleKey, SelectStyleKey) = default;
};

// What a wheel run marks on the open gesture, beside the framework's gesture slot.
// What the select keeps beside the framework's gesture slot: the wheel-run mark, and the popup
// row it leads while the keyboard stays on its box.
struct WheelMark {
  bool run = false;
  std::optional<std::size_t> lead{};
  bool lead_moved = false;  // this pass: the list is told the lead
  bool opened = false;      // asked open; the popup's first shown pass takes it
  friend bool operator==(const WheelMark&, const WheelMark&) = default;
};

// The entries' texts as the open popup last resolved them, with what each was made from: a pass
// over the same entries in the same words reads them again instead of making them anew.
struct EntryTexts {
  std::vector<Label> made_from;
  const void* words = nullptr;
  // Held, so no other words can take their address while the texts are kept.
  std::shared_ptr<const void> words_held;
  std::vector<std::string> texts;
  friend bool operator==(const EntryTexts&, const EntryTexts&) = default;
};

inline constexpr std::string_view POPUP_NAME = "list";
inline constexpr std::string_view KEY_NOTE = "Enter, Space and Alt+Down open the list";

// The popup's id: the select's id with ("popup", "list").
inline gui::Id popup_of(gui::Id select) { return popup_id(select, POPUP_NAME, 0); }
// The popup list's id: fixed for the select, apart from the popup's.
inline gui::Id list_of(gui::Id select) { return select.with(std::string_view("select.list")); }

template <class T>
class Select : public Component<Select<T>> {
 public:
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_widgets::pickers::select::Select",
                                   .role = gui::access::Role::ComboBox,
                                   .flags = Flags{}.with(Flag::OwnsPopups).with(Flag::Overlay)};
  using Style = select_box::SelectStyle;
  using StyleKey = SelectStyleKey<T>;
  using Value = T;
  using EntryT = Entry<T>;

  Select(Bind<T> bind, std::span<const EntryT> entries) : bind_(std::move(bind)), entries_(entries) {}

  std::optional<Label> search_label{};
  std::optional<Label> no_match_hint{};
  std::optional<Label> placeholder{};
  std::optional<float> popup_width{};
  std::function<bool(const T&)> always_listed{};
  DressRow<T> dress_row{};
  std::shared_ptr<const ItemPainter<T>> item_painter{};
  std::function<void(gui::Ui&, contract::BodyCx&)> header_menu{};
  bool searchable = false;
  bool painter_hides_caption = false;
  bool propose_on_hover = false;
  bool compact = false;

  std::span<const EntryT> entries() const { return entries_; }

  // ---- Own operations ----
  // The index of the first item whose value is `v`.
  std::optional<std::size_t> index_of(const T* v) const {
    if (v == nullptr) return std::nullopt;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (rows::is_item(entries_[i]) && entries_[i].item->value == *v) return i;
    }
    return std::nullopt;
  }
  // The caption the box shows and whether it is a placeholder (or the mixed word).
  std::pair<std::optional<Label>, bool> shown(const T* value, bool mixed, const Label& mixed_word) const {
    if (mixed) return {mixed_word, true};
    if (const auto i = index_of(value)) {
      const auto& item = *entries_[*i].item;
      const auto& caption = rows::box_label(item);
      return {caption ? *caption : item.label, false};
    }
    return {placeholder, true};
  }
  // Sets the value of the item at `i` unless it is the current one already.
  void pick(Cx<Select>& cx, std::size_t i) const {
    if (i >= entries_.size() || !rows::is_item(entries_[i])) return;
    if (index_of(cx.value()) == i) return;
    cx.set(entries_[i].item->value);
  }

  // ---- Steps ----
  static Styled<Style> style(const StyleKey& key, const StyleCx& cx) {
    return {select_box::select_style(key.look, cx), false};
  }
  StyleKey style_key() const { return {compact ? select_box::SelectLook::OnControl : select_box::SelectLook::Well}; }
  BindMut<T> binding() const { return bind_.binding(); }
  tovrin_behavior::sense::Sense sense() const {
    using tovrin_behavior::sense::Sense;
    return Sense::CLICK | Sense::FOCUS | Sense::WHEEL_Y;
  }
  KeyFacts keys() const {
    KeyFacts k;
    k.keeps_keys = KeptKeys::Arrows;
    k.enter_activates = true;
    k.space_activates = true;
    return k;
  }
  // Typed text reaches the select for its type-ahead.
  KeySettings key_settings() const {
    KeySettings s;
    s.takes_text = true;
    return s;
  }

  gui::Vec2 measure(MeasureCx<Select>& m) const {
    const auto& words = m.env().words();
    const auto pw = words::of(words);
    const bool borderless = compact || select_box::borderless_pickers(m.env());
    gui::Vec2 out{};
    std::uint64_t key = 0;
    const auto take = [&](std::optional<Label> caption, const Item<T>* item, bool no_entry) {
      gui::Vec2 size = m.child(key++, make_box(std::move(caption), item, no_entry, borderless, true),
                               contract::run::CallRoom{});
      out.x = std::max(out.x, size.x);
      out.y = std::max(out.y, size.y);
    };
    if (compact) {
      const auto [caption, no_entry] = shown(m.value(), m.value() == nullptr && bind_.binding().is_mixed(), pw->select_mixed);
      const auto i = index_of(m.value());
      take(caption, i ? entries_[*i].item.get() : nullptr, no_entry);
    } else {
      for (const EntryT& e : entries_) {
        if (!rows::is_item(e)) continue;
        const auto& caption = rows::box_label(*e.item);
        take(caption ? *caption : e.item->label, e.item.get(), false);
      }
      if (placeholder) take(placeholder, nullptr, true);
      take(pw->select_mixed, nullptr, true);
    }
    return out;
  }

  void parts(PartsCx& p, Cx<Select>& cx) const {
    using tovrin_behavior::sense::Sense;
    const tovrin_behavior::part::PartKey box_key("box");
    (void)p.part(box_key, p.rect()).sense(Sense::HOVER | Sense::CLICK | Sense::TAKE_FOCUS).priority(1).command(KEY_NOTE);
    // The select toggles its popup itself on every activation, the keyboard's included.
    cx.declare_popup({std::nullopt, std::string(POPUP_NAME), 0, false, false});
  }

  void update(gui::Ui& ui, Cx<Select>& cx) const {
    if (cx.memory() == nullptr) return;
    const gui::Context& ctx = ui.ctx();
    const overlay::popups::PopupHandle popup{popup_of(cx.id())};
    const bool open = overlay::popups::open_now(*cx.memory(), popup.id);
    WheelMark& wheel = cx.memory()->template slot<tovrin_ui_contract::runtime::memory::TRANSIENT, WheelMark>(
        cx.id().with(std::string_view("select.wheel")));
    const auto in_gesture = [&] { return cx.gesture() == Phase::Began || cx.gesture() == Phase::Changing; };
    const auto end_wheel_run = [&] {
      if (wheel.run && in_gesture()) cx.commit();
      wheel.run = false;
    };

    // An activation toggles the popup; the change shows when the pass settles. Closing it so
    // keeps what the lead showed.
    if (cx.activation().kind != Activation::Kind::None) {
      if (open) {
        if (in_gesture()) cx.commit();
        popup.close_in(ctx, cx.id());
      } else {
        popup.open_in(ctx, cx.id());
        wheel.lead = index_of(cx.value());
        wheel.lead_moved = true;
        wheel.opened = true;
      }
    }
    using tovrin_behavior::intent::Intent;
    // While the popup is open and the keys stay on the box, they lead the popup's rows.
    if (open) {
      for (auto& [item, taken] : cx.intents().items) {
        if (taken) continue;
        if (std::holds_alternative<Intent::Dismiss>(item.kind)) {
          taken = true;
          if (in_gesture()) cx.cancel(CancelReason::Escaped);
          popup.close_in(ctx, cx.id());
          break;
        }
        const auto* mv = std::get_if<Intent::Move>(&item.kind);
        if (mv == nullptr) continue;
        taken = true;
        const auto to = row_step(wheel.lead ? wheel.lead : index_of(cx.value()), mv->move);
        if (!to) continue;
        wheel.lead = to;
        wheel.lead_moved = true;
        if (index_of(cx.value()) != *to) cx.propose(entries_[*to].item->value);
      }
    }
    // A proposal left by a closed popup or a held wheel notch goes back.
    if (!open && !wheel.run && in_gesture()) cx.cancel(CancelReason::Abandoned);

    // The stops are looked up only when input asks for them, so a quiet pass allocates nothing.
    bool asked = cx.intents().numeric_value.has_value();
    for (const auto& [item, taken] : cx.intents().items) {
      asked = asked || (!taken && (std::holds_alternative<Intent::Text>(item.kind) || std::holds_alternative<Intent::Move>(item.kind)));
    }
    const auto share = cx.value_wheel();
    if (!asked && !share) return;
    const std::vector<std::size_t> stops = values::step_stops(entries_);
    if (stops.empty()) return;

    bool keys_done = open;
    if (!keys_done) {
      const tovrin_i18n::fold::Folder folder = folder_of(cx.env());
      const auto& words = cx.env().words();
      for (auto& [item, taken] : cx.intents().items) {
        if (taken) continue;
        const auto* typed = std::get_if<Intent::Text>(&item.kind);
        if (typed == nullptr) continue;
        taken = true;
        const std::string folded = folder.fold(typed->text.str()).text;
        const auto needle = type_ahead_needle(folded, index_of(cx.value()), entries_.size());
        if (!needle) continue;
        const auto hit = type_ahead_match(*needle, entries_.size(), [&](std::size_t i) {
          return rows::is_item(entries_[i]) ? folder.fold(entries_[i].item->label.text(words)).text : std::string{};
        });
        if (hit && rows::is_item(entries_[*hit]) && entries_[*hit].item->enabled) {
          cx.propose(entries_[*hit].item->value);
          popup.open_in(ctx, cx.id());
          wheel.lead = hit;
          wheel.lead_moved = true;
          wheel.opened = true;
          keys_done = true;
          break;
        }
      }
    }
    if (!keys_done && cx.intents().numeric_value) {
      const double requested = cx.intents().numeric_value->second;
      cx.intents().numeric_value.reset();
      end_wheel_run();
      if (const auto at = assistive_stop(stops, requested)) pick(cx, *at);
    }
    if (!keys_done) {
      for (auto& [item, taken] : cx.intents().items) {
        if (taken) continue;
        const auto* mv = std::get_if<Intent::Move>(&item.kind);
        if (mv == nullptr) continue;
        taken = true;
        end_wheel_run();
        if (const auto to = step(stops, index_of(cx.value()), mv->move)) pick(cx, *to);
      }
    }

    // The wheel over the box: each burst is one proposal run, committed when it ends.
    if (!share) return;
    const bool lines = share->unit == WheelUnit::Lines;
    const float sy = lines && std::isfinite(share->raw.y) ? share->raw.y : 1.0F;
    const float sx = lines && std::isfinite(share->raw.x) ? share->raw.x : 1.0F;
    const double amount =
        wheel_amount(share->wheel.delta.y, sy, share->wheel.delta.x, sx, ui.layout().prefer_right_to_left());
    const bool ends = share->phase ? share->phase->ends() : amount == 0.0;
    if (ends) {
      end_wheel_run();
      return;
    }
    // A new burst ends the run of the one before.
    if (share->phase && share->phase->touch == gui::TouchPhase::Start) end_wheel_run();
    const auto target = wheel_step(stops, index_of(cx.value()), amount);
    if (!target || !rows::is_item(entries_[*target])) return;
    cx.propose(entries_[*target].item->value);
    // A notch while a button is held is shown for one pass only.
    wheel.run = !ctx.input([](const gui::InputState& i) { return i.pointer.any_down(); });
  }

  std::vector<gui::Id> overlay(const contract::OverlayCx& o, Cx<Select>& cx) const {
    std::vector<gui::Id> close;
    if (o.ui == nullptr || o.ctx == nullptr || cx.memory() == nullptr || !cx.toolkit_response()) return close;
    const gui::Id popup = popup_of(cx.id());
    // A popup at rest costs nothing: its texts are resolved only while it shows.
    bool showing = false;
    for (const auto& [id, is_open] : o.open) {
      if (id == popup) showing = is_open || overlay::popups::popup_layer_open(*o.ctx, popup).has_value();
    }
    if (!showing) return close;
    overlay::ui::OverlayUi oui{.context = *o.ctx};
    oui.owner = cx.id();
    if (o.env != nullptr) oui.env = *o.env;
    for (const auto& [id, is_open] : o.open) oui.popups[id] = is_open;

    const auto& words = cx.env().words();
    const std::shared_ptr<const EntryTexts> resolved = kept_texts(cx, cx.id(), cx.env(), words);
    const std::vector<std::string>& texts = resolved->texts;
    const std::optional<std::size_t> current = index_of(cx.value());
    overlay::ui::PopupBody body;
    body.props = list::popup::body_props(list::popup::anchored_overlay(usable_width(popup_width))
                                         .opened_by(*o.ctx, overlay::opener::ResponseFacts::of(*cx.toolkit_response()),
                                                    overlay::opener::Trigger::Handle));
    search::BodyArgs<T> args{.entries = entries_,
                             .texts = texts,
                             .popup = popup,
                             .list = list_of(cx.id()),
                             .label = std::string(cx.label()),
                             .current = current,
                             .words = words::of(words),
                             .folder = folder_of(cx.env()),
                             .search_label = search_label,
                             .no_match_hint = no_match_hint,
                             .always_listed = always_listed ? &always_listed : nullptr,
                             .dress_row = dress_row ? &dress_row : nullptr,
                             .item_painter = item_painter,
                             .header_menu = header_menu ? &header_menu : nullptr,
                             .searchable = searchable,
                             .fills = usable_width(popup_width).has_value(),
                             .opening = overlay_opening(*o.ctx, popup) ||
                                        first_shown(cx, cx.id()),
                             .lead = lead_request(cx, cx.id())};
    auto shown = oui.show_container_with(*o.ui, popup, std::move(body), [&](gui::Ui& b, contract::BodyCx& bcx) {
      return search::popup_body<T>(b, bcx, args);
    });

    std::optional<std::size_t> picked;
    if (shown && shown->inner) {
      for (const auto& e : shown->inner->events()) {
        using Event = contract::collection::events::CollectionEvent<std::size_t, list::row::RowEvent>;
        if (const auto* lead = e.template as<typename Event::LeadMoved>()) {
          if (lead->by_pointer && !propose_on_hover) continue;
          // The list taking its first lead as it opens, or the lead the box's keys asked for,
          // is no choice of the user's.
          if (args.opening || args.lead) continue;
          if (lead->key < entries_.size() && rows::is_item(entries_[lead->key]) &&
              index_of(cx.value()) != lead->key) {
            cx.propose(entries_[lead->key].item->value);
          }
        } else if (const auto* act = e.template as<typename Event::Activated>()) {
          picked = act->key;
        }
      }
    }
    if (picked && *picked < entries_.size() && rows::is_item(entries_[*picked])) {
      cx.propose(entries_[*picked].item->value);
      cx.commit();
      overlay::popups::PopupHandle{popup}.close_in(*o.ctx, cx.id());
    }
    for (const auto& [id, reason] : oui.closed) {
      close.push_back(id);
      if (id != popup || !(cx.gesture() == Phase::Began || cx.gesture() == Phase::Changing)) continue;
      switch (static_cast<std::uint8_t>(reason)) {
        case 0:
        case 5: cx.commit(); break;
        case 1: cx.cancel(CancelReason::Lost); break;
        case 3: cx.cancel(CancelReason::Escaped); break;
        default: break;  // the next update takes the proposal back
      }
    }
    return close;
  }

  void paint(PaintUi& p, Cx<Select>& cx) const {
    const auto& words = p.env().words();
    const auto pw = words::of(words);
    auto [caption, no_entry] = shown(cx.value(), cx.mixed(), pw->select_mixed);
    const auto i = index_of(cx.value());
    const Item<T>* item = i ? entries_[*i].item.get() : nullptr;
    select_box::SelectBox f = make_box(std::move(caption), item, no_entry, compact || select_box::borderless_pickers(p.env()), false);
    stamp(p, tovrin_behavior::part::PartRef{tovrin_behavior::part::PartKey("box"), std::nullopt}, std::move(f));
  }

  void access(Access& a, const Cx<Select>& cx) const {
    if (cx.mixed()) return;
    const std::vector<std::size_t> stops = values::step_stops(entries_);
    const auto& words = cx.env().words();
    const auto i = index_of(cx.value());
    ValueFacts facts;
    facts.min = 0.0;
    facts.max = stops.empty() ? 0.0 : static_cast<double>(stops.size() - 1);
    facts.step = 1.0;
    if (!i) {
      if (placeholder) a.value_text = placeholder->text(words);
      return;
    }
    const auto at = std::find(stops.begin(), stops.end(), *i);
    if (at == stops.end()) return;
    facts.value = static_cast<double>(at - stops.begin());
    facts.text = entries_[*i].item->label.text(words);
    a.value = std::move(facts);
  }


 private:
  // Whether this is the first pass the popup shows in since the select asked it open.
  static bool first_shown(const RunCx& cx, gui::Id id) {
    return std::exchange(cx.memory()->template slot<tovrin_ui_contract::runtime::memory::TRANSIENT, WheelMark>(
                             id.with(std::string_view("select.wheel")))
                             .opened,
                         false);
  }
  // The row the box's keys led to this pass, for the list to show.
  // It waits for the first pass the popup's list shows in.
  static std::optional<std::size_t> lead_request(const RunCx& cx, gui::Id id) {
    WheelMark& mark = cx.memory()->template slot<tovrin_ui_contract::runtime::memory::TRANSIENT, WheelMark>(
        id.with(std::string_view("select.wheel")));
    if (!mark.lead_moved) return std::nullopt;
    mark.lead_moved = false;
    return mark.lead;
  }
  // The next enabled item a move in the open popup leads to; never wraps.
  std::optional<std::size_t> row_step(std::optional<std::size_t> from, NavMove move) const {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (rows::is_item(entries_[i]) && entries_[i].item->enabled) rows.push_back(i);
    }
    return step(rows, from, move);
  }
  std::vector<std::string> entry_texts(const tovrin_i18n::words::Words& words) const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const EntryT& e : entries_) {
      if (rows::is_item(e)) {
        out.push_back(e.item->label.text(words));
      } else if (rows::is_heading(e) && e.text) {
        out.push_back(*e.text);
      } else {
        out.emplace_back();
      }
    }
    return out;
  }
  // Whether texts resolved earlier are still the entries' texts in `words`.
  bool texts_serve(const EntryTexts& kept, const tovrin_i18n::words::Words& words) const {
    if (kept.words != &words || kept.texts.size() != entries_.size() || kept.made_from.size() != entries_.size()) return false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const EntryT& e = entries_[i];
      if (rows::is_item(e)) {
        if (!(kept.made_from[i] == e.item->label)) return false;
      } else if (!kept.made_from[i].empty() || kept.texts[i] != (rows::is_heading(e) && e.text ? std::string_view(*e.text) : std::string_view())) {
        return false;
      }
    }
    return true;
  }
  // The entries' texts, resolved again only when the entries or the words changed.
  std::shared_ptr<const EntryTexts> kept_texts(const RunCx& cx, gui::Id id, const Env& env,
                                               const tovrin_i18n::words::Words& words) const {
    auto& kept = cx.memory()->template slot<tovrin_ui_contract::runtime::memory::TRANSIENT, std::shared_ptr<const EntryTexts>>(
        id.with(std::string_view("select.texts")));
    if (kept && texts_serve(*kept, words)) return kept;
    auto made = std::make_shared<EntryTexts>();
    made->words = &words;
    if (env) made->words_held = env.inherited().words;
    made->texts = entry_texts(words);
    made->made_from.reserve(entries_.size());
    for (const EntryT& e : entries_) made->made_from.push_back(rows::is_item(e) ? e.item->label : Label{});
    kept = made;
    return made;
  }

  // The box for a caption; `sized` gives an item's painter an empty stand-in for measuring.
  select_box::SelectBox make_box(std::optional<Label> caption, const Item<T>* item, bool no_entry, bool borderless,
                             bool sized) const {
    select_box::SelectBox f(caption ? std::optional(*caption) : std::nullopt);
    f.no_entry = no_entry;
    f.borderless = borderless;
    if (item != nullptr) {
      f.lead = item->lead;
      if (item_painter && *item_painter) {
        f.shows_caption = !painter_hides_caption;
        if (sized) {
          f.content = select_box::ContentFn([](const select_box::draw::Draw&, gui::Rect, select_box::ContentState) {});
        } else {
          f.content = select_box::ContentFn([painter = item_painter, value = &item->value](
                                          const select_box::draw::Draw& d, gui::Rect r, select_box::ContentState) {
            (*painter)(*value, d, r);
          });
        }
      }
    }
    return f;
  }

  Bind<T> bind_;
  std::span<const EntryT> entries_;
};

extern template class Select<std::optional<std::string>>;
extern template class Select<std::optional<std::size_t>>;

}  // namespace tovrin_ui_widgets::pickers::select

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::pickers::select::Select<std::optional<std::string>>);
TOVRIN_UI_COMPONENT(tovrin_ui_widgets::pickers::select::Select<std::optional<std::size_t>>);
