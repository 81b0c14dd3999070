#pragma once
// The environment every component runs in: theme tokens, words and formats of the language, key
// layout, window shell, host, application values, and the facts containers hand their children.
// `Env` is a cheap shared handle to a scope record; the scope shares one record of everything whole
// subtrees inherit unchanged. Deriving copies the scope record; nothing handed out changes in place.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <gui/context.hpp>
#include <gui/id.hpp>
#include <tovrin_host/host.hpp>
#include <tovrin_i18n/date.hpp>
#include <tovrin_i18n/fold.hpp>
#include <tovrin_i18n/format.hpp>
#include <tovrin_i18n/words.hpp>
#include <tovrin_keymap/layout.hpp>
#include <tovrin_theme/stateful.hpp>
#include <tovrin_theme/tokens/type_motion.hpp>

#include "tovrin_ui_contract/runtime/env/app_values.hpp"
#include "tovrin_ui_contract/runtime/env/label.hpp"
#include "tovrin_ui_contract/runtime/env/root.hpp"
#include "tovrin_ui_contract/runtime/theme/token_cache.hpp"
#include "tovrin_ui_contract/runtime/env/units.hpp"
#include "tovrin_ui_contract/runtime/env/values.hpp"
#include "tovrin_ui_contract/runtime/motion_level.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/theme/control_size.hpp"
#include "tovrin_ui_contract/runtime/theme/style_key.hpp"
#include "tovrin_ui_contract/runtime/theme/surface_kind.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace gui {
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::contract::label::props {
struct InsideLabel;
}  // namespace tovrin_ui_contract::contract::label::props

namespace tovrin_ui_contract::runtime::env {

using StateFlags = std::vector<std::pair<std::uint64_t, tovrin_theme::stateful::Flags>>;

// Inherited unchanged by whole subtrees until a scope changes one of these.
struct Inherited {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> root_pair{};
  std::shared_ptr<const tovrin_ui_contract::runtime::theme::tokens::UiTokens> tokens{};
  std::shared_ptr<const tovrin_ui_contract::runtime::theme::tokens::TokenInputs> token_inputs{};
  std::shared_ptr<const tovrin_host::target::ShellInfo> shell{};
  std::shared_ptr<const tovrin_keymap::layout::Layout> key_layout{};
  std::shared_ptr<const tovrin_i18n::words::Words> words{};
  std::shared_ptr<const tovrin_i18n::format::Format> format{};
  std::shared_ptr<const tovrin_i18n::date::DateFormat> dates{};
  std::shared_ptr<const StateFlags> state_flags{};
  app_values::AppValues values{};
  // Weak: the context's own pass state holds environments.
  gui::WeakContext context{};
  std::shared_ptr<const tovrin_host::Host> host{};
  tovrin_theme::tokens::type_motion::MotionTokens motion{};
  motion::MotionLevel motion_mode = motion::MotionLevel::Full;
  std::uint32_t font_facts = 0;
  float pixels_per_point = 1.0F;
  bool window_focused = false;  // the shell window information's
  std::array<std::uint8_t, 5> carried{};
  tovrin_host::target::Os os = tovrin_host::target::Os::MacOs;
};

struct Scoped;
using ChildHook = std::function<void(Scoped&)>;

// Cleared whenever a descendant region inherits the scope, and by new rooms and layers.
struct ItemTier {
  std::optional<std::array<std::uint64_t, 2>> lead{};
  std::optional<values::RowLine> row_line{};
  std::optional<std::pair<std::uint32_t, std::array<std::byte, 12>>> column_line{};
  std::optional<std::pair<std::uint64_t, std::uint8_t>> share{};
  std::optional<std::pair<std::uint64_t, std::uint8_t>> slot_a{};
  std::optional<float> row_height{};
  std::optional<float> share_extent{};
  std::optional<std::uint32_t> slot_b{};
  std::uint64_t grid_mark = 0;
  std::uint64_t content_mark = 0;
  std::uint64_t layout_mark = 0;
  bool cell_top = false;    // a grid cell's content sits at its top, else in its middle
  bool flow_start = false;  // a parent's flow starts at this body
  std::array<std::uint8_t, 2> item_bytes{};
  // Inside labels: the label a container hands its direct children to draw inside themselves,
  // and the companion flag that marks it as the label of a label column.
  std::shared_ptr<const contract::label::props::InsideLabel> inside_label{};
  bool inside_label_column = false;

