#pragma once
// What a picture component asks of the frame: the pictures it builds or rasterises, kept per
// context in the frame's picture store and looked up by key and revision; the pictures an owner's
// loader fetches off the UI thread; and painting a stored picture into a rectangle. The store and
// the loader stay the framework's: an owner that fetches makes its `PictureLoader` with
// primitives/textures/loader.hpp.

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/texture.hpp>

#include <absl/functional/function_ref.h>

#include <cstdint>
#include <utility>
#include <variant>

#include "tovrin_ui_contract/primitives/draw.hpp"
#include "tovrin_ui_contract/primitives/textures/load_job.hpp"

namespace gui {
class Context;
class Painter;
}  // namespace gui
namespace tovrin_ui_contract::primitives::textures::loader {
template <class K>
struct TextureLoader;
}  // namespace tovrin_ui_contract::primitives::textures::loader

namespace tovrin_ui_contract::widget {

using primitives::textures::LoadFailure;
using primitives::textures::PlacedTexture;
using primitives::textures::Revision;
using primitives::textures::TextureState;
// A job a loader runs on one of its lanes, with the loader's cancel token, and what it hands back.
using PictureLoadJob = primitives::textures::loader::LoadJob;
using PictureLoadResult = primitives::textures::loader::LoadResult;
// An owner's loader of the pictures it names by a 64-bit id.
using PictureLoader = primitives::textures::loader::TextureLoader<std::uint64_t>;

// ---- The frame's pictures: built or rasterised by the components showing them ----
// A component's id and a key of its own.
using primitives::textures::PictureKey;
// The picture's state at the revision; marks it used in this frame.
TextureState picture_state(const gui::Context& ctx, const PictureKey& key, Revision revision);
// Stores the picture, reduced to the texture limit when larger.
PlacedTexture put_picture(const gui::Context& ctx, const PictureKey& key, Revision revision, gui::ColorImage image);
// Keeps the refusal at the revision, so that nothing makes the picture again until it changes.
void refuse_picture(const gui::Context& ctx, const PictureKey& key, Revision revision, LoadFailure failure);
// The stored picture at the revision, else `make()` (called with no lock held) stored.
PlacedTexture picture_or_make(const gui::Context& ctx, const PictureKey& key, Revision revision,
                              absl::FunctionRef<gui::ColorImage()> make);

// ---- Fetched pictures ----
// What an owner made of a request: a picture to store at once, a job for the loader, or nothing
// (the picture stays loading).
using MadePicture = std::variant<gui::ColorImage, PictureLoadJob, std::monostate>;
// The longest side the loader lets a request ask for: its limit rounded down to a multiple of
// `step`, and at least `step`.
std::uint32_t fetch_side_limit(const PictureLoader& loader, std::uint32_t step);
// The state of the picture `id` at the revision, after the loader's frame work and after asking
// for it unless it is stored, marked or already asked. Asking calls `make` within the loader's
// allowance of pictures made on the UI thread per frame (past it, a later frame asks again); a job
// is queued, and dropped unrun while measuring.
TextureState fetch_picture(const gui::Context& ctx, const PictureLoader& loader, std::uint64_t id, Revision revision,
                           absl::FunctionRef<MadePicture()> make);

// ---- Painting ----
// Paints the stored picture fitted into `rect` (snapped to pixels), on a transparency checkerboard
// when `checker`.
void paint_stored_picture(const gui::Painter& painter, const primitives::draw::Tokens& tokens,
                          primitives::draw::DataMode mode, gui::Rect rect, const PlacedTexture& placed, bool checker);

}  // namespace tovrin_ui_contract::widget
