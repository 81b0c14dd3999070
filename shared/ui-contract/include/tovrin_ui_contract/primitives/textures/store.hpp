#pragma once
// Pictures that components show, kept as toolkit textures per context: named by a key and the
// revision the caller wants, large ones in textures of their own, small ones packed into at most
// four square atlas pages. Every image is limited to the GPU's texture side, the store to a byte
// budget and an entry count; what the current or previous frame used is never evicted. Textures
// are released only after the store's lock is let go.

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/texture.hpp>

#include <absl/functional/function_ref.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "tovrin_ui_contract/primitives/textures/records.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::primitives::textures {

namespace limits {
// Box-averaged by `factor` (at least 1): ceil(w / f) x ceil(h / f) pixels, edge blocks smaller, each
// channel averaged as stored and rounded.
gui::ColorImage reduce_image(const gui::ColorImage& image, std::uint32_t factor);
}  // namespace limits

namespace store {

// side x side transparent pixels.
gui::ColorImage blank_page(std::uint32_t side);

// What a store holds now, for the loader's upload allowance and for inspection.
struct StoreStats {
  std::uint64_t upload_frame = 0;
  std::uint64_t upload_count = 0;
  std::uint64_t upload_bytes = 0;
  std::uint64_t used_bytes = 0;
  std::uint64_t entries = 0;
  std::uint64_t pages = 0;
};

// The configuration of one store; callers pass the same one for an `id` on every call.
template <class K>
struct TextureStore {
  bool atlas = false;
  std::uint32_t atlas_max_side = 0;
  std::uint64_t max_bytes = 0;
  std::uint64_t max_entries = 0;
  std::uint64_t max_uploads_per_frame = 0;
  std::uint64_t max_upload_bytes_per_frame = 0;
  gui::TextureOptions options{};
  std::shared_ptr<const std::string> name = std::make_shared<const std::string>("tovrin_ui/pictures");
  std::uint64_t id = 0;

  // The key's state at the revision; marks the entry (and its page) used in this frame.
  TextureState state(const gui::Context& ctx, const K& key, Revision revision) const;
  // Stores the image for the key, reduced to the texture limit when larger.
  PlacedTexture put(const gui::Context& ctx, const K& key, Revision revision, gui::ColorImage image) const;
  void put_marker(const gui::Context& ctx, const K& key, Revision revision, Marker marker) const;
  // The stored picture at the revision, else `make()` (called with no lock held) put.
  PlacedTexture get_or_put(const gui::Context& ctx, const K& key, Revision revision,
                           absl::FunctionRef<gui::ColorImage()> make) const;
  StoreStats stats(const gui::Context& ctx) const;
};

extern template struct TextureStore<std::uint64_t>;
extern template struct TextureStore<PictureKey>;

}  // namespace store

}  // namespace tovrin_ui_contract::primitives::textures
