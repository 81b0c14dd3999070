/*
 * Builds the environment widgets read and finds the one in force for a region. from_root makes a
 * viewport's root record from the root settings, system appearance, shell, host and fonts, and
 * returns the last record while those stay equal. install_for and restore put an environment on a
 * region and take it off again, and of searches from a region through its parents before turning
 * to the root. Records are shared between environments and copied before a write, so a change
 * reaches only the environment it was made on.
 */
#include "tovrin_ui_contract/runtime/env/env.hpp"

#include <array>
#include <bit>
#include <optional>
#include <utility>

#include <gui/style.hpp>
#include <gui/ui.hpp>
#include <tovrin_hash/siphash13.hpp>
#include <tovrin_i18n/region.hpp>
#include <tovrin_theme/id.hpp>

#include "runtime/env/kept.hpp"
#include "runtime/env/system.hpp"
#include "tovrin_ui_contract/runtime/font_facts.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/inputs.hpp"
#include "runtime/keys/route.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "runtime/toolkit/regions.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"

namespace tovrin_ui_contract::runtime::env {

namespace {

using Store = frame::PerViewport<ViewportEnvs>;

// The sites of the copies a lookup makes of a record it found above its own region: named by the
// record's address, which stays its own while a kept copy holds the record.
constexpr std::uint64_t ENV_PASSED_SITE = 0x5a17'c0d3'9e37'79b9ULL;
constexpr std::uint64_t ENV_DISABLED_SITE = 0x3c6e'f372'fe94'f82bULL;
// The salt keeps the passed-on copy and the disabled copy of one record at separate sites.
std::uint64_t env_copy_site(const Env& from, std::uint64_t salt) {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(from.ptr().get())) ^ salt;
}

// The row height is hashed by its bits. The two flags share one word: both present give 3,
// semibold alone gives 2.
std::uint32_t font_facts_word(const runtime::font_facts::StackFacts& f) {
  tovrin_hash::siphash13::Hasher h;
  h.write_u32(std::bit_cast<std::uint32_t>(f.row_height));
  h.write_u32((f.has_system_ui ? 1U : 0U) | (f.has_semibold ? 2U : 0U));
  return static_cast<std::uint32_t>(h.finish());
}

// One object serves all roots because same_root_record compares this pointer; a new empty object
// per pass would make each root look changed.
std::shared_ptr<const StateFlags> empty_state_flags() {
  static const auto EMPTY = std::make_shared<const StateFlags>();
  return EMPTY;
}

// The words of the host's language, made once per host generation per context.
std::shared_ptr<const tovrin_i18n::words::Words> host_words_of(const gui::Context& ctx, const tovrin_host::Host* host) {
  using host_words::HostWords;
  auto held = toolkit::memory::Service<HostWords>::run(ctx, [&](HostWords& w) noexcept {
    // The generation is compared only for words made with a host. Words made without one also
    // store 0, and must not be taken for those of a host at generation 0.
    const bool match = host == nullptr ? w.made == HostWords::Made::WithoutHost
                                       : (w.made == HostWords::Made::WithHost && w.generation == host->generation);
    return match ? w.words : nullptr;
  });
  if (held) return held;
  std::shared_ptr<const tovrin_i18n::words::Words> made;
  if (host != nullptr && host->i18n) {
    made = std::make_shared<const tovrin_i18n::words::Words>(tovrin_i18n::words::Words::from_i18n(host->i18n, host->lang));
  } else {
    made = std::make_shared<const tovrin_i18n::words::Words>();
  }
  // The replaced words leave through old, so they are released after the service call has returned
  // rather than inside it.
  auto old = toolkit::memory::Service<HostWords>::run(ctx, [&](HostWords& w) noexcept {
    w.made = host == nullptr ? HostWords::Made::WithoutHost : HostWords::Made::WithHost;
    w.generation = host == nullptr ? 0 : host->generation;
    return std::exchange(w.words, made);
  });
  return made;
}

std::shared_ptr<const tovrin_i18n::format::Format> system_format(const gui::Context& ctx) {
  auto held = toolkit::memory::Service<host_words::host_format::System>::run(
      ctx, [](host_words::host_format::System& s) noexcept { return s.format; });
  if (held) return held;
  auto made = std::make_shared<const tovrin_i18n::format::Format>(tovrin_i18n::region::Region::system(), false);
  return toolkit::memory::Service<host_words::host_format::System>::run(ctx, [&](host_words::host_format::System& s) noexcept {
    // Another caller may have stored a format since the first look. The stored one wins, so later
    // roots keep comparing equal by pointer.
    if (!s.format) s.format = made;
    return s.format;
  });
}

std::shared_ptr<const tovrin_i18n::date::DateFormat> system_dates(const gui::Context& ctx) {
  auto held = toolkit::memory::Service<host_words::host_dates::System>::run(
      ctx, [](host_words::host_dates::System& s) noexcept { return s.dates; });
  if (held) return held;
  auto made = std::make_shared<const tovrin_i18n::date::DateFormat>(tovrin_i18n::region::Region::system());
  return toolkit::memory::Service<host_words::host_dates::System>::run(ctx, [&](host_words::host_dates::System& s) noexcept {
    if (!s.dates) s.dates = made;
    return s.dates;
  });
}

// The viewport's last root environment's shared copy while the value is the same, so that a pass
// in which the shell and layout stay put allocates neither; else a new shared copy.
template <class T, class Part>
std::shared_ptr<const T> shared_like(T value, Part part, const gui::Context& ctx, gui::ViewportId viewport) {
  auto last = Store::with(ctx, viewport, [&](ViewportEnvs& v) noexcept -> std::shared_ptr<const T> {
    if (!v.root) return nullptr;
    return part(v.root->inherited());
  });
  // Compared by value but returned as the earlier pointer, which is what same_root_record looks at
  // for the shell and key layout.
  if (last && *last == value) return last;
  return std::make_shared<const T>(std::move(value));
}

bool same_root_inputs(const tovrin_ui_contract::runtime::theme::tokens::TokenInputs& a, const tovrin_ui_contract::runtime::theme::tokens::TokenInputs& b) {
  // App ids match when both are null, when they are one object, or when their text is equal; one
  // null and one set differ.
  const bool same_app = a.app_id == b.app_id || (a.app_id && b.app_id && *a.app_id == *b.app_id);
  return same_app && a.theme_id == b.theme_id && a.library_theme == b.library_theme && a.app_sizes == b.app_sizes &&
         a.token_option == b.token_option && a.accent.has_value() == b.accent.has_value() &&
         (!a.accent || a.accent->ch == b.accent->ch) && a.dark == b.dark && a.contrast == b.contrast &&
         a.comfortable == b.comfortable;
}

// A root record made of the same parts; shared parts count as the same when they are one object.
bool same_root_record(const Inherited& a, const Inherited& b) {
  // The token inputs are not compared here; from_root checks them separately with
  // same_root_inputs.
  return a.root_pair == b.root_pair && a.tokens == b.tokens && a.shell == b.shell && a.key_layout == b.key_layout &&
         a.words == b.words && a.format == b.format && a.dates == b.dates && a.state_flags == b.state_flags &&
         a.values.same(b.values) && a.host == b.host && a.motion == b.motion && a.motion_mode == b.motion_mode &&
         a.font_facts == b.font_facts && a.pixels_per_point == b.pixels_per_point && a.window_focused == b.window_focused &&
         a.carried == b.carried && a.os == b.os;
}

}  // namespace

