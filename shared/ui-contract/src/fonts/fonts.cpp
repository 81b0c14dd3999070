/*
 * Translates font family references to and from the toolkit's families, and replaces the fonts of
 * a context. A load first reads facts about the stack from the definitions and stores them with
 * the context, then passes the definitions to the served fonts and to the toolkit. The definitions
 * are moved away at that last step, so everything that reads them has to come earlier.
 */
#include "tovrin_ui_contract/fonts/fonts.hpp"

#include <algorithm>

#include "tovrin_ui_contract/fonts/stack/install.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::fonts {

namespace toolkit_fonts = runtime::toolkit::fonts;
using runtime::toolkit::memory::Service;

FontRef FontRef::of(const gui::FontFamily& family) {
  switch (family.kind) {
    case gui::FontFamily::Kind::Proportional: return proportional();
    case gui::FontFamily::Kind::Monospace: return monospace();
    case gui::FontFamily::Kind::Name: return named(family.name);
  }
  // Reached only by a kind outside the enumerators; it falls back to proportional.
  return proportional();
}

bool FontRef::names(const gui::FontFamily& family) const {
  switch (kind) {
    case Kind::Proportional: return family.kind == gui::FontFamily::Kind::Proportional;
    case Kind::Monospace: return family.kind == gui::FontFamily::Kind::Monospace;
    case Kind::Named: return family.kind == gui::FontFamily::Kind::Name && name && *name == family.name;
  }
  return false;
}

// A Named reference without a name equals nothing, not even itself.
bool operator==(const FontRef& a, const FontRef& b) {
  if (a.kind != b.kind) return false;
  if (a.kind != FontRef::Kind::Named) return true;
  return a.name && b.name && *a.name == *b.name;
}

void load_with(const gui::Context& ctx, gui::FontDefinitions definitions,
               std::vector<std::shared_ptr<gui::FontProvider>> providers) {
  runtime::font_facts::StackFacts facts;
  // Being listed in the proportional family is not enough: the font data must be present too.
  if (auto it = definitions.families.find(gui::FontFamily::proportional()); it != definitions.families.end()) {
    facts.has_system_ui = std::find(it->second.begin(), it->second.end(), "system-ui") != it->second.end() &&
                          definitions.font_data.contains("system-ui");
  }
  facts.has_semibold = definitions.families.contains(gui::FontFamily::named("semibold"));
  // The providers passed in serve this measurement; those installed below come from the context's
  // own record.
  facts.row_height = toolkit_fonts::measure_row_height(definitions, std::move(providers), gui::FontFamily::proportional());

  Service<stack::install::State>::run(ctx, [&](stack::install::State& s) noexcept { s.facts = facts; });

  // The list is filled only while no providers are installed, so a later load leaves the installed
  // ones alone.
  auto [list, served] = Service<toolkit_fonts::Providers>::run(ctx, [](toolkit_fonts::Providers& p) noexcept {
    std::optional<std::vector<std::shared_ptr<gui::FontProvider>>> first;
    if (!p.installed) first = p.all();
    return std::pair{std::move(first), p.served};
  });
  served->set_interface(definitions);
  toolkit_fonts::set_definitions(ctx, std::move(definitions));
  if (list) toolkit_fonts::set_providers(ctx, std::move(*list));
  // Text laid out earlier in this pass used the old faces.
  if (runtime::frame::in_pass(ctx)) runtime::layout_memory::ask_discard(ctx);
}

}  // namespace tovrin_ui_contract::fonts
