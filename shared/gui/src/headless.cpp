/*
 * Draws GUI output without a window, in an OpenGL 3.3 core context on EGL's surfaceless platform,
 * and reads the pixels back. Surface::create() builds the context, then the framebuffer, then the
 * renderer, each needing the one before. draw() clears, tessellates and paints; paint(), render()
 * and render_into() wrap it. Surfaces share one EGL display, but each has its own context, which
 * has to be current before any GL call.
 */
#include "gui/headless.hpp"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <fmt/format.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "gui/kept_tessellation.hpp"

namespace gui::headless {

namespace {

// One display for the process: initialising it again per surface is slow and gains nothing.
std::expected<EGLDisplay, std::string> display() {
  static std::once_flag once;
  static EGLDisplay shared = EGL_NO_DISPLAY;
  static std::string failure;
  std::call_once(once, [] {
    // Asked without a display, this queries the client extensions, which must be known before a
    // platform display can be requested.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
      failure = "EGL offers no surfaceless platform (Mesa's EGL is needed)";
      return;
    }
    EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (d == EGL_NO_DISPLAY || eglInitialize(d, &major, &minor) == EGL_FALSE) {
      failure = fmt::format("the surfaceless EGL display cannot be initialised (error {:#x})", eglGetError());
      return;
    }
    // Set only once initialisation has succeeded, so any other value than EGL_NO_DISPLAY is ready
    // for use.
    shared = d;
  });
  if (shared == EGL_NO_DISPLAY) return std::unexpected(failure);
  return shared;
}

}  // namespace

struct Surface::Impl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  GLuint framebuffer = 0;
  GLuint color = 0;
  std::array<std::uint32_t, 2> size{0, 0};
  std::unique_ptr<gui::gl::Renderer> renderer;
  // Kept between frames, so a steady frame's shapes and read-back rows reuse their storage.
  std::vector<ClippedPrimitive> primitives;
  // Describes `primitives`, so the two may only change together, as they do in draw().
  KeptLayers kept;  // what `primitives` were made of
  std::vector<Color32> row;

  // There is no window surface, so the framebuffer object is the only thing to draw to. It is
  // bound again each time in case other code has bound another one.
  void make_current() const {
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  }

  // Also cleans up after a create() that stopped halfway, hence the checks for zero. Without a
  // context no GL object was made.
  ~Impl() {
    if (context == EGL_NO_CONTEXT) return;
    make_current();
    // Members are destroyed after this body, when the context is gone, so the renderer has to go
    // here while it is still current.
    renderer.reset();
    if (color != 0) glDeleteRenderbuffers(1, &color);
    if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
    // A context that is still current would not be destroyed until it is released.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
  }
};

