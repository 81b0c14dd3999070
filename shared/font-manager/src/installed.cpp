/*
 * Groups a flat list of faces into families. Eligible faces are sorted by lowercased name and then
 * source, so the faces of a family become neighbours and one pass can gather them; each family's
 * faces are then sorted by style and stripped of repeats.
 */
#include "tovrin_font_manager/installed.hpp"

#include "ascii_case.hpp"

#include <tovrin_font_store/index.hpp>

#include <algorithm>
#include <utility>

namespace tovrin_font_manager::installed {
namespace {

bool same_face(const FaceInfo& a, const FaceInfo& b) {
  return a.path == b.path && a.index == b.index && a.coords == b.coords;
}

}  // namespace

std::vector<InstalledFamily> group(const std::vector<FaceInfo>& faces) {
  struct Keyed {
    std::string key;
    bool store;
    // Points into the caller's `faces`, which outlives this list; faces are copied only when
    // grouped.
    const FaceInfo* face;
  };
  std::vector<Keyed> kept;
  for (const auto& face : faces) {
    if (face.source != Source::System && face.source != Source::Store) continue;
    if (face.family.starts_with('.')) continue;
    kept.push_back({tovrin_font_store::index::lowercase(face.family), face.source == Source::Store, &face});
  }
  // False sorts before true, so a system family precedes the store family of the same name.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Keyed& a, const Keyed& b) { return std::tie(a.key, a.store) < std::tie(b.key, b.store); });

  std::vector<InstalledFamily> out;
  for (const auto& k : kept) {
    // The same name from two sources gives two families; the first face's spelling names the
    // family.
    if (out.empty() || out.back().source != k.face->source ||
        !detail::equal_ignoring_ascii_case(out.back().name, k.face->family))
      out.push_back(InstalledFamily{k.face->family, {}, k.face->source});
    out.back().faces.push_back(*k.face);
  }
  for (auto& family : out) {
    std::stable_sort(family.faces.begin(), family.faces.end(), [](const FaceInfo& a, const FaceInfo& b) {
      return std::tie(a.italic, a.weight, a.width) < std::tie(b.italic, b.weight, b.width);
    });
    std::vector<FaceInfo> unique;
    for (auto& face : family.faces)
      if (unique.empty() || !same_face(unique.back(), face)) unique.push_back(std::move(face));
    family.faces = std::move(unique);
  }
  return out;
}

}  // namespace tovrin_font_manager::installed
