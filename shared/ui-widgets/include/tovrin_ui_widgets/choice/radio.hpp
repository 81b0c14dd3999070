#pragma once
// Radio groups: a container bound to one value of T, and radios inside it, each standing for one
// value. They never hold each other: the group publishes a handle to a small shared state in its
// content's application values; each radio registers there and reads the value the group showed.
// The group turns the activation of a registered, enabled radio into one edit of its value.
//
// A library that shows radios over its own T specialises `ValueName<T>` and instantiates
// `Typed`/`TypedPass` of `Radio<T>` and `RadioGroup<T>` once in its own source.

#include <gui/id.hpp>
#include <gui/ui.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_contract/contract/container.hpp"
#include "tovrin_ui_contract/contract/group.hpp"
#include "tovrin_ui_widgets/choice/row.hpp"

namespace tovrin_ui_widgets::choice::radio {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
namespace look = tovrin_ui_contract::style::look;

// ---- Type names ----

// The name of a value type in the radio's type names; the instantiating library specialises it
// with `static constexpr std::string_view NAME`.
template <class T>
struct ValueName;

namespace names {
template <const std::string_view&... Parts>
struct Join {
  static constexpr auto CHARS = [] {
    std::array<char, (Parts.size() + ... + 0) + 1> out{};
    std::size_t at = 0;
    for (const std::string_view p : {Parts...}) {
      for (const char c : p) out[at++] = c;
    }
    return out;
  }();
  static constexpr std::string_view VALUE{CHARS.data(), CHARS.size() - 1};
};
inline constexpr std::string_view OPTIONAL = "std::optional<";
inline constexpr std::string_view CLOSE = ">";
inline constexpr std::string_view RADIO = "tovrin_ui_widgets::choice::radio::Radio<";
inline constexpr std::string_view GROUP = "tovrin_ui_widgets::choice::radio::RadioGroup<";
inline constexpr std::string_view KIND = "tovrin_ui_widgets::choice::radio::RadioKind<";
}  // namespace names

template <class T>
struct ValueName<std::optional<T>> {
  static constexpr std::string_view NAME = names::Join<names::OPTIONAL, ValueName<T>::NAME, names::CLOSE>::VALUE;
};

// ---- The shared state ----

template <class T>
struct Member {
  T value;
  gui::Id id{};
  bool enabled = true;
};

// What a group and its radios share. Locked for one scan or write at a time, never across steps.
template <class T>
struct GroupState {
  std::mutex lock;
  std::vector<Member<T>> members;  // this pass's radios, in registration order
  std::optional<T> shown;          // the value the group showed this pass
  bool invalid = false;            // the group's value is in error
  // A radio activated this pass, for the group to commit in the pass that reruns for it; and the
  // one it committed, so that rerun's repeated activation is not taken twice.
  std::optional<gui::Id> activated;
  std::optional<gui::Id> consumed;
};

// The kind of a group over T: its handle is a type of its own.
template <class T>
struct RadioKind {
  using State = GroupState<T>;
  static constexpr std::string_view NAME = names::Join<names::KIND, ValueName<T>::NAME, names::CLOSE>::VALUE;
};

template <class T>
using Handle = contract::group::GroupHandle<RadioKind<T>>;

// The group's kind-0 slot: a handle to its state, shared, not copied.
template <class T>
struct GroupMemory {
  std::shared_ptr<GroupState<T>> state{};
};

// The group's value is in error: every radio in it draws the invalid look.
struct GroupInvalid {
  bool value = false;
  static void write_key(const GroupInvalid& v, KeySink sink);
  friend bool operator==(GroupInvalid, GroupInvalid) = default;
};

// ---- Looks ----

struct RadioStyle final : StyleOf<RadioStyle> {
  StateColors mark{};       // the dot
  SurfaceLook indicator{};  // the ring
  StyleMetrics sizes{};     // no padding; the least height
  FocusRing ring{};
  float size = 0.0F;  // the ring's side

