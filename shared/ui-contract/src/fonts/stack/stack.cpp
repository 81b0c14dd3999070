/*
 * Puts a font stack into a toolkit context: the definitions go to the toolkit directly, the chains
 * and their faces through providers, and served faces through a loader kept in the context.
 * Installing works on a copy that first takes in the bytes already fetched, then is installed, and
 * then has its outstanding downloads started. When bytes arrive for a served face, each place
 * naming that face gets the data at its family's weight, so one file may end up under several
 * names.
 */
#include "tovrin_ui_contract/fonts/stack/stack.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "fonts/served/loader.hpp"
#include "tovrin_ui_contract/fonts/stack/chain.hpp"
#include "tovrin_ui_contract/fonts/stack/install.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::fonts::stack {

namespace {

namespace toolkit_fonts = runtime::toolkit::fonts;
using runtime::toolkit::memory::Service;
using served::loader::FetchKey;
using served::loader::Loader;

// Placeholder names for the system's interface font; provide_system_ui drops them from the
// families unless font data of that name exists.
constexpr std::string_view SYSTEM_UI_NAMES[] = {"system-ui", "system-ui:semibold"};
constexpr std::string_view CJK_TAGS[] = {"Hani", "Hira", "Kana", "Hang", "Bopo"};

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::shared_ptr<Loader> loader_of(const gui::Context& ctx, const std::shared_ptr<served::loader::FontFetcher>& fetcher) {
  // The slot is looked at twice: once to reuse a loader, and again when storing a new one, because
  // the state is not held while the loader is created.
  auto existing = Service<served::loader::Slot>::run(ctx, [](served::loader::Slot& s) noexcept { return s.loader; });
  if (existing) return existing;
  auto made = Loader::create(ctx, fetcher);
  // Another installation may have stored one meanwhile: that one serves.
  auto kept = Service<served::loader::Slot>::run(ctx, [&](served::loader::Slot& s) noexcept {
    if (!s.loader) s.loader = made;
    return s.loader;
  });
  // The pass step is registered by the caller whose loader was kept; a caller that lost returns
  // the other loader and drops its own.
  if (kept == made) toolkit_fonts::on_begin_pass(ctx, &Loader::begin_pass);
  return kept;
}

}  // namespace

// Family "A B" with style "Bold" gives "A B Bold". UiFonts::tovrin_face builds names the same way,
// and matching downloads and slots to served faces depends on that.
std::string face_name(const ServedFace& face) { return fmt::format("{} {}", face.family, face.style); }

// ---- Installing ----

void Stack::install(const gui::Context& ctx) const {
  // provide_system_ui clears the flag on the copy, so this recursion goes one level deep.
  if (system_ui_pending) {
    Stack settled = *this;
    settled.provide_system_ui();
    settled.install(ctx);
    return;
  }
  if (served.empty() || !fetcher) {
    install_faces(ctx, nullptr);
    return;
  }
  Stack work = *this;
  const auto loader = loader_of(ctx, fetcher);
  std::vector<FetchKey> to_fetch;
  // Merging the arrived bytes, choosing what to fetch and storing the merged stack happen in one
  // access to the loader's state, so all three see the same arrivals.
  loader->with_state([&](served::loader::State& s) {
    const double now = loader->fetcher()->now();
    // `arrived` is ordered by fetch key.
    for (const auto& [key, bytes] : s.arrived) work.provide_fetched(key.first, key.second, bytes);
    for (const ServedFace* face : work.ui_downloads()) {
      FetchKey key{std::string(face->fetch_family), std::string(face->fetch_style)};
      if (s.arrived.contains(key)) continue;
      // A failed fetch is held back until its retry time: with retry_at 12.0 it is skipped at 10.0
      // and requested again from 12.0 on.
      if (auto failed = s.failures.find(key); failed != s.failures.end() && failed->second.retry_at > now) continue;
      // Faces from the same file share a fetch key, so the file is requested once.
      if (std::find(to_fetch.begin(), to_fetch.end(), key) == to_fetch.end()) to_fetch.push_back(std::move(key));
    }
    s.stack = work;
  });
  work.install_faces(ctx, loader);
  for (const auto& key : to_fetch) loader->fetch(key);
}