gui::Context ui_context(const gui::Ui& ui) { return ui.ctx(); }

// True when some field differs from its default. Env::of relies on this to decide whether a
// passed-on record needs its item tier cleared, so a field left out of the test could reach nested
// regions.
bool ItemTier::any() const {
  return lead || row_line || column_line || share || slot_a || row_height || share_extent || slot_b || grid_mark != 0 ||
         content_mark != 0 || layout_mark != 0 || cell_top || flow_start || item_bytes != std::array<std::uint8_t, 2>{} ||
         inside_label != nullptr || inside_label_column;
}

// Returns inherited values held by this record alone: created when null, copied when shared. Other
// records that shared them keep the old set, so a reference taken before the call may point at
// values this record no longer uses.
Inherited& Scoped::inherited_mut() {
  if (!inherited) {
    inherited = std::make_shared<Inherited>();
  } else if (inherited.use_count() > 1) {
    inherited = std::make_shared<Inherited>(*inherited);
  }
  // Every inherited record is made writable; const only guards the sharers.
  return const_cast<Inherited&>(*inherited);
}

void Scoped::start_layer() {
  item = {};
  room = {};
  layer = {};
  passed_plain = false;
  // Only a bar's environment needs its own copy of the inherited values: a layer opened anywhere
  // else shares them, so opening one each pass costs no copy of the values.
  if (!inherited || inherited->values.get<values::InBar>().value) inherited_mut().values.set(values::InBar{false});
}