  const FocusRing* focus() const override { return &ring; }
  StyleMetrics metrics() const override { return sizes; }
};

// The group draws nothing and adds no room of its own, under every theme.
struct GroupStyle final : StyleOf<GroupStyle> {
  StyleMetrics sizes{};
  StyleMetrics metrics() const override { return sizes; }
};

template <class T>
struct RadioGroupStyleKey {
  friend bool operator==(RadioGroupStyleKey, RadioGroupStyleKey) = default;
};

Styled<RadioStyle> radio_style(const StyleCx& cx);
Styled<GroupStyle> group_style();
// The ring and, when checked, its dot at the rectangle's centre.
void paint_radio(PaintUi& p, const RadioStyle& s, gui::Rect rect, bool checked, bool invalid, Motion m);

// The container settings a new group starts with: a plain column that never scrolls, roving
// focus over its radios (both axes, no wrap, Home and End), and the arena of its own members.
contract::container::ContainerProps group_props();

namespace detail {
// The context a container's region runs in, through its environment.
std::optional<gui::Context> context_of(const contract::BodyCx& b);
void rerun_for_choice(const gui::Context& ctx);
// The member of the group's roving focus group that keys activated this pass.
std::optional<gui::Id> keyed_member(const gui::Context& ctx, gui::Id group);
}  // namespace detail

// ---- The radio ----

template <class T>
struct Radio : Component<Radio<T>> {
  static constexpr TypeFacts FACTS{.type_name = names::Join<names::RADIO, ValueName<T>::NAME, names::CLOSE>::VALUE,
                                   .role = gui::access::Role::RadioButton,
                                   .flags = Flags{}.with(Flag::ClaimsLabel)};
  using Style = RadioStyle;
  static Styled<RadioStyle> style(const StyleCx& cx) { return radio_style(cx); }

  Radio(T v, Label text) : value(std::move(v)) { this->common_mut().label = std::move(text); }

  std::optional<Label> second_label{};  // carried, shown nowhere
  T value;
  bool checked = false;
  bool invalid = false;

  tovrin_behavior::sense::Sense sense() const {
    return tovrin_behavior::sense::Sense::CLICK | tovrin_behavior::sense::Sense::FOCUS;
  }
  // Space and Enter choose the focused radio.
  KeyFacts keys() const {
    KeyFacts k;
    k.enter_activates = true;
    k.space_activates = true;
    return k;
  }
  gui::Vec2 measure(MeasureCx<Radio>& m) const { return {m.style().size, m.style().size}; }

  // Joins the enclosing group of its kind and reads whether it is the group's value.
  void update(gui::Ui& ui, Cx<Radio>& cx) {
    const auto& values = cx.env().inherited().values;
    const Handle<T>* handle = values.template find<Handle<T>>();
    if (handle != nullptr && handle->state) {
      GroupState<T>& s = *handle->state;
      {
        const std::lock_guard held(s.lock);
        s.members.push_back(Member<T>{value, cx.id(), ui.is_enabled()});
      }
      bool rerun = false;

      {
        const std::lock_guard held(s.lock);
        checked = s.shown.has_value() && *s.shown == value;
        if (cx.activation().kind != Activation::Kind::None && s.consumed != cx.id()) {
          s.activated = cx.id();
          rerun = true;
        }
      }
      // The group commits before its radios run: a pass more shows the choice in this frame.
      if (rerun) detail::rerun_for_choice(ui.ctx());
    } else {
      checked = false;
      contract::group::member_outside(RadioKind<T>::NAME);
    }
    const GroupInvalid* bad = values.template find<GroupInvalid>();
    invalid = bad != nullptr && bad->value;
  }
  // The on and invalid bits, for the state layers and assistive technology.
  std::uint32_t state_bits() const { return (checked ? 1U << 1U : 0U) | (invalid ? 1U << 5U : 0U); }
  void paint(PaintUi& p, Cx<Radio>& cx) const {
    // The placed ring: the response also covers the label it claims.
    paint_radio(p, cx.style(), cx.content_rect(), checked, invalid, cx.motion());
  }
  bool shows_label() const { return true; }

  // The radio with its label in one row; without a label, or inside another label, bare.
  Response show(gui::Ui& ui) && {
    std::optional<Radio> slot(std::move(*this));
    return choice::show_leaf_in_flow(slot, ui);
  }
};

// ---- The group ----

// The group's edit outcome, with the toolkit response the container engine answers by.
template <class T>
struct GroupResponse : EditResponse<T> {
  explicit GroupResponse(EditResponse<T> r) : EditResponse<T>(std::move(r)), toolkit(this->response.toolkit) {}
  gui::Response toolkit;
};

template <class T>
struct RadioGroup : Component<RadioGroup<T>> {
  static constexpr TypeFacts FACTS{.type_name = names::Join<names::GROUP, ValueName<T>::NAME, names::CLOSE>::VALUE,
                                   .role = gui::access::Role::RadioGroup};
  using Style = GroupStyle;
  using StyleKey = RadioGroupStyleKey<T>;
  using Value = T;
  static Styled<GroupStyle> style(const StyleKey&, const StyleCx&) { return group_style(); }

