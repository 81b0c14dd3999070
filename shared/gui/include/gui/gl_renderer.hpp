#pragma once
// Our own small OpenGL 3.3 core renderer: draws tessellated primitives into the bound framebuffer
// with premultiplied-alpha blending, one texture and one scissor rectangle per primitive (a frame's
// meshes go up in one upload; neighbours on one texture that their scissors do not cut share a
// draw). Needs a current GL context (functions are loaded through libepoxy) for every call,
// destruction included.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "gui/tessellator.hpp"
#include "gui/texture.hpp"

namespace gui::gl {

class Renderer {
 public:
  // Fails with a readable reason when the context is older than 3.3 or a shader will not build.
  static std::expected<Renderer, std::string> create();

  Renderer(Renderer&&) noexcept;
  Renderer& operator=(Renderer&&) noexcept;
  ~Renderer();

  // Uploads a whole texture or a region of one; a region of an unknown texture is ignored.
  void set_texture(TextureId id, const ImageDelta& delta);
  void free_texture(TextureId id);
  // A texture made by the application's own GL code, drawn through a user texture id.
  TextureId register_native_texture(std::uint32_t gl_name);

  // Draws the primitives into the bound framebuffer of `size_px` pixels; points are scaled by
  // `pixels_per_point`. Nothing is cleared. `unchanged` says that they are the very primitives of
  // the caller's last paint, as they were (`tessellate_layers_kept` made nothing): when this
  // renderer's last paint was of them, at this size and density, with no texture changed since,
  // their upload and draws are used again.
  void paint_primitives(std::array<std::uint32_t, 2> size_px, float pixels_per_point,
                        std::span<const ClippedPrimitive> primitives, bool unchanged = false);
  // Uploads the delta's textures, draws, then frees what the delta frees.
  void paint_and_update_textures(std::array<std::uint32_t, 2> size_px, float pixels_per_point,
                                 std::span<const ClippedPrimitive> primitives, const TexturesDelta& delta,
                                 bool unchanged = false);

  // What the last paint sent to GL: its draw calls, vertices and indices.
  struct FrameStats {
    std::size_t draws = 0;
    std::size_t vertices = 0;
    std::size_t indices = 0;
    bool uploaded = false;  // false when the upload of the paint before served again
  };
  FrameStats last_frame() const;

  std::size_t texture_count() const;
  // The largest texture side the GL context takes, for the platform's input.
  std::size_t max_texture_side() const;

 private:
  struct Impl;
  explicit Renderer(std::unique_ptr<Impl> impl);
  void warm_up();
  void build_draws(int width, int height, float pixels_per_point, std::span<const ClippedPrimitive> primitives);
  std::unique_ptr<Impl> impl_;
};

}  // namespace gui::gl
