#pragma once
// Rendering without a window, for tests and benchmarks: an OpenGL 3.3 core context on EGL's
// surfaceless platform (Mesa's software driver does), drawing into an off-screen framebuffer that
// is read back as an image.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "gui/gl_renderer.hpp"
#include "gui/output.hpp"
#include "gui/texture.hpp"

namespace gui::headless {

class Surface {
 public:
  // Fails with the reason when no surfaceless EGL display or GL 3.3 context can be had.
  static std::expected<Surface, std::string> create(std::uint32_t width, std::uint32_t height);

  Surface(Surface&&) noexcept;
  Surface& operator=(Surface&&) noexcept;
  ~Surface();

  std::array<std::uint32_t, 2> size() const;
  // Makes the surface's context current on this thread and binds its framebuffer.
  void make_current() const;
  void clear(Color32 color) const;
  gui::gl::Renderer& renderer();
  // Blocks until drawing is done and reads the framebuffer back, top row first.
  ColorImage read_pixels() const;
  // The same into the caller's image, whose storage is kept when it has the surface's size.
  void read_pixels_into(ColorImage& image) const;

  // Clears to `background`, draws one pass's output (its textures first) and reads it back.
  ColorImage render(const FullOutput& output, Color32 background, const TessellationOptions& options = {});
  // The same into the caller's image: a frame drawn again and again takes no new memory.
  void render_into(ColorImage& image, const FullOutput& output, Color32 background,
                   const TessellationOptions& options = {});

 private:
  struct Impl;
  explicit Surface(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace gui::headless