// The style key depends on the values' fingerprint but is not refreshed here; recompute_key does
// that.
void Scoped::extend_values(const app_values::AppValues& other) {
  if (other.empty()) return;
  inherited_mut().values.extend(other);
}

// English is used when there is no host, when the host has no i18n, or when its language index is
// past the end of the locale list.
tovrin_i18n::fold::Folder Scoped::language_folder() const {
  std::string tag = "en";
  const auto& host = inherited ? inherited->host : nullptr;
  if (host && host->i18n && host->lang < host->i18n->locales().size()) tag = host->i18n->locales()[host->lang]->tag;
  return tovrin_i18n::fold::Folder::make(tag);
}

// Needs inherited to be set. Missing tokens or words count as 0. The font facts and the generation
// of the words are folded in last, so they feed the key as well as the tokens, control size,
// platform, focus, values and scale.
void Scoped::recompute_key() {
  const Inherited& in = *inherited;
  using theme::style_key::EnvKey;
  const auto [k, scale] = EnvKey::new_(in.tokens ? in.tokens->key : 0, static_cast<std::uint8_t>(presentation.control_size),
                                       static_cast<std::uint8_t>(in.os),
                                       in.window_focused, in.values.fingerprint(), in.pixels_per_point);
  static_cast<void>(scale);
  key = EnvKey::folded(EnvKey::folded(k, in.font_facts), in.words ? in.words->generation() : 0);
}

