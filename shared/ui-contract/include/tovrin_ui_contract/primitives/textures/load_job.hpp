#pragma once
// The job a texture loader runs on one of its lanes, with the loader's cancel token, and what it
// hands back.

#include <gui/texture.hpp>

#include <expected>
#include <functional>
#include <variant>

#include <tovrin_host/queue.hpp>

#include "tovrin_ui_contract/primitives/textures/records.hpp"

namespace tovrin_ui_contract::primitives::textures::loader {

// A job that finished without a picture: the picture stays loading at its revision.
struct Pending {};
using LoadedPicture = std::variant<gui::ColorImage, Pending>;
using LoadResult = std::expected<LoadedPicture, LoadFailure>;
using LoadJob = std::move_only_function<LoadResult(const tovrin_host::queue::Cancel&)>;

}  // namespace tovrin_ui_contract::primitives::textures::loader
