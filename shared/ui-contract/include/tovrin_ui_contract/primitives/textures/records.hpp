#pragma once
// What a texture store hands back, apart from the store itself: the revision a caller asks for,
// where a stored picture lies, a key's state, the markers of a load under way or failed, and the
// key of a picture a component builds.

#include <gui/id.hpp>
#include <gui/texture.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tovrin_ui_contract::primitives::textures {

// The content version a caller wants; only compared.
using Revision = std::uint64_t;

// A picture a component builds or rasterises: the component's id and a key of its own.
using PictureKey = std::pair<gui::Id, std::uint64_t>;

// Why a load ended without a picture.
struct LoadFailure {
  enum class Kind : std::uint8_t {
    Unreadable = 0,   // the source could not be read
    Unsupported = 1,  // the source is of a kind the job cannot decode
    Panicked = 2,     // the job threw
    Message = 3,      // see `message`
  };
  Kind kind = Kind::Unreadable;
  std::string message{};
  friend bool operator==(const LoadFailure&, const LoadFailure&) = default;
};

// Where a stored picture's pixels lie inside its texture.
struct PlacedTexture {
  gui::TextureId texture{};
  std::array<std::uint32_t, 2> size{};          // the stored pixels
  std::array<std::uint32_t, 2> position{};      // of those pixels in the texture
  std::array<std::uint32_t, 2> texture_size{};  // of the whole texture
  friend bool operator==(const PlacedTexture&, const PlacedTexture&) = default;
};

struct TextureState {
  enum class Kind : std::uint8_t {
    Ready,    // stored at the asked revision
    Stale,    // stored at another revision: shown while the new one is made
    Loading,  // a loading marker at the asked revision
    Failed,   // a failure marker at the asked revision
    Absent,   // nothing usable
  };
  Kind kind = Kind::Absent;
  std::optional<PlacedTexture> placed{};
  std::optional<LoadFailure> failure{};
};

// The marker `put_marker` records.
struct LoadingMark {};
using Marker = std::variant<LoadingMark, LoadFailure>;

}  // namespace tovrin_ui_contract::primitives::textures