  bool any() const;
};

struct ScrollFacts {
  std::array<float, 8> floats{};
  std::uint64_t value = 0;
  std::array<std::uint8_t, 3> bytes{};
};

// Also cleared by new rooms and layers.
struct RoomTier {
  std::optional<ScrollFacts> scroll{};
  // The nearest enclosing container that scrolls, and an enclosing component that takes the
  // navigation moves its descendants leave (a collection's rows).
  std::optional<gui::Id> scroll_owner{};
  std::optional<gui::Id> fallback_owner{};
  std::optional<std::uint32_t> slot_c{};
  std::uint64_t room_mark = 0;
};

// Cleared only by new layers.
struct LayerTier {
  // `slot_d` and `slot_e`: settings a collection's rows never inherit.
  std::optional<std::pair<std::uintptr_t, std::uint32_t>> slot_d{};
  std::optional<std::pair<std::uint64_t, std::uint8_t>> row_key{};
  std::optional<std::array<std::uintptr_t, 2>> slot_e{};
  std::shared_ptr<const ChildHook> child_hook{};
  std::uint64_t label_mark = 0;
  std::uint64_t line_mark = 0;
  std::array<std::uint64_t, 3> layer_marks{};
  std::array<std::uint8_t, 2> spread_bytes{};
  std::array<std::uint8_t, 4> layer_bytes{};
};

// A value computed once per scope by whichever module needs it; reset by every derivation.
struct Derived {
  std::array<std::byte, 16> value{};
  bool computed = false;
};

// What a scope gives the components in it that set none of their own: the control size, which
// also enters the scope's key, and the style salt.
struct Presentation {
  theme::ControlSize control_size = theme::ControlSize::Small;
  std::uint8_t style_salt = 0;
  friend bool operator==(const Presentation&, const Presentation&) = default;
};

struct Scoped {
  std::shared_ptr<const Inherited> inherited;
  runtime::theme::style_key::EnvKey key{};
  Derived derived{};

  // Cascading: copied to every derived scope.
  bool enabled = true;
  Presentation presentation{};
  bool first_on = true;
  std::array<std::uint8_t, 3> cascade_bytes{};
  // The surface content stands on, if any.
  std::optional<theme::SurfaceKind> surface_kind{};
  std::optional<std::pair<std::uint64_t, float>> measured{};
  std::optional<float> end_extent{};
  // Set once a walk up to this scope passed a region no toolkit container made.
  bool passed_plain = false;
  // The room a container offers its children: the bounds, which axes are unbounded (nothing
  // offered is unbounded), whether the width is open and whether the height is given.
  gui::Vec2 offered_room{INFINITY, INFINITY};
  std::array<bool, 2> offered_unbounded{true, true};
  bool offered_width_open = false;
  bool offered_height_given = false;

  ItemTier item{};
  RoomTier room{};
  LayerTier layer{};

  // Copy on write of the inherited record.
  Inherited& inherited_mut();
  // Clears the item, room and layer tiers and `passed_plain`, and leaves the bar.
  void start_layer();
  // Merges application values in; the caller recomputes the key.
  void extend_values(const app_values::AppValues& other);
  // The search folder of the host's current language ("en" without one).
  tovrin_i18n::fold::Folder language_folder() const;
  // The key of the scope's current tokens, flags, shell, values, scale, fonts and words.
  void recompute_key();
};

// Where `install_for` put an environment, and what it replaced.
class Env;
struct Installed {
  gui::ViewportId viewport{};
  std::uint64_t region = 0;
  std::shared_ptr<const Scoped> previous{};
};

class Env {
 public:
  Env() = default;
  explicit Env(std::shared_ptr<const Scoped> scoped) : scoped_(std::move(scoped)) {}