Env Env::from_root(const gui::Context& ctx, const root::RootEnv& root, std::shared_ptr<const tovrin_host::Host> host,
                   float pixels_per_point) {
  const auto system = system::system_appearance(ctx);
  using root::Appearance, root::Contrast, root::MotionChoice;
  // A System choice follows what the platform reports; when it reports nothing, the result is
  // light, and the contrast below is not increased.
  const bool dark = root.mode == Appearance::System ? system.dark.value_or(false) : root.mode == Appearance::Dark;
  const bool contrast =
      root.contrast == Contrast::System ? system.contrast.value_or(false) : root.contrast == Contrast::Increased;
  // Choices below System are cast straight to MotionLevel, so both enums must keep the same
  // numbering up to that point. System itself becomes Reduced or Full.
  motion::MotionLevel motion_mode = root.motion < MotionChoice::System ? static_cast<motion::MotionLevel>(root.motion)
                                                    : (system.reduce_motion.value_or(false) ? motion::MotionLevel::Reduced : motion::MotionLevel::Full);

  const gui::ViewportId viewport = toolkit::pass::current_viewport(ctx);
  // The viewport's last root: while nothing in it changed it serves again, so a steady pass makes
  // no root records.
  const std::shared_ptr<const Scoped> last =
      Store::with(ctx, viewport, [](ViewportEnvs& v) noexcept { return v.root ? v.root->ptr() : nullptr; });
  // Both raw pointers reach into last, which stays held until the function returns.
  const Inherited* was = last && last->inherited ? last->inherited.get() : nullptr;
  const tovrin_ui_contract::runtime::theme::tokens::TokenInputs* was_inputs = was != nullptr ? was->token_inputs.get() : nullptr;

  tovrin_ui_contract::runtime::theme::tokens::TokenInputs inputs;
  // An app id that fails the form check is left out, so the tokens resolve as if there were no app
  // id.
  if (host && tovrin_theme::id::check_form(host->app_id)) {
    if (was_inputs != nullptr && was_inputs->app_id && *was_inputs->app_id == host->app_id) {
      inputs.app_id = was_inputs->app_id;
    } else {
      inputs.app_id = std::make_shared<const std::string>(host->app_id);
    }
  }
  inputs.theme_id = root.theme_id;
  inputs.library_theme = root.library_theme;
  inputs.app_sizes = root.app_sizes;
  inputs.token_option = root.token_option;
  inputs.accent = root.accent;
  inputs.dark = dark;
  inputs.contrast = contrast;
  inputs.comfortable = root.comfortable;
  auto resolved = tovrin_ui_contract::runtime::theme::tokens::tokens_for(ctx, inputs);

  // A style without animation time overrides the motion chosen above. Written as a negated
  // comparison, it also turns motion off for a NaN time.
  if (!(gui::style(ctx)->animation_time > 0.0F)) motion_mode = motion::MotionLevel::Off;

  const auto os = windows::shell::os_of(ctx);
  auto shell = shared_like(windows::shell::shell_of(ctx, viewport), [](const Inherited& i) { return i.shell; }, ctx, viewport);
  auto layout = shared_like(keys::route::layout_of(ctx), [](const Inherited& i) { return i.key_layout; }, ctx, viewport);
  const gui::Rect safe = toolkit::areas::safe_rect_raw(ctx);
  // Noted ahead of the early return further down, so both inputs are observed even when the last
  // root serves again.
  inputs::observe(ctx, inputs::Kind::Shell, std::pair{*shell, safe});
  inputs::observe(ctx, inputs::Kind::Layout, *layout);

  Inherited in;
  in.root_pair = root.root_pair;
  // Read before resolved is moved away on the next line; the focus flag is likewise read from
  // shell before its move.
  in.motion = resolved->tokens->motion;
  in.tokens = std::move(resolved);
  in.window_focused = shell->window.focused != 0;
  in.shell = std::move(shell);
  in.key_layout = std::move(layout);
  in.words = host_words_of(ctx, host.get());
  in.format = host && host->i18n ? host->i18n->format() : system_format(ctx);
  in.dates = host && host->i18n ? host->i18n->dates() : system_dates(ctx);
  in.state_flags = empty_state_flags();
  in.values = root.values;
  in.context = gui::WeakContext(ctx);
  // Moved only now because the words, format and dates above still read the host.
  in.host = std::move(host);
  in.motion_mode = motion_mode;
  in.font_facts = font_facts_word(runtime::font_facts::stack_facts(ctx));
  in.pixels_per_point = pixels_per_point;
  in.carried = root.carried;
  in.os = os;

  const Presentation presentation{root.control_size, static_cast<std::uint8_t>(root.control_size)};
  // was_inputs is non-null only when last and was are too, so this first test covers the
  // dereferences after it.
  if (was_inputs != nullptr && last->presentation == presentation && same_root_inputs(*was_inputs, inputs) &&
      same_root_record(*was, in)) {
    return Env(last);
  }
  // Stored so the next call for this viewport can compare against them; they are moved only once
  // the comparison above is done.
  in.token_inputs = std::make_shared<tovrin_ui_contract::runtime::theme::tokens::TokenInputs>(std::move(inputs));
  auto scoped = std::make_shared<Scoped>();
  scoped->inherited = std::make_shared<Inherited>(std::move(in));
  scoped->presentation = presentation;
  // Runs last because the key reads both the inherited values and the presentation.
  scoped->recompute_key();
  return Env(std::move(scoped));
}