  explicit RadioGroup(Bind<T> bind) : value(std::move(bind)) {}

  contract::container::ContainerProps props = group_props();
  Bind<T> value;

  BindMut<T> binding() const { return value.binding(); }
  void header(gui::Ui&, contract::BodyCx&) {}
  std::optional<T> reset_value() const {
    if (value.default_value) return *value.default_value;
    return std::nullopt;
  }

  // Before the content runs, measuring runs included: the state this run's radios register in.
  void content_env(contract::BodyCx& b, AppValues& out) const {
    std::shared_ptr<GroupState<T>> state = find_state(b);
    if (!state) state = std::make_shared<GroupState<T>>();  // a first measuring run's, not kept
    bool invalid = false;
    {
      const std::lock_guard held(state->lock);
      if (!b.measuring) state->members.clear();
      invalid = state->invalid;
    }
    const std::optional<gui::Context> ctx = detail::context_of(b);
    out.set(Handle<T>{state, ctx ? pass_number(*ctx) : 0});
    out.set(GroupInvalid{invalid});
  }

  // After sensing, before the content: last pass's radios are this pass's members.
  void update(gui::Ui& ui, Cx<RadioGroup>& cx) const {
    if (cx.memory() == nullptr) return;
    GroupMemory<T>& slot = cx.memory()->template shown<GroupMemory<T>>(cx.id());
    if (!slot.state) slot.state = std::make_shared<GroupState<T>>();
    GroupState<T>& s = *slot.state;
    std::optional<gui::Id> member = cx.activated_member();
    if (!member) member = detail::keyed_member(ui.ctx(), cx.id());
    {
      const std::lock_guard held(s.lock);
      if (!member) member = std::exchange(s.activated, std::nullopt);
      s.activated.reset();
      s.consumed = member;
    }
    if (member) {
      std::optional<T> picked;
      {
        const std::lock_guard held(s.lock);
        for (const Member<T>& m : s.members) {
          if (m.id == *member && m.enabled) {
            picked = m.value;
            break;
          }
        }
      }
      if (picked) {
        cx.propose(*picked);
        cx.commit();
      }
    }
    const T* now = cx.value();
    std::optional<gui::Id> entry;
    const std::lock_guard held(s.lock);
    if (now != nullptr) {
      for (const Member<T>& m : s.members) {
        if (m.enabled && m.value == *now) {
          entry = m.id;
          break;
        }
      }
    }
    cx.roving_anchors(entry);
    if (now != nullptr) {
      s.shown = *now;
    } else {
      s.shown.reset();
    }
    // Errors mark the radios; a warning does not.
    if (now != nullptr) {
      const auto validity = value.check.validity(*now);
      using V = std::decay_t<decltype(validity)>;
      const auto& kind = validity.kind;
      s.invalid = std::holds_alternative<typename V::Rejected>(kind) || std::holds_alternative<typename V::Noted>(kind);
    } else {
      s.invalid = false;
    }
  }

  GroupResponse<T> finish(Cx<RadioGroup>&& cx) && { return GroupResponse<T>(std::move(cx).edit_response(*this)); }

 private:
  // Staged in this run, else kept from the last pass; none for a group never updated.
  std::shared_ptr<GroupState<T>> find_state(const contract::BodyCx& b) const {
    if (b.stage != nullptr) return b.stage->template recall<GroupMemory<T>>(b.id).state;
    const std::optional<gui::Context> ctx = detail::context_of(b);
    if (!ctx) return nullptr;
    using Kept = tovrin_ui_contract::runtime::memory::Wrapped<tovrin_ui_contract::runtime::memory::TRANSIENT, GroupMemory<T>>;
    auto kept = tovrin_ui_contract::runtime::toolkit::memory::peek_clone<Kept>(*ctx, b.id);
    return kept ? kept->value.state : nullptr;
  }
};

}  // namespace tovrin_ui_widgets::choice::radio
