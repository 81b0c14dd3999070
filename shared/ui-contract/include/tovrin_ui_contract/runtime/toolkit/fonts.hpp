#pragma once
// The framework's fonts reach the toolkit here: the fonts plug-in with its begin-of-pass steps and
// the output hook that drives the on-demand fallback faces, the context's provider list with its
// served-face provider, and the toolkit's font calls the font modules make. The font modules name
// the toolkit's font types through this header.

#include <gui/fonts.hpp>

#include <cstdint>

#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::fonts {

// A font step run with the context at the beginning of every pass.
using Step = void (*)(const gui::Context&);

// The context's begin-of-pass steps, in registration order, each listed once.
struct Steps {
  std::vector<Step> list{};
};

// A face served under a family name, with the served families it falls back to.
struct ServedFace {
  gui::FontData data{};
  std::vector<std::string> fallbacks{};
  // The interface faces follow the fallbacks.
  bool chain_interface = false;
};

// Faces served at run time under family names (document faces). It keeps the interface list: the
// faces of the installed proportional family, with the on-demand faces appended as they come, for
// faces served under a family name to fall back on.
class Served final : public gui::FontProvider {
 public:
  // Serves the face under the name, replacing one of the same name.
  void serve(std::string name, ServedFace face);
  // Whether a face is served under the name.
  bool serves(std::string_view name) const;
  // Stops serving the names; the toolkit lets go of them at the next provider reload.
  void remove(std::span<const std::string> names);

  // Replaces the interface list by the faces of the definitions' proportional family that have data.
  void set_interface(const gui::FontDefinitions& definitions);
  // Appends to the interface list when it is present.
  void append_interface(gui::FontInsert insert);
  std::optional<std::vector<gui::FontInsert>> interface() const;

  // A served family: its face, then its served fallbacks, then (when chained) the interface faces.
  std::vector<gui::FontInsert> fonts_for_family(const gui::FontFamily& family) override;

 private:
  // Taken before the interface lock when both are held.
  mutable std::shared_mutex faces_mutex_;
  std::map<std::string, ServedFace, std::less<>> faces_{};
  mutable std::shared_mutex interface_mutex_;
  std::optional<std::vector<gui::FontInsert>> interface_{};
};

// The context's font providers: those the font stack registered, then the served provider.
struct Providers {
  std::vector<std::shared_ptr<gui::FontProvider>> registered{};
  // Set the first time the full list was made for the toolkit.
  bool installed = false;
  // Made with the record and never replaced.
  std::shared_ptr<Served> served = std::make_shared<Served>();
  // A reload of the providers: none, scheduled for `reload_frame`, or being handed over now.
  enum class Reload : std::uint8_t { None, Scheduled, InProgress };
  Reload reload = Reload::None;
  std::uint64_t reload_frame = 0;

  // The registered providers, then the served one; marks the list installed.
  std::vector<std::shared_ptr<gui::FontProvider>> all();
};

// Registers the fonts plug-in with the context unless it is there.
void ensure_plugin(const gui::Context& ctx);
// Adds a step unless it is listed, then makes sure the plug-in runs the steps.
void on_begin_pass(const gui::Context& ctx, Step step);
// Hands the full provider list to the toolkit, which asks its providers again.
void reload_providers(const gui::Context& ctx);
// A reload is under way, or scheduled for frame `frame` or a later one: served faces may not show yet.
bool reloading(const gui::Context& ctx, std::uint64_t frame);
std::shared_ptr<Served> served(const gui::Context& ctx);
// Serves a face under a named family (any other family is refused with false); the toolkit gets it
// when it next builds the family. With `chain_interface`, the interface list is taken from the
// context's fonts when there is none yet.
bool serve_face(const gui::Context& ctx, const gui::FontFamily& family, gui::FontData data, bool chain_interface,
                std::vector<std::string> fallbacks);
// Repaints every viewport the context knows, so that changed fonts show.
void wake(const gui::Context& ctx);

// ---- The toolkit's font calls ----

// Replaces the context's faces and family lists.
void set_definitions(const gui::Context& ctx, gui::FontDefinitions definitions);
void set_providers(const gui::Context& ctx, std::vector<std::shared_ptr<gui::FontProvider>> providers);
gui::FontDefinitions definitions(const gui::Context& ctx);
bool has_font_data(const gui::Context& ctx, const std::string& name);
bool has_glyph(const gui::Context& ctx, const gui::FontFamily& family, char32_t c);
// Whether the family's own first face draws every character of the text, its fallbacks aside; none
// while the family has no face yet.
std::optional<bool> first_face_covers(const gui::Context& ctx, const gui::FontFamily& family, std::string_view text);
// The characters the family's first face maps, in code point order.
std::vector<char32_t> first_face_characters(const gui::Context& ctx, const gui::FontFamily& family);
void add_font(const gui::Context& ctx, gui::FontInsert insert);
// The family's row height per unit of font size, measured at size 100 and one pixel per point in a
// throw-away font system (texture side 2048) made from the definitions and providers.
float measure_row_height(gui::FontDefinitions definitions, std::vector<std::shared_ptr<gui::FontProvider>> providers,
                         const gui::FontFamily& family);

}  // namespace tovrin_ui_contract::runtime::toolkit::fonts