// The nearest installed record wins, then the viewport's root, then a root made from fallback
// settings. A record installed on the region itself keeps its item tier; one found further up, or
// the root, is passed on with that tier cleared.
Env Env::of(const gui::Ui& ui) {
  const gui::Context& ctx = ui.ctx();
  const gui::ViewportId viewport = toolkit::pass::current_viewport(ctx);
  struct Found {
    std::optional<Env> env;
    bool own = false;
    bool plain = false;
  };
  Found found = Store::with(ctx, viewport, [&](ViewportEnvs& v) noexcept {
    Found f;
    bool own = true;
    for (auto entry = toolkit::regions::own_entry(ui); entry; entry = entry.parent()) {
      if (auto it = v.installed.find(entry.id().value()); it != v.installed.end()) {
        f.env = it->second;
        f.own = own;
        return f;
      }
      // Regions climbed past without a match count here; one without a kind makes passed_plain
      // true in the result.
      if (!entry.has_kind()) f.plain = true;
      // Only the first entry is the region itself; a match on a parent is not its own.
      own = false;
    }
    f.env = v.root;
    return f;
  });
  Env env = found.env ? std::move(*found.env)
                      : from_root(ctx, root::RootEnv::fallback(ctx), nullptr, ctx.pixels_per_point());
  // The copies below are kept per record they are made of, so a steady pass makes none.
  if (!found.own) {
    // Once set, the flag stays set for the regions below, even if they pass no further plain
    // region.
    const bool sticky = env->passed_plain || found.plain;
    // With an empty item tier and the flag already right, the found record is returned as it is,
    // without a copy.
    if (env->item.any() || sticky != env->passed_plain) {
      const Env from = std::move(env);
      // The flag goes in beside the record because one record can be reached both with and without
      // a plain region between, and the two need different copies.
      env = kept::copy_of(ctx, env_copy_site(from, ENV_PASSED_SITE), from, {sticky ? 1U : 0U, 0, 0, 0}, [&] {
        auto copy = std::make_shared<Scoped>(*from);
        copy->item = {};
        copy->passed_plain = sticky;
        copy->derived = {};
        return Env(std::move(copy));
      });
    }
  }
  // Works on the result of the step above, so one lookup can go through both copies. A record that
  // is already disabled needs none.
  if (toolkit::regions::disabled_outside_sizing(ui) && env->enabled) {
    const Env from = std::move(env);
    env = kept::copy_of(ctx, env_copy_site(from, ENV_DISABLED_SITE), from, {}, [&] {
      auto copy = std::make_shared<Scoped>(*from);
      copy->enabled = false;
      copy->derived = {};
      return Env(std::move(copy));
    });
  }
  return env;
}

Env Env::of_root(const gui::Context& ctx) {
  const gui::ViewportId viewport = toolkit::pass::current_viewport(ctx);
  auto root = Store::with(ctx, viewport, [](ViewportEnvs& v) noexcept { return v.root; });
  if (root) return std::move(*root);
  // Serves this call alone: the fallback is not stored as the viewport's root, which takes
  // set_root.
  return from_root(ctx, root::RootEnv::fallback(ctx), nullptr, ctx.pixels_per_point());
}

// Returns what restore needs: the viewport, the region and the record displaced, null if there was
// none. Installs on one region must be restored in reverse order. Installing A and then B gives a
// second result holding A; restoring that puts A back, and restoring the first then erases the
// entry.
Installed Env::install_for(const gui::Ui& ui, Env env) {
  const gui::Context& ctx = ui.ctx();
  Installed out;
  out.viewport = toolkit::pass::current_viewport(ctx);
  out.region = ui.stack().id.value();
  Store::visit(ctx, out.viewport, [&](ViewportEnvs& v) noexcept {
    // Passed as an lvalue, env is copied on insertion and left intact when the region already has
    // an entry, so it can still be moved in below.
    auto [it, fresh] = v.installed.try_emplace(out.region, env);
    if (!fresh) out.previous = std::exchange(it->second, std::move(env)).ptr();
  });
  return out;
}

void Env::restore(const gui::Context& ctx, Installed installed) {
  // Declared outside the visit so that the record taken out is destroyed after the visitor has
  // returned, not while the store is being visited. set_root does the same.
  Env released;
  Store::visit(ctx, installed.viewport, [&](ViewportEnvs& v) noexcept {
    if (installed.previous) {
      auto& slot = v.installed[installed.region];
      released = std::exchange(slot, Env(std::move(installed.previous)));
    } else if (auto it = v.installed.find(installed.region); it != v.installed.end()) {
      released = std::move(it->second);
      v.installed.erase(it);
    }
  });
}