void Stack::install_faces(const gui::Context& ctx, std::shared_ptr<Loader> loader) const {
  gui::FontDefinitions defs = definitions;
  // Names without data, such as served faces not fetched yet, are removed from this copy alone.
  // The stack's own definitions keep them, so that provide_fetched can still find their slots.
  for (auto& [family, names] : defs.families) {
    std::erase_if(names, [&](const std::string& n) { return !defs.font_data.contains(n); });
  }
  // Both generic families exist afterwards, even if the stack lists neither; an existing list is
  // left as it is.
  defs.families.try_emplace(gui::FontFamily::proportional());
  defs.families.try_emplace(gui::FontFamily::monospace());
  fonts::load_with(ctx, std::move(defs), {std::make_shared<faces::FaceList>(faces)});

  // Unset: the launcher's stack, whose toolkit gets the installed faces alone.
  const bool replace = !split_fallbacks.has_value() || provider != nullptr;
  // The application's provider is wrapped twice: the baseline adjustment sits inside, the weight
  // handling outside with one entry per family of the stack.
  std::shared_ptr<gui::FontProvider> app;
  if (split_fallbacks.has_value() && provider) {
    auto weighted = faces::RegularWeight({}, std::make_shared<faces::OnBaseline>(provider));
    for (const auto& [family, weight] : weights) weighted = faces::RegularWeight::with_weight(std::move(weighted), family, weight);
    app = std::make_shared<faces::RegularWeight>(std::move(weighted));
  }

  // The superseded pending stack is moved out here and destroyed after the state call, so its
  // destructor does not run inside that access.
  std::optional<Stack> old_pending;
  bool created = false;
  auto installed = Service<install::State>::run(ctx, [&](install::State& s) noexcept {
    old_pending = std::exchange(s.pending, std::nullopt);
    if (system_ui_pending) s.pending = *this;
    // One Installed provider lives per context. Later installations swap its contents, which is
    // why the branch below registers it just on creation.
    if (!s.installed) {
      s.installed = std::make_shared<faces::Installed>();
      created = true;
    }
    return s.installed;
  });
  old_pending.reset();

  if (created && !replace) {
    auto list = Service<toolkit_fonts::Providers>::run(ctx, [&](toolkit_fonts::Providers& p) noexcept {
      p.registered.push_back(installed);
      return p.all();
    });
    toolkit_fonts::set_providers(ctx, std::move(list));
  }
  installed->replace(faces, std::move(loader));
  // Earlier registrations are discarded here. The resulting order is the application's provider,
  // the installed faces, then the served store that all() appends.
  if (replace) {
    auto list = Service<toolkit_fonts::Providers>::run(ctx, [&](toolkit_fonts::Providers& p) noexcept {
      p.registered.clear();
      if (app) p.registered.push_back(app);
      p.registered.push_back(installed);
      return p.all();
    });
    toolkit_fonts::set_providers(ctx, std::move(list));
  }
  if (system_ui_pending) {
    toolkit_fonts::on_begin_pass(ctx, &install::install_pending);
    toolkit_fonts::wake(ctx);
  }
}

// Ends the wait for a system font without loading one: a placeholder lacking data disappears from
// the families, so the next name in each list moves up.
void Stack::provide_system_ui() {
  system_ui_pending = false;
  for (const std::string_view name : SYSTEM_UI_NAMES) {
    if (definitions.font_data.contains(std::string(name))) continue;
    for (auto& [family, names] : definitions.families) std::erase(names, name);
  }
}

// ---- Served faces ----

void Stack::provide_fetched(std::string_view family, std::string_view style, std::shared_ptr<const gui::FontBytes> bytes) {
  // One file can hold several faces that share a fetch key and differ by index, so all matches are
  // provided from the same bytes.
  std::vector<ServedFace> matching;
  for (const ServedFace& f : served) {
    if (f.fetch_family == family && f.fetch_style == style) matching.push_back(f);
  }
  for (const ServedFace& f : matching) {
    const std::string name = face_name(f);
    gui::FontData templ;
    templ.bytes = bytes;
    templ.index = f.index;
    templ.tweak.on_baseline = true;

    // Each position naming the face takes the face at its family's weight, renamed when that
    // weight changed it.
    auto provide_to = [&](const gui::FontFamily& fam, std::string& slot) {
      // In a family of weight 600 the slot is renamed if set_weight changed the data; at 400 it
      // keeps the plain name. Families of different weights thus do not overwrite each other's
      // data.
      const std::uint16_t w = faces::RegularWeight::weight(weights, fam);
      gui::FontData data = templ;
      std::string renamed = name;
      if (faces::set_weight(data, w) && w != 400) renamed = faces::weighted_name(name, w);
      slot = renamed;
      return std::pair{std::move(renamed), std::move(data)};
    };
    std::vector<std::pair<std::string, gui::FontData>> for_definitions;
    for (auto& [fam, names] : definitions.families) {
      for (auto& slot : names) {
        if (slot == name) for_definitions.push_back(provide_to(fam, slot));
      }
    }
    std::vector<std::pair<std::string, gui::FontData>> for_faces;
    for (auto& [fam, chain] : faces.chains) {
      for (auto& slot : chain) {
        if (slot == name) for_faces.push_back(provide_to(fam, slot));
      }
    }
    std::vector<std::string> new_names;
    for (auto& [n, data] : for_definitions) {
      definitions.font_data.insert_or_assign(n, std::make_shared<const gui::FontData>(std::move(data)));
      if (!contains(new_names, n)) new_names.push_back(n);
    }
    for (auto& [n, data] : for_faces) {
      faces.insert(n, std::move(data));
      if (!contains(new_names, n)) new_names.push_back(n);
    }

    const bool east_asian = std::any_of(std::begin(CJK_TAGS), std::end(CJK_TAGS),
                                        [&](std::string_view t) { return chain::covers(f.scripts, t); });
    // Row fitting is limited to faces covering an East Asian script, and uses the names after
    // weighting, since the data is stored under those.
    if (!skip_row_fit && east_asian) fit_into_rows(new_names);
  }
}

// The pointers lead into `served` and hold until that vector changes or the stack is destroyed. A
// download name without a served face is passed over.
std::vector<const ServedFace*> Stack::ui_downloads() const {
  std::vector<const ServedFace*> out;
  for (const auto& name : downloads) {
    auto it = std::find_if(served.begin(), served.end(), [&](const ServedFace& f) { return face_name(f) == name; });
    if (it != served.end()) out.push_back(&*it);
  }
  return out;
}

}  // namespace tovrin_ui_contract::fonts::stack