Surface::Surface(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is a complete type, as unique_ptr needs to delete it. A moved-from
// surface holds no Impl and may only be assigned to or destroyed.
Surface::Surface(Surface&&) noexcept = default;
Surface& Surface::operator=(Surface&&) noexcept = default;
Surface::~Surface() = default;

std::expected<Surface, std::string> Surface::create(std::uint32_t width, std::uint32_t height) {
  // The largest surface, 16384 by 16384, takes 1 GiB at 4 bytes a pixel, and as much again for an
  // image read back from it.
  if (width == 0 || height == 0 || width > 16384 || height > 16384) {
    return std::unexpected(fmt::format("a surface of {}×{} pixels cannot be made", width, height));
  }
  auto d = display();
  if (!d) return std::unexpected(d.error());
  // Each early return below destroys this, which releases whatever has been made so far.
  auto impl = std::make_unique<Impl>();
  impl->display = *d;
  impl->size = {width, height};
  // Has to come before eglCreateContext, which makes a context for the bound API; EGL starts out
  // with OpenGL ES.
  if (eglBindAPI(EGL_OPENGL_API) == EGL_FALSE) return std::unexpected(std::string("EGL cannot bind desktop OpenGL"));
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               3,
                               EGL_CONTEXT_MINOR_VERSION,
                               3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  impl->context = eglCreateContext(*d, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (impl->context == EGL_NO_CONTEXT) {
    return std::unexpected(fmt::format("no OpenGL 3.3 core context (EGL error {:#x})", eglGetError()));
  }
  if (eglMakeCurrent(*d, EGL_NO_SURFACE, EGL_NO_SURFACE, impl->context) == EGL_FALSE) {
    return std::unexpected(fmt::format("the context cannot be made current (EGL error {:#x})", eglGetError()));
  }
  glGenFramebuffers(1, &impl->framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, impl->framebuffer);
  glGenRenderbuffers(1, &impl->color);
  glBindRenderbuffer(GL_RENDERBUFFER, impl->color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, impl->color);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    return std::unexpected(std::string("the off-screen framebuffer is incomplete"));
  }
  // Made last, with the new context current, which it still is when create() returns.
  auto renderer = gui::gl::Renderer::create();
  if (!renderer) return std::unexpected(renderer.error());
  impl->renderer = std::make_unique<gui::gl::Renderer>(std::move(*renderer));
  return Surface(std::move(impl));
}

std::array<std::uint32_t, 2> Surface::size() const { return impl_->size; }

void Surface::make_current() const { impl_->make_current(); }

void Surface::clear(Color32 c) const {
  make_current();
  // glClear respects the scissor box, so one left over from earlier drawing would confine the
  // clear to a part of the surface.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(static_cast<float>(c.r) / 255.0F, static_cast<float>(c.g) / 255.0F, static_cast<float>(c.b) / 255.0F,
               static_cast<float>(c.a) / 255.0F);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Does not make the context current: call make_current() before using the renderer directly.
gui::gl::Renderer& Surface::renderer() { return *impl_->renderer; }

ColorImage Surface::read_pixels() const {
  ColorImage img;
  read_pixels_into(img);
  return img;
}

// Resizes the caller's image to the surface, so an image passed again at the same size keeps its
// storage.
void Surface::read_pixels_into(ColorImage& image) const {
  make_current();
  glFinish();
  const auto [w, h] = impl_->size;
  image.size = {w, h};
  image.pixels.resize(static_cast<std::size_t>(w) * h);
  // Rows must follow each other without padding, as the swap below steps by exactly w pixels.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
  // GL's first row is the bottom one: swap the rows end for end, in place, through one kept row.
  auto& spare = impl_->row;
  spare.resize(w);
  const std::size_t bytes = static_cast<std::size_t>(w) * sizeof(Color32);
  // With 5 rows this swaps 0 with 4 and 1 with 3, then stops at the middle row, so memcpy never
  // gets the same row twice. A single row is left alone.
  for (std::size_t top = 0, bottom = h; top + 1 < bottom; ++top) {
    --bottom;
    Color32* a = image.pixels.data() + top * w;
    Color32* b = image.pixels.data() + bottom * w;
    std::memcpy(spare.data(), a, bytes);
    std::memcpy(a, b, bytes);
    std::memcpy(b, spare.data(), bytes);
  }
}

ColorImage Surface::render(const FullOutput& output, Color32 background, const TessellationOptions& options) {
  ColorImage img;
  render_into(img, output, background, options);
  return img;
}

void Surface::render_into(ColorImage& image, const FullOutput& output, Color32 background,
                          const TessellationOptions& options) {
  draw(output, background, options);
  read_pixels_into(image);
}

// Reads nothing back, but returns only when GL has finished drawing.
void Surface::paint(const FullOutput& output, Color32 background, const TessellationOptions& options) {
  draw(output, background, options);
  glFinish();
}

void Surface::draw(const FullOutput& output, Color32 background, const TessellationOptions& options) {
  // Also makes this surface's context current for the painting below.
  clear(background);
  const bool remade =
      tessellate_layers_kept(output.pixels_per_point, options, output.layers, impl_->kept, impl_->primitives);
  // The texture changes are passed on at every draw, even when the primitives were kept.
  impl_->renderer->paint_and_update_textures(impl_->size, output.pixels_per_point, impl_->primitives,
                                             output.textures_delta, !remade);
}

}  // namespace gui::headless