void Env::set_root(const gui::Context& ctx, gui::ViewportId viewport, Env env) {
  std::optional<Env> released;
  Store::visit(ctx, viewport, [&](ViewportEnvs& v) noexcept { released = std::exchange(v.root, std::move(env)); });
}

// Falls back to a default set when there is no scope or no words. Otherwise the reference points
// into the words this scope holds and must not outlive them.
const tovrin_i18n::words::Words& Env::words() const {
  static const tovrin_i18n::words::Words ENGLISH;
  if (!scoped_ || !scoped_->inherited->words) return ENGLISH;
  return *scoped_->inherited->words;
}

units::Units Env::units() const {
  const Inherited& in = *scoped_->inherited;
  // A single shared object, because the search below compares words by pointer; a new empty set on
  // each call would never match.
  static const auto NO_WORDS = std::make_shared<const tovrin_i18n::words::Words>();
  const auto& words = in.words ? in.words : NO_WORDS;
  const bool points = in.values.get<units::TraditionalPoints>().value;
  // Passes ask for the same units over and over; the units of a few recent inputs are kept on this
  // thread, with the unit readers they have built. The held pointers keep the inputs alive, so an
  // address is never mistaken for a later value's.
  struct Recent {
    std::shared_ptr<const tovrin_i18n::format::Format> format;
    std::shared_ptr<const tovrin_i18n::words::Words> words;
    bool points = false;
    units::Units units;
  };
  constexpr std::size_t KEPT = 4;
  thread_local std::array<std::optional<Recent>, KEPT> recent{};
  thread_local std::size_t next = 0;
  for (const auto& r : recent) {
    if (r && r->format == in.format && r->words == words && r->points == points) return r->units;
  }
  units::Units made = units::Units::new_(in.format, words->set<units::UnitWords>(), words, points);
  recent[next] = Recent{in.format, words, points, made};
  // Slots are filled in turn, 0 to 3 and then 0 again, so a fifth distinct input replaces the
  // oldest one kept.
  next = (next + 1) % KEPT;
  return made;
}

// Keeps this environment's own tokens, words, values and tiers, and takes only the shell, scale,
// focus and platform from other. The last three feed the key, so it is recomputed at the end.
Env Env::rebase(const Env& other) const {
  auto copy = std::make_shared<Scoped>(*scoped_);
  const Inherited& from = other.inherited();
  // The copy still shares its inherited values with this environment; inherited_mut separates them
  // before the writes below.
  Inherited& in = copy->inherited_mut();
  in.shell = from.shell;
  in.pixels_per_point = from.pixels_per_point;
  in.window_focused = from.window_focused;
  in.os = from.os;
  copy->derived = {};
  copy->recompute_key();
  return Env(std::move(copy));
}

Env Env::capture() const {
  auto copy = std::make_shared<Scoped>(*scoped_);
  copy->start_layer();
  copy->derived = {};
  // start_layer may have turned InBar off, which changes the values the key is made from.
  copy->recompute_key();
  return Env(std::move(copy));
}

// Unlike capture, this keeps the layer tier. The key is recomputed only when InBar is turned off,
// as the other fields reset here do not feed it.
Env Env::new_room() const {
  auto copy = std::make_shared<Scoped>(*scoped_);
  copy->item = {};
  copy->room = {};
  copy->passed_plain = false;
  copy->derived = {};
  if (copy->inherited->values.get<values::InBar>().value) {
    copy->inherited_mut().values.set(values::InBar{false});
    copy->recompute_key();
  }
  return Env(std::move(copy));
}

// Returns a scope record held by this Env alone, so writes do not reach other holders. The key is
// left as it was: after changing the control size or an inherited value that feeds it,
// recompute_key has to follow.
Scoped& Env::local_mut() {
  if (!scoped_) {
    scoped_ = std::make_shared<Scoped>();
  } else if (scoped_.use_count() > 1) {
    scoped_ = std::make_shared<Scoped>(*scoped_);
  }
  // Every scope record is made writable; const only guards the sharers.
  auto& s = const_cast<Scoped&>(*scoped_);
  // Cleared on each writable access, since what it holds belongs to the record as it was before
  // the write.
  s.derived = {};
  return s;
}

}  // namespace tovrin_ui_contract::runtime::env
