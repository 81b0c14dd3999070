/*
 * Connects the toolkit's font system with the interface: it keeps the provider list, stores faces
 * served under their own names, runs registered steps at the start of a pass, and finds faces for
 * characters nothing covers. After each pass the output hook looks through the painted text and
 * starts at most one background search; a later pass adds the face found and wakes the windows.
 * The state lives in per-context services, and longer work is done on values copied or taken out
 * of them. The thin calls at the end pass requests on to the toolkit.
 */
#include "tovrin_ui_contract/runtime/toolkit/fonts.hpp"

#include <gui/context.hpp>
#include <gui/output.hpp>
#include <gui/plugin.hpp>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "tovrin_ui_contract/fonts/faces.hpp"
#include "fonts/on_demand.hpp"
#include "tovrin_ui_contract/fonts/stack/chain.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"
#include "runtime/toolkit/text_layout.hpp"
#include "runtime/toolkit/work.hpp"

namespace tovrin_ui_contract::runtime::toolkit::fonts {

namespace {

namespace on_demand = ::tovrin_ui_contract::fonts::on_demand;
using memory::Service;

// Whether the interface draws with the family: a face served under its own name (a document's, a
// specimen's) shows what that face draws and takes no fallback of the interface's.
bool interface_family(const Served& store, const gui::FontFamily& family) {
  return family.kind != gui::FontFamily::Kind::Name || !store.serves(family.name);
}

// The search for a face of the character, on the context's queue of searches: it reads files. Its
// result waits in the search for the output hook, and the executor wakes the window.
bool start_search(const gui::Context& ctx, on_demand::OnDemandFonts& record, char32_t c, std::string_view script) {
  const auto executor = work::executor(ctx);
  // The queue is created between two state accesses, so another caller may store one meanwhile;
  // the second access then adopts that one.
  auto queue = Service<on_demand::Loader>::run(ctx, [](on_demand::Loader& l) noexcept { return l.searches; });
  if (!queue) {
    queue = std::make_shared<gui::work::Queue>(executor->queue({.name = "font-fallback"}));
    Service<on_demand::Loader>::run(ctx, [&](on_demand::Loader& l) noexcept {
      if (l.searches) queue = l.searches;
      else l.searches = queue;
    });
  }
  // The search works on a copy of the counts and faces, which the record takes back.
  on_demand::OnDemandFonts work;
  // Copied rather than moved, so that a rejected submission leaves the record as it was.
  work.reads = record.reads;
  work.registered = record.registered;
  work.refused = record.refused;
  work.source = record.source;
  work.waiting = record.waiting;
  work.han = record.han;
  auto search = std::make_shared<on_demand::Search>();
  const bool submitted = queue->submit([work = std::move(work), search, c, script = std::string(script),
                                        weak = gui::WeakContext(ctx), executor]() mutable {
    // Whether the source is preparing is asked for CJK scripts alone. For other scripts the flag
    // is false, and an empty result leads to another pass.
    const bool preparing = ::tovrin_ui_contract::fonts::stack::chain::is_cjk(script) && work.source->preparing();
    auto face = work.next_face(weak, c, script);
    {
      // The results are written under the lock together with `done`, which tells the reader they
      // are complete. The wake-up is posted after the lock is released.
      const std::lock_guard lock(search->mutex);
      search->preparing = preparing;
      search->face = std::move(face);
      search->after = std::move(work);
      search->done = true;
    }
    executor->post();
  });
  // Without a submission the record holds no search, so a later pass can try the character again.
  if (submitted) record.search = std::move(search);
  return submitted;
}

// Adds a found face at the back of every family the interface draws with.
void add_found(const gui::Context& ctx, std::string name, gui::FontData data) {
  (void)::tovrin_ui_contract::fonts::faces::set_weight(data, 400);
  const auto store = served(ctx);
  gui::FontInsert insert{std::move(name), std::move(data), {}};
  // Lowest priority places the face behind all existing ones, so characters already covered keep
  // their look.
  for (const auto& [family, names] : definitions(ctx).families) {
    if (interface_family(*store, family)) insert.families.emplace_back(family, gui::FontPriority::Lowest);
  }
  // The two generic families are added even if the definitions do not list them; the check avoids
  // a second entry.
  for (const auto& family : {gui::FontFamily::proportional(), gui::FontFamily::monospace()}) {
    const bool listed = std::any_of(insert.families.begin(), insert.families.end(),
                                    [&](const auto& entry) { return entry.first == family; });
    if (!listed) insert.families.emplace_back(family, gui::FontPriority::Lowest);
  }
  // The served store gets a copy as well, so that faces chaining to the interface's fonts can fall
  // back to the new one. Its family list is empty because fonts_for_family fills in the family
  // asked for. The copy must be made before `insert` is moved.
  store->append_interface(gui::FontInsert{insert.name, insert.data, {}});
  fonts::add_font(ctx, std::move(insert));
}

// The on-demand step of the output hook: at most one face per pass, for the first painted character
// of the interface's text that no face covers, searched off the window's thread.
void drive_on_demand(const gui::Context& ctx, const gui::FullOutput& out) {
  auto service = Service<on_demand::Loader>::of(ctx);
  // The record is taken out for the length of this step, so its service is not held during the
  // work. Each later way out has to call put_back, or the search would end for good.
  auto taken = service.lock([](on_demand::Loader& l) noexcept { return std::exchange(l.record, std::nullopt); });
  if (!taken) return;
  on_demand::OnDemandFonts& record = *taken;
  // A record installed meanwhile wins over this one.
  auto put_back = [&] {
    std::optional<on_demand::OnDemandFonts> dropped;
    service.lock([&](on_demand::Loader& l) noexcept {
      if (!l.record) l.record = std::move(taken);
      else dropped = std::move(taken);
    });
  };

  // A newly installed record sits out one pass and requests the next.
  if (record.fresh) {
    record.fresh = false;
    wake(ctx);
    put_back();
    return;
  }
  // The first registered face serves as a probe: if the toolkit no longer has it, the fonts were
  // replaced. The check is skipped for the pass right after a face was added.
  if (!record.registered.empty() && !record.added_last_pass &&
      !has_font_data(ctx, record.registered.front().name)) {
    // The fonts were replaced since: every face and count is forgotten, and a search under way
    // with them.
    on_demand::OnDemandFonts fresh;
    fresh.source = std::move(record.source);
    fresh.han = record.han;
    record = std::move(fresh);
    wake(ctx);
    put_back();
    return;
  }
  record.added_last_pass = false;

  if (record.search) {
    std::unique_lock lock(record.search->mutex);
    // Its end wakes the window.
    if (!record.search->done) {
      // Unlocked first because put_back may drop the record, and with it the last reference to the
      // search that owns this mutex.
      lock.unlock();
      put_back();
      return;
    }
    auto& search = *record.search;
    // The counts and lists changed by the search come back; source and region were not handed back
    // because the record still has them.
    record.reads = std::move(search.after.reads);
    record.registered = std::move(search.after.registered);
    record.refused = std::move(search.after.refused);
    record.waiting = search.after.waiting;
    auto face = std::move(search.face);
    const bool preparing = search.preparing;
    // The lock must be released before the reset, which can destroy the mutex.
    lock.unlock();
    record.search.reset();
    if (face) {
      add_found(ctx, std::move(face->first), std::move(face->second));
      record.added_last_pass = true;
      wake(ctx);
    } else if (!preparing) {
      // A source still preparing wakes the fonts itself once it is ready.
      wake(ctx);
    }
    put_back();
    return;
  }

  // Kept between passes, so that a steady frame allocates nothing here.
  thread_local std::vector<char32_t> characters;
  // Clearing keeps the vector's capacity for the next pass.
  characters.clear();
  const auto store = served(ctx);
  const auto searched = [&](const gui::FontFamily& family) { return interface_family(*store, family); };
  for (const auto& layer : out.layers) {
    for (const auto& clipped : layer.shapes)
      on_demand::missing_char::collect(clipped.shape, characters, record, searched);
  }
  // Coverage does not depend on the size in this toolkit: the proportional family decides.
  const gui::FontFamily proportional = gui::FontFamily::proportional();
  // Characters are tested in the order collected, and the first one without a glyph is searched
  // for; others wait for later passes.
  const auto missing = std::find_if(characters.begin(), characters.end(),
                                    [&](char32_t c) { return !has_glyph(ctx, proportional, c); });
  // A character for which face_script names no script starts no search.
  if (missing != characters.end()) {
    if (const auto script = on_demand::face_script(*missing)) (void)start_search(ctx, record, *missing, *script);
  }
  put_back();
}

// The context's single hook into the pass: registered steps run at its beginning, the on-demand
// search at its output.
class FontsPlugin final : public gui::Plugin {
 public:
  std::string_view debug_name() const override { return "tovrin_ui.fonts"; }

