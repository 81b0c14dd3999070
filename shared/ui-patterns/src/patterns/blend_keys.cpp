/*
 * Builds two command tables for choosing a blend mode from the keyboard, one that names a mode
 * directly and one that moves to the next or previous mode. Both are plain data passed through
 * build_defs, whose result goes to the caller unchanged. They share the "Application" scope and
 * the text-first routing, so a chord added to one table must not repeat a chord of the other.
 */
#include "patterns/blend_keys.hpp"

namespace tovrin_ui_patterns::patterns::blend_keys {

namespace registry = tovrin_ui_contract::runtime::commands::registry;

// Each letter from A to Z once, all with Shift and Alt; typed text comes first.
registry::Result<std::vector<registry::CommandDef>> BlendShortcut::defs() {
  constexpr std::string_view scope = "Application";
  // Fills the fourth field, which has to be written because the entries are positional and the
  // keys come after it.
  constexpr auto none = std::nullopt;
  constexpr auto text_first = registry::Routing::TextFirst;
  // The alphabet is used up, so another mode needs a different modifier or has to take a letter
  // from an existing one. Many letters are not the label's initial: Darken has K because D belongs
  // to Color Dodge.
  return registry::build_defs({
      {"blendMode.normal", "Normal", scope, none, {"Shift+Alt+N"}, text_first},
      {"blendMode.dissolve", "Dissolve", scope, none, {"Shift+Alt+I"}, text_first},
      {"blendMode.behind", "Behind", scope, none, {"Shift+Alt+Q"}, text_first},
      {"blendMode.clear", "Clear", scope, none, {"Shift+Alt+R"}, text_first},
      {"blendMode.pass_through", "Pass Through", scope, none, {"Shift+Alt+P"}, text_first},
      {"blendMode.darken", "Darken", scope, none, {"Shift+Alt+K"}, text_first},
      {"blendMode.multiply", "Multiply", scope, none, {"Shift+Alt+M"}, text_first},
      {"blendMode.color_burn", "Color Burn", scope, none, {"Shift+Alt+B"}, text_first},
      {"blendMode.linear_burn", "Linear Burn", scope, none, {"Shift+Alt+A"}, text_first},
      {"blendMode.lighten", "Lighten", scope, none, {"Shift+Alt+G"}, text_first},
      {"blendMode.screen", "Screen", scope, none, {"Shift+Alt+S"}, text_first},
      {"blendMode.color_dodge", "Color Dodge", scope, none, {"Shift+Alt+D"}, text_first},
      {"blendMode.linear_dodge", "Linear Dodge", scope, none, {"Shift+Alt+W"}, text_first},
      {"blendMode.overlay", "Overlay", scope, none, {"Shift+Alt+O"}, text_first},
      {"blendMode.soft_light", "Soft Light", scope, none, {"Shift+Alt+F"}, text_first},
      {"blendMode.hard_light", "Hard Light", scope, none, {"Shift+Alt+H"}, text_first},
      {"blendMode.vivid_light", "Vivid Light", scope, none, {"Shift+Alt+V"}, text_first},
      {"blendMode.linear_light", "Linear Light", scope, none, {"Shift+Alt+J"}, text_first},
      {"blendMode.pin_light", "Pin Light", scope, none, {"Shift+Alt+Z"}, text_first},
      {"blendMode.hard_mix", "Hard Mix", scope, none, {"Shift+Alt+L"}, text_first},
      {"blendMode.difference", "Difference", scope, none, {"Shift+Alt+E"}, text_first},
      {"blendMode.exclusion", "Exclusion", scope, none, {"Shift+Alt+X"}, text_first},
      {"blendMode.hue", "Hue", scope, none, {"Shift+Alt+U"}, text_first},
      {"blendMode.saturation", "Saturation", scope, none, {"Shift+Alt+T"}, text_first},
      {"blendMode.color", "Color", scope, none, {"Shift+Alt+C"}, text_first},
      {"blendMode.luminosity", "Luminosity", scope, none, {"Shift+Alt+Y"}, text_first},
  });
}

// These chords leave out Alt, which keeps them apart from the letter table. On a US keyboard
// Shift+= types a plus sign and Shift+- an underscore, so without text-first routing they could
// get in the way of typing.
registry::Result<std::vector<registry::CommandDef>> BlendStep::defs() {
  constexpr std::string_view scope = "Application";
  constexpr auto text_first = registry::Routing::TextFirst;
  return registry::build_defs({
      {"blendMode.next", "Next Blend Mode", scope, std::nullopt, {"Shift+="}, text_first},
      {"blendMode.previous", "Previous Blend Mode", scope, std::nullopt, {"Shift+-"}, text_first},
  });
}

}  // namespace tovrin_ui_patterns::patterns::blend_keys