  const Scoped& operator*() const { return *scoped_; }
  const Scoped* operator->() const { return scoped_.get(); }
  const Inherited& inherited() const { return *scoped_->inherited; }
  explicit operator bool() const { return scoped_ != nullptr; }
  const std::shared_ptr<const Scoped>& ptr() const { return scoped_; }
  // One record, not merely equal ones.
  bool same(const Env& other) const { return scoped_ == other.scoped_; }

  // A complete environment from a root environment; begin pass makes one per viewport and pass.
  static Env from_root(const gui::Context& ctx, const root::RootEnv& root, std::shared_ptr<const tovrin_host::Host> host,
                       float pixels_per_point);
  // The environment in force for a region: its own or its nearest ancestor's installation, else
  // the viewport's root, else a fallback that is not stored.
  static Env of(const gui::Ui& ui);
  static Env of_root(const gui::Context& ctx);
  static Installed install_for(const gui::Ui& ui, Env env);
  static void restore(const gui::Context& ctx, Installed installed);
  // Replaces the viewport's root environment.
  static void set_root(const gui::Context& ctx, gui::ViewportId viewport, Env env);

  // Installs for the region for the length of `f`, also when `f` throws.
  template <class F>
  static decltype(auto) run_in(gui::Ui& ui, Env env, F&& f);

  units::Units units() const;
  // The words labels are shown in: the environment's, English where there are none.
  const tovrin_i18n::words::Words& words() const;
  // A label's text in those words; the view form copies nothing but a translation, kept in `keep`.
  std::string text_of(const label::Label& label) const { return label.text(words()); }
  std::string_view view_of(const label::Label& label, std::shared_ptr<const std::string>& keep) const {
    return label.view(&words(), keep);
  }
  template <class T>
  T get() const {
    return scoped_->inherited->values.get<T>();
  }

  // This environment with the window facts of another.
  Env rebase(const Env& other) const;
  // Starts a new layer (overlay hosts, immediate viewports).
  Env capture() const;
  // Starts a new room (pane hosts).
  Env new_room() const;
  // Write access to this handle's own record, copied first when shared; the key stays.
  Scoped& local_mut();

 private:
  std::shared_ptr<const Scoped> scoped_{};
};

// Undoes an installation when dropped while it still holds one.
class Restore {
 public:
  Restore(gui::Context ctx, Installed installed) : ctx_(std::move(ctx)), installed_(std::move(installed)) {}
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;
  ~Restore() {
    if (installed_) Env::restore(ctx_, std::move(*installed_));
  }
  std::optional<Installed> take() { return std::exchange(installed_, std::nullopt); }

 private:
  gui::Context ctx_;
  std::optional<Installed> installed_;
};

// Per viewport: the environments installed for region ids, and the root of the current pass.
struct ViewportEnvs {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::ViewportEnvs;
  absl::flat_hash_map<std::uint64_t, Env, toolkit::memory::IdHash> installed;
  std::optional<Env> root;
};

// The host-made services of a context.
namespace host_words {
struct HostWords {
  enum class Made : std::uint8_t { NotYet, WithoutHost, WithHost };
  Made made = Made::NotYet;
  std::uint64_t generation = 0;
  std::shared_ptr<const tovrin_i18n::words::Words> words;
};
namespace host_format {
struct System {
  std::shared_ptr<const tovrin_i18n::format::Format> format;
};
}  // namespace host_format
namespace host_dates {
struct System {
  std::shared_ptr<const tovrin_i18n::date::DateFormat> dates;
};
}  // namespace host_dates
}  // namespace host_words

// The region's context (the toolkit's ui header stays out of this one).
gui::Context ui_context(const gui::Ui& ui);

template <class F>
decltype(auto) Env::run_in(gui::Ui& ui, Env env, F&& f) {
  Restore guard(ui_context(ui), install_for(ui, std::move(env)));
  return std::forward<F>(f)(ui);
}

}  // namespace tovrin_ui_contract::runtime::env
