// The toolkit side of the fitting: font data in, face settings out, and the stack's rows.

#include <memory>

#include "fonts/stack/fit.hpp"
#include "tovrin_ui_contract/fonts/stack/stack.hpp"

namespace tovrin_ui_contract::fonts::stack {

namespace fit {

void into_row(const gui::FontData& base, gui::FontData& face) {
  if (!base.bytes || !face.bytes) return;
  const Settings base_settings{base.tweak.scale, base.tweak.y_offset_factor, base.tweak.y_offset, base.tweak.on_baseline};
  const auto s = fitted({base.bytes->span(), base.index}, base_settings, {face.bytes->span(), face.index});
  if (!s) return;
  face.tweak.scale = s->scale;
  face.tweak.y_offset_factor = s->y_offset_factor;
  face.tweak.y_offset = s->y_offset;
  face.tweak.on_baseline = s->on_baseline;
}

}  // namespace fit

void Stack::fit_into_rows(std::span<const std::string> names) {
  const auto list = definitions.families.find(gui::FontFamily::proportional());
  if (list == definitions.families.end()) return;
  const std::string* base_name = nullptr;
  for (const auto& name : list->second) {
    if (name == "system-ui" && !definitions.font_data.contains(name)) continue;
    base_name = &name;
    break;
  }
  if (base_name == nullptr) return;
  const auto base_it = definitions.font_data.find(*base_name);
  if (base_it == definitions.font_data.end() || !base_it->second) return;
  // A copy: the base face's own entry is never fitted, but the map may rehang its nodes meanwhile.
  const gui::FontData base = *base_it->second;

  auto leads_a_family = [&](const std::string& name) {
    for (const auto& [family, faces] : definitions.families) {
      if (!faces.empty() && faces.front() == name) return true;
    }
    return false;
  };
  for (const auto& name : names) {
    if (leads_a_family(name)) continue;
    if (auto it = definitions.font_data.find(name); it != definitions.font_data.end() && it->second) {
      // Data shared with an installed context is copied, never changed in place.
      gui::FontData own = *it->second;
      fit::into_row(base, own);
      it->second = std::make_shared<const gui::FontData>(std::move(own));
    }
    if (auto it = faces.faces.find(name); it != faces.faces.end()) {
      gui::FontData own = it->second;
      fit::into_row(base, own);
      faces.insert(name, std::move(own));
    }
  }
}

}  // namespace tovrin_ui_contract::fonts::stack
