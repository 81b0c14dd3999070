#pragma once
// The built UI font stack: every face the framework's own texts may be drawn with, each family's
// face list and fallback chain, the families' regular weights and the faces the application serves
// on demand. Installing it hands definitions and providers to a toolkit context and keeps that up
// to date as served faces arrive.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_fonts_build/faces.hpp>

#include "tovrin_ui_contract/fonts/faces.hpp"

namespace tovrin_ui_contract::fonts::served::loader {
class FontFetcher;
class Loader;
}  // namespace tovrin_ui_contract::fonts::served::loader

namespace tovrin_ui_contract::fonts::stack {

using tovrin_fonts_build::ServedFace;

// "{} {}" over the face's family and style: how lists, chains and downloads name it.
std::string face_name(const ServedFace& face);

// A value: installing never changes it, and copies share only face bytes, font data, the
// provider and the fetcher.
struct Stack {
  std::string language{};
  std::vector<std::pair<std::string, std::vector<std::string>>> languages{};
  // Regular weight per family; 400 for a family without an entry.
  faces::Weights weights{};
  std::vector<ServedFace> served{};
  // Served faces the UI languages need, fetched at installation.
  std::vector<std::string> downloads{};
  // The East Asian faces fitted into the proportional row.
  std::vector<std::string> rows{};
  gui::FontDefinitions definitions{};
  faces::FaceList faces{};
  std::shared_ptr<gui::FontProvider> provider{};
  std::shared_ptr<served::loader::FontFetcher> fetcher{};
  // Served faces that arrive are never fitted into rows.
  bool skip_row_fit = false;
  // The system UI placeholders are still to be settled.
  bool system_ui_pending = false;
  // Unset: no application providers; the toolkit gets the installed-faces provider alone.
  std::optional<bool> split_fallbacks{};

  // Installs the stack into the context, fetching the served faces the UI languages need.
  void install(const gui::Context& ctx) const;
  // Hands definitions and providers to the context, with the loader behind the installed faces.
  void install_faces(const gui::Context& ctx, std::shared_ptr<served::loader::Loader> loader) const;
  // Drops the system UI placeholders that have no font data.
  void provide_system_ui();
  // Puts an arrived served face into every list and chain that names it, at each family's weight.
  void provide_fetched(std::string_view family, std::string_view style, std::shared_ptr<const gui::FontBytes> bytes);
  // The served faces named in `downloads`, in order.
  std::vector<const ServedFace*> ui_downloads() const;
  // Fits each named face into the proportional family's row.
  void fit_into_rows(std::span<const std::string> names);
};

}  // namespace tovrin_ui_contract::fonts::stack