  void on_begin_pass(const gui::Context& ctx) override {
    // A copy: a step may register further steps, which run from the next pass on. The few steps
    // there are fit a fixed array, so that a steady pass allocates nothing here.
    std::array<Step, 8> fixed{};
    std::size_t count = 0;
    std::vector<Step> more;
    Service<Steps>::run(ctx, [&](Steps& s) noexcept {
      // Up to eight steps go into the array; with nine, `count` stays 0 and all of them run from
      // the vector. Either way they run after the service call has ended, so a step may use the
      // service itself.
      if (s.list.size() <= fixed.size()) count = std::copy(s.list.begin(), s.list.end(), fixed.begin()) - fixed.begin();
      else more = s.list;
    });
    for (std::size_t i = 0; i < count; ++i) fixed[i](ctx);
    for (const Step step : more) step(ctx);
  }

  void output_hook(const gui::Context& ctx, gui::FullOutput& out) override { drive_on_demand(ctx, out); }
};

}  // namespace

// ---- Served ----

void Served::set_interface(const gui::FontDefinitions& definitions) {
  // The list is built before locking, which keeps the exclusive lock short. Names without data are
  // skipped, and even an empty result counts as set.
  std::vector<gui::FontInsert> inserts;
  if (auto it = definitions.families.find(gui::FontFamily::proportional()); it != definitions.families.end()) {
    for (const auto& name : it->second) {
      auto data = definitions.font_data.find(name);
      if (data == definitions.font_data.end() || !data->second) continue;
      inserts.push_back({name, *data->second, {}});
    }
  }
  std::unique_lock lock(interface_mutex_);
  interface_ = std::move(inserts);
}

void Served::append_interface(gui::FontInsert insert) {
  std::unique_lock lock(interface_mutex_);
  // Before set_interface has run there is no list, and the insert is dropped.
  if (interface_) interface_->push_back(std::move(insert));
}

std::optional<std::vector<gui::FontInsert>> Served::interface() const {
  std::shared_lock lock(interface_mutex_);
  return interface_;
}

void Served::serve(std::string name, ServedFace face) {
  std::unique_lock lock(faces_mutex_);
  faces_.insert_or_assign(std::move(name), std::move(face));
}

bool Served::serves(std::string_view name) const {
  std::shared_lock lock(faces_mutex_);
  return faces_.find(name) != faces_.end();
}

void Served::remove(std::span<const std::string> names) {
  // Removed faces are moved here so that their font data is freed after the lock is released.
  std::vector<ServedFace> dropped;
  std::unique_lock lock(faces_mutex_);
  for (const auto& name : names) {
    if (auto it = faces_.find(name); it != faces_.end()) {
      dropped.push_back(std::move(it->second));
      faces_.erase(it);
    }
  }
  lock.unlock();
}

// Answers for a family served by name with its own face first, then its fallbacks, then the
// interface's fonts if it chains to them. Generic and unknown families get an empty list.
std::vector<gui::FontInsert> Served::fonts_for_family(const gui::FontFamily& family) {
  if (family.kind != gui::FontFamily::Kind::Name) return {};
  std::shared_lock lock(faces_mutex_);
  const auto it = faces_.find(family.name);
  if (it == faces_.end()) return {};
  // Each insert joins the family it answers for, in order.
  const std::vector<std::pair<gui::FontFamily, gui::FontPriority>> into{{family, gui::FontPriority::Lowest}};
  std::vector<gui::FontInsert> out{{family.name, it->second.data, into}};
  // Fallbacks are looked up among the served faces, and names not found there are skipped. Their
  // own fallbacks are not followed, so two faces naming each other cause no loop.
  for (const auto& name : it->second.fallbacks) {
    if (name == family.name) continue;
    if (auto fallback = faces_.find(name); fallback != faces_.end()) out.push_back({name, fallback->second.data, into});
  }
  if (it->second.chain_interface) {
    // Here both mutexes are held, faces before interface. The other methods take just one; code
    // needing both has to keep this order.
    std::shared_lock interface_lock(interface_mutex_);
    if (interface_) {
      for (const auto& insert : *interface_) {
        if (insert.name != family.name) out.push_back({insert.name, insert.data, into});
      }
    }
  }
  return out;
}

// ---- Providers ----

std::vector<std::shared_ptr<gui::FontProvider>> Providers::all() {
  // Callers must pass the returned list to set_providers, because the flag set here tells
  // serve_face that the toolkit already has the served store.
  installed = true;
  std::vector<std::shared_ptr<gui::FontProvider>> list = registered;
  list.push_back(served);
  return list;
}

void ensure_plugin(const gui::Context& ctx) {
  if (ctx.plugin<FontsPlugin>()) return;
  (void)ctx.add_plugin(std::make_shared<FontsPlugin>());
}

void on_begin_pass(const gui::Context& ctx, Step step) {
  Service<Steps>::run(ctx, [&](Steps& s) noexcept {
    // Registering the same function again changes nothing, so installations can repeat the call.
    if (std::find(s.list.begin(), s.list.end(), step) == s.list.end()) s.list.push_back(step);
  });
  ensure_plugin(ctx);
}

void reload_providers(const gui::Context& ctx) {
  // reloading() answers true while set_providers runs between the two state accesses.
  auto list = Service<Providers>::run(ctx, [](Providers& p) noexcept {
    p.reload = Providers::Reload::InProgress;
    return p.all();
  });
  set_providers(ctx, std::move(list));
  Service<Providers>::run(ctx, [](Providers& p) noexcept { p.reload = Providers::Reload::None; });
}

bool reloading(const gui::Context& ctx, std::uint64_t frame) {
  return Service<Providers>::run(ctx, [&](Providers& p) noexcept {
    // A reload scheduled for frame 7 counts for frames up to 7 and no longer for frame 8.
    return p.reload == Providers::Reload::InProgress || (p.reload == Providers::Reload::Scheduled && p.reload_frame >= frame);
  });
}

std::shared_ptr<Served> served(const gui::Context& ctx) {
  return Service<Providers>::run(ctx, [](Providers& p) noexcept { return p.served; });
}

bool serve_face(const gui::Context& ctx, const gui::FontFamily& family, gui::FontData data, bool chain_interface,
                std::vector<std::string> fallbacks) {
  if (family.kind != gui::FontFamily::Kind::Name) return false;
  auto [store, installed] = Service<Providers>::run(ctx, [](Providers& p) noexcept { return std::pair{p.served, p.installed}; });
  // The interface's fonts are captured on first need; add_found then keeps that list up to date.
  if (chain_interface && !store->interface()) store->set_interface(definitions(ctx));
  // The face is stored before the reload, so the toolkit finds it when it asks the provider. Once
  // the store is installed, no reload follows.
  store->serve(family.name, ServedFace{std::move(data), std::move(fallbacks), chain_interface});
  if (!installed) reload_providers(ctx);
  return true;
}

void wake(const gui::Context& ctx) {
  const auto viewports = pass::live_viewports(ctx);
  // The root is asked for a repaint even if it is not among the live viewports; the loop skips it
  // so that it is not asked twice.
  repaint::request_after(ctx, gui::ViewportId::ROOT, 0.0);
  for (const auto viewport : viewports) {
    if (viewport != gui::ViewportId::ROOT) repaint::request_after(ctx, viewport, 0.0);
  }
}

// ---- The toolkit's font calls ----

void set_definitions(const gui::Context& ctx, gui::FontDefinitions definitions) {
  gui::set_fonts(ctx, std::move(definitions));
}

void set_providers(const gui::Context& ctx, std::vector<std::shared_ptr<gui::FontProvider>> providers) {
  gui::set_font_providers(ctx, std::move(providers));
}

gui::FontDefinitions definitions(const gui::Context& ctx) { return text_layout::fonts_of(ctx).definitions(); }

bool has_font_data(const gui::Context& ctx, const std::string& name) { return text_layout::fonts_of(ctx).has_font(name); }

bool has_glyph(const gui::Context& ctx, const gui::FontFamily& family, char32_t c) {
  return text_layout::fonts_of(ctx).has_glyph(family, c);
}

std::optional<bool> first_face_covers(const gui::Context& ctx, const gui::FontFamily& family, std::string_view text) {
  return text_layout::fonts_of(ctx).first_face_covers(family, text);
}

std::vector<char32_t> first_face_characters(const gui::Context& ctx, const gui::FontFamily& family) {
  return text_layout::fonts_of(ctx).first_face_characters(family);
}

void add_font(const gui::Context& ctx, gui::FontInsert insert) { gui::add_font(ctx, std::move(insert)); }

float measure_row_height(gui::FontDefinitions definitions, std::vector<std::shared_ptr<gui::FontProvider>> providers,
                         const gui::FontFamily& family) {
  constexpr float SIZE = 100.0F;
  // Measures with a font system of its own, so no context is needed or changed. Dividing by the
  // size gives a factor: a row 120 high at size 100 returns 1.2.
  gui::Fonts fonts(std::make_shared<gui::SharedTextures>(), 2048);
  fonts.set_definitions(std::move(definitions));
  fonts.set_providers(std::move(providers));
  return fonts.row_height(gui::FontId{SIZE, family}, 1.0F) / SIZE;
}

}  // namespace tovrin_ui_contract::runtime::toolkit::fonts
