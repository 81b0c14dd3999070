/*
 * Draws batches of textured, clipped triangle meshes through one OpenGL 3.3 shader program, and
 * keeps the textures they name. Creation builds the GL objects and paints a tiny frame to warm the
 * driver up. After that, texture changes go into a map from id to GL name, and a paint turns its
 * primitives into merged draws over one shared vertex and index buffer, then issues them. The
 * draws hold raw GL names, so a texture change marks them stale and the next paint rebuilds them;
 * otherwise a caller that reports its primitives unchanged gets the old buffers drawn again. The
 * code issues GL calls throughout, teardown included, so the context must be current.
 */
#include "gui/gl_renderer.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>
#include <tovrin_log/log.hpp>

namespace gui::gl {

namespace {

const tovrin_log::Logger GL_LOG{"gui::gl"};

// Two floats of position, two of uv and four colour bytes make 8 + 8 + 4 = 20 bytes. Padding or a
// new field would shift the stride and offsets that create() hands to GL.
static_assert(sizeof(Color32) == 4 && sizeof(Vertex) == 20, "vertices go to the GPU as they are");

// Positions come in points with y downwards. On a screen 1280 points wide, x = 640 gives 2 * 640 /
// 1280 - 1 = 0, the middle; y = 0 gives 1, the top edge in clip space.
constexpr const char* VERTEX_SHADER = R"(#version 330 core
uniform vec2 u_screen_size;
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
out vec2 v_uv;
out vec4 v_color;
void main() {
  gl_Position = vec4(2.0 * a_pos.x / u_screen_size.x - 1.0, 1.0 - 2.0 * a_pos.y / u_screen_size.y, 0.0, 1.0);
  v_uv = a_uv;
  v_color = a_color;
}
)";

// Colours and texels are both premultiplied, so their product is too.
constexpr const char* FRAGMENT_SHADER = R"(#version 330 core
uniform sampler2D u_sampler;
in vec2 v_uv;
in vec4 v_color;
out vec4 f_color;
void main() {
  f_color = v_color * texture(u_sampler, v_uv);
}
)";

// The lowest bit holds the kind, so equal values of different kinds stay apart: value 3 becomes 7
// for User and 6 otherwise. The shift drops the value's top bit, so ids have to differ in the
// lower 63.
std::uint64_t key_of(TextureId id) { return (id.value << 1U) | (id.kind == TextureId::Kind::User ? 1U : 0U); }

GLint filter_of(TextureFilter f) { return f == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR; }

GLint wrap_of(TextureWrap w) {
  switch (w) {
    case TextureWrap::Repeat: return GL_REPEAT;
    case TextureWrap::MirroredRepeat: return GL_MIRRORED_REPEAT;
    case TextureWrap::ClampToEdge: break;
  }
  return GL_CLAMP_TO_EDGE;
}

// On success the caller owns the shader and has to delete it; on failure it is deleted here and
// the error carries the driver's log, cut to what fits in 1024 bytes.
std::expected<GLuint, std::string> compile(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == 0) {
    std::string log(1024, '\0');
    GLsizei len = 0;
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), &len, log.data());
    // GL reports the length without the terminating zero, so this drops both the terminator and
    // the unused rest of the buffer.
    log.resize(static_cast<std::size_t>(len));
    glDeleteShader(shader);
    return std::unexpected(fmt::format("the shader does not compile: {}", log));
  }
  return shader;
}

}  // namespace

struct Renderer::Impl {
  GLuint program = 0;
  GLuint vao = 0;
  GLuint vbo = 0;
  GLuint ebo = 0;
  GLint u_screen_size = -1;
  GLint u_sampler = -1;
  struct Texture {
    GLuint name = 0;
    // False for the built-in white texture and for names registered from outside: neither
    // free_texture nor the loop in the destructor deletes those, and they cannot be grown, since
    // growing deletes the old name.
    bool owned = true;
    std::array<std::size_t, 2> size{0, 0};
    // Texel (0, 0) is opaque white and sampled alone at uv (0, 0): plain fills draw from it as
    // from the white texture, in the same draw as the texture's own meshes.
    bool white_corner = false;
    // Records only what the texel holds, while white_corner also depends on wrap and mipmaps. Kept
    // apart so that an update which leaves the corner alone can still work out white_corner again
    // from its own options.
    bool white_texel = false;
  };
  std::unordered_map<std::uint64_t, Texture> textures;
  GLuint white = 0;  // stands in for the default texture until one is uploaded
  std::uint64_t next_user = 0;
  // One frame's vertices and indices, sent in one upload, and the draws over them; kept between
  // frames so a steady frame takes no memory.
  struct Draw {
    GLuint texture = 0;
    bool white_corner = false;       // the texture draws plain fills too
    bool plain = false;              // every mesh in it samples only the white texel
    std::array<float, 4> scissor{};  // x0, y0, x1, y1 in pixels, rows from the top
    bool contained = false;          // nothing drawn reaches past the scissor
    std::size_t first = 0;           // in indices
    std::size_t count = 0;
  };
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<Draw> draws;
  // What the upload and the draws above were made of, for a paint of the same primitives again.
  struct Uploaded {
    // While this is false the stored draws may name deleted or replaced textures and must not be
    // issued again.
    bool valid = false;  // cleared by every change of textures
    std::array<std::uint32_t, 2> size{0, 0};
    float pixels_per_point = 0.0F;
    // Only compared, never followed: the primitives belong to the caller and may be gone by the
    // next paint.
    const ClippedPrimitive* data = nullptr;
    std::size_t count = 0;
    bool sent = false;  // by the last paint
  } uploaded;

  // Also cleans up after a create() that fails halfway, which is why each name is tested for zero.
  // The white texture is not in the map, so it is deleted on its own.
  ~Impl() {
    for (auto& [key, t] : textures) {
      if (t.owned) glDeleteTextures(1, &t.name);
    }
    if (white != 0) glDeleteTextures(1, &white);
    if (ebo != 0) glDeleteBuffers(1, &ebo);
    if (vbo != 0) glDeleteBuffers(1, &vbo);
    if (vao != 0) glDeleteVertexArrays(1, &vao);
    if (program != 0) glDeleteProgram(program);
  }

  // Null means there is nothing to draw with, and build_draws skips the mesh. The default id falls
  // back to the white texture both before its first upload and after it is freed. The pointer
  // leads into the map, so it must not be kept across an erase of that entry.
  const Texture* texture(TextureId id) const {
    auto it = textures.find(key_of(id));
    if (it != textures.end()) return &it->second;
    return id == DEFAULT_TEXTURE ? &white_texture : nullptr;
  }
  Texture white_texture;
};

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;
// The special members are defined here because unique_ptr needs the complete Impl to delete it.
Renderer::~Renderer() = default;

std::expected<Renderer, std::string> Renderer::create() {
  // The version comes as major * 10 + minor, so 33 is 3.3 and 21 prints as 2.1.
  if (epoxy_gl_version() < 33) {
    return std::unexpected(fmt::format("OpenGL 3.3 is needed; the context offers {}.{}", epoxy_gl_version() / 10,
                                       epoxy_gl_version() % 10));
  }
  auto impl = std::make_unique<Impl>();
  auto vs = compile(GL_VERTEX_SHADER, VERTEX_SHADER);
  if (!vs) return std::unexpected(vs.error());
  auto fs = compile(GL_FRAGMENT_SHADER, FRAGMENT_SHADER);
  if (!fs) {
    glDeleteShader(*vs);
    return std::unexpected(fs.error());
  }
  impl->program = glCreateProgram();
  glAttachShader(impl->program, *vs);
  glAttachShader(impl->program, *fs);
  glLinkProgram(impl->program);
  // An attached shader is only marked for deletion and goes away with the program, so neither
  // needs tracking from here on, even when the link fails.
  glDeleteShader(*vs);
  glDeleteShader(*fs);
  GLint linked = 0;
  glGetProgramiv(impl->program, GL_LINK_STATUS, &linked);
  if (linked == 0) return std::unexpected(std::string("the shader program does not link"));
  impl->u_screen_size = glGetUniformLocation(impl->program, "u_screen_size");
  impl->u_sampler = glGetUniformLocation(impl->program, "u_sampler");

  glGenVertexArrays(1, &impl->vao);
  glGenBuffers(1, &impl->vbo);
  glGenBuffers(1, &impl->ebo);
  glBindVertexArray(impl->vao);
  glBindBuffer(GL_ARRAY_BUFFER, impl->vbo);
  // The element buffer binding is part of the vertex array's state, so the vertex array has to be
  // bound first. Unbinding it after the setup keeps later buffer binds from changing it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, impl->ebo);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, uv)));
  glEnableVertexAttribArray(2);
  // Normalised, so a byte of 255 reaches the shader as 1.0 and 51 as 0.2.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(offsetof(Vertex, color)));
  glBindVertexArray(0);

  const std::array<std::uint8_t, 4> white{255, 255, 255, 255};
  glGenTextures(1, &impl->white);
  glBindTexture(GL_TEXTURE_2D, impl->white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
  // Not owned, because the destructor deletes this name through the white field. Its white_corner
  // is true, as its single texel is opaque white.
  impl->white_texture = {impl->white, false, {1, 1}, true};
  Renderer renderer(std::move(impl));
  renderer.warm_up();
  return renderer;
}

// Drivers such as Mesa's compile a shader for the state it is drawn with at its first draw: a
// colour and a coverage texture drawn here, into a texel of our own, take that off the first
// frame's path.
void Renderer::warm_up() {
  GLint draw_before = 0;
  GLint read_before = 0;
  // Draw and read framebuffers can be bound separately, and binding GL_FRAMEBUFFER below replaces
  // both, so each is saved and put back on its own.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_before);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_before);
  GLuint target = 0;
  GLuint fbo = 0;
  glGenTextures(1, &target);
  glBindTexture(GL_TEXTURE_2D, target);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);

  // Registered ids count up from 0, so the largest value stays clear of them.
  const TextureId coverage{TextureId::Kind::User, ~std::uint64_t{0}};
  auto texel = std::make_shared<AlphaImage>(AlphaImage{{1, 1}, {255}});
  set_texture(coverage, {.alpha = std::move(texel)});
  const Vertex corner{{0, 0}, {0, 0}, Color32{255, 255, 255, 255}};
  ClippedPrimitive prims[2];
  for (auto& p : prims) {
    p.clip_rect = {{0, 0}, {1, 1}};
    p.mesh.vertices = {corner, corner, corner};
    p.mesh.vertices[1].pos = {1, 0};
    p.mesh.vertices[2].pos = {0, 1};
    p.mesh.indices = {0, 1, 2};
  }
  prims[0].mesh.texture = DEFAULT_TEXTURE;
  prims[1].mesh.texture = coverage;
  paint_primitives({1, 1}, 1.0F, prims);
  // Waits for the driver to finish, so the work is done here and not put off into the first real
  // frame.
  glFinish();
  // Besides deleting the texture this clears the uploaded record, which at this point holds the
  // address of the local prims array.
  free_texture(coverage);

  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_before));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_before));
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &target);
}

namespace {

struct TexelFormat {
  GLint internal;
  GLenum format;
  const void* data;
};

// Whether the image's first texel is opaque white.
bool white_first_texel(const ImageDelta& delta) {
  if (delta.image) return !delta.image->pixels.empty() && delta.image->pixels[0] == Color32{255, 255, 255, 255};
  return delta.alpha && !delta.alpha->texels.empty() && delta.alpha->texels[0] == 255;
}

// Needs an image or an alpha to be present, which set_texture checks first. The data pointer leads
// into the delta's own pixels and is good only as long as they live.
TexelFormat texel_format(const ImageDelta& delta) {
  if (delta.image) return {GL_RGBA8, GL_RGBA, delta.image->pixels.data()};
  return {GL_R8, GL_RED, delta.alpha->texels.data()};
}

// Coverage is premultiplied white: every channel samples the one stored.
void swizzle_for(const ImageDelta& delta) {
  const GLint one_channel[4] = {GL_RED, GL_RED, GL_RED, GL_RED};
  const GLint four_channels[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, delta.alpha ? one_channel : four_channels);
}

// A taller or wider texture with the old one's texels copied on the GPU, the new ones cleared.
GLuint grown_texture(GLuint old, std::array<std::size_t, 2> old_size, std::array<std::size_t, 2> size,
                     const TexelFormat& f) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  const std::size_t bytes_per_texel = f.format == GL_RED ? 1 : 4;
  // One buffer serves both strips, so it takes the larger. Growing a one-byte texture from 4×2 to
  // 6×5 leaves 6 * 3 = 18 texels below and 2 * 2 = 4 to the right, hence 18 zeros. The new size
  // must not be smaller on either side, or the unsigned subtractions wrap; set_texture checks
  // that.
  const std::vector<std::uint8_t> zeros(
      std::max(size[0] * (size[1] - old_size[1]), (size[0] - old_size[0]) * old_size[1]) * bytes_per_texel, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, f.internal, static_cast<GLsizei>(size[0]), static_cast<GLsizei>(size[1]), 0, f.format,
               GL_UNSIGNED_BYTE, nullptr);
  // Only the new texels are cleared; the old ones are copied below.
  if (size[1] > old_size[1])
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(old_size[1]), static_cast<GLsizei>(size[0]),
                    static_cast<GLsizei>(size[1] - old_size[1]), f.format, GL_UNSIGNED_BYTE, zeros.data());
  // The strip below already spans the full new width, so this one covers only the old rows.
  if (size[0] > old_size[0])
    glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(old_size[0]), 0, static_cast<GLsizei>(size[0] - old_size[0]),
                    static_cast<GLsizei>(old_size[1]), f.format, GL_UNSIGNED_BYTE, zeros.data());
  GLint read_before = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_before);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, old, 0);
  // Copies from the read framebuffer, where the old texture is attached, into the bound texture,
  // which is still the new one. It stays bound on return, and the caller's next texture calls rely
  // on that.
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, static_cast<GLsizei>(old_size[0]), static_cast<GLsizei>(old_size[1]));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_before));
  glDeleteFramebuffers(1, &fbo);
  // The old name is dead from here, so the caller has to store the returned one in its place.
  glDeleteTextures(1, &old);
  return name;
}

}  // namespace

void Renderer::set_texture(TextureId id, const ImageDelta& delta) {
  impl_->uploaded.valid = false;  // the draws name textures
  if (!delta.image && !delta.alpha) return;
  const auto size = delta.size();
  // GL reads as many texels from the pointer as the size asks for, so a short buffer would be read
  // past its end.
  if (!delta.whole() || size[0] == 0 || size[1] == 0) {
    GL_LOG.warn("texture {}: an image of {}×{} texels with too few given is not uploaded", id.value, size[0], size[1]);
    return;
  }
  const TexelFormat f = texel_format(delta);
  auto& textures = impl_->textures;
  auto it = textures.find(key_of(id));
  // Rows are tightly packed. With GL's default alignment of 4, a coverage image 5 texels wide
  // would be read as if each row took 8 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // With a position the delta patches part of an existing texture, after growing it if asked;
  // without one it replaces the whole image and creates the texture if needed. A patch for an
  // unknown id is dropped.
  if (delta.pos) {
    if (it == textures.end()) return;
    auto& t = it->second;
    if (delta.grown_to && *delta.grown_to != t.size) {
      const auto to = *delta.grown_to;
      if (to[0] < t.size[0] || to[1] < t.size[1] || !t.owned) {
        GL_LOG.warn("texture {}: cannot grow from {}×{} to {}×{}", id.value, t.size[0], t.size[1], to[0], to[1]);
        return;
      }
      t.name = grown_texture(t.name, t.size, to, f);
      t.size = to;
      // A new texture object starts with default parameters, so the swizzle is set again here;
      // filters and wrap follow at the end.
      swizzle_for(delta);
    }
    const auto [x, y] = *delta.pos;
    // Compares against the room left instead of adding, so huge values cannot wrap round. In a
    // texture 256 wide, a region 10 wide at x = 250 has 6 left and is refused.
    if (x > t.size[0] || size[0] > t.size[0] - x || y > t.size[1] || size[1] > t.size[1] - y) {
      GL_LOG.warn("texture {}: a region at {},{} does not fit; not uploaded", id.value, x, y);
      return;
    }
    // A region that starts elsewhere cannot touch the corner, so what is known of it still holds;
    // growing copies the corner too.
    if (x == 0 && y == 0) t.white_texel = white_first_texel(delta);
    glBindTexture(GL_TEXTURE_2D, t.name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(size[0]),
                    static_cast<GLsizei>(size[1]), f.format, GL_UNSIGNED_BYTE, f.data);
  } else {
    if (it == textures.end()) {
      Impl::Texture t;
      glGenTextures(1, &t.name);
      it = textures.emplace(key_of(id), t).first;
    }
    it->second.size = size;
    it->second.white_texel = white_first_texel(delta);
    glBindTexture(GL_TEXTURE_2D, it->second.name);
    glTexImage2D(GL_TEXTURE_2D, 0, f.internal, static_cast<GLsizei>(size[0]), static_cast<GLsizei>(size[1]), 0, f.format,
                 GL_UNSIGNED_BYTE, f.data);
    swizzle_for(delta);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter_of(delta.options.magnification));
  // Set even without mipmaps, because GL's default minification filter expects mipmaps and a
  // texture lacking them would be incomplete.
  GLint min_filter = filter_of(delta.options.minification);
  if (delta.options.mipmap_mode) {
    const bool near = delta.options.minification == TextureFilter::Nearest;
    const bool near_mip = *delta.options.mipmap_mode == TextureFilter::Nearest;
    min_filter = near ? (near_mip ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR)
                      : (near_mip ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    // Has to follow the upload, since the smaller levels are computed from level 0; each patch
    // computes them anew.
    glGenerateMipmap(GL_TEXTURE_2D);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap_of(delta.options.wrap));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap_of(delta.options.wrap));
  // Clamped and without mipmaps, uv (0, 0) samples texel (0, 0) alone, whatever the filter.
  auto& t = it->second;
  // With a repeating wrap and a linear filter, uv (0, 0) would blend in texels from the opposite
  // edges, and a smaller mipmap level mixes the corner with its neighbours.
  t.white_corner = t.white_texel && delta.options.wrap == TextureWrap::ClampToEdge && !delta.options.mipmap_mode;
}

void Renderer::free_texture(TextureId id) {
  impl_->uploaded.valid = false;  // the draws name textures
  auto it = impl_->textures.find(key_of(id));
  if (it == impl_->textures.end()) return;
  if (it->second.owned) glDeleteTextures(1, &it->second.name);
  impl_->textures.erase(it);
}

TextureId Renderer::register_native_texture(std::uint32_t gl_name) {
  impl_->uploaded.valid = false;  // the draws name textures
  TextureId id{TextureId::Kind::User, impl_->next_user++};
  // The size of 0×0 makes a later region update fail the fit test, and white_corner stays false,
  // so plain fills are not merged into draws of this texture.
  impl_->textures[key_of(id)] = Impl::Texture{gl_name, false, {0, 0}};
  return id;
}

Renderer::FrameStats Renderer::last_frame() const {
  // The counts come from the stored draws, so a repainted frame reports the same numbers as the
  // paint that built it, with the last field false.
  return {impl_->draws.size(), impl_->vertices.size(), impl_->indices.size(), impl_->uploaded.sent};
}

std::size_t Renderer::texture_count() const { return impl_->textures.size(); }

std::size_t Renderer::max_texture_side() const {
  GLint side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
  return static_cast<std::size_t>(std::max(side, 0));
}

void Renderer::paint_primitives(std::array<std::uint32_t, 2> size_px, float ppp,
                                std::span<const ClippedPrimitive> primitives, bool unchanged) {
  if (size_px[0] == 0 || size_px[1] == 0) return;
  if (!(std::isfinite(ppp) && ppp > 0.0F)) ppp = 1.0F;
  const auto w = static_cast<GLsizei>(size_px[0]);
  const auto h = static_cast<GLsizei>(size_px[1]);
  glViewport(0, 0, w, h);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Colour is premultiplied, so the source is added whole over what its alpha leaves of the
  // target. Alpha builds up the same way: 0.5 over 0.5 gives 0.5 * (1 - 0.5) + 0.5 = 0.75.
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_SCISSOR_TEST);
  // glUniform calls write to the program in use, so this comes before them.
  glUseProgram(impl_->program);
  glUniform2f(impl_->u_screen_size, static_cast<float>(size_px[0]) / ppp, static_cast<float>(size_px[1]) / ppp);
  glUniform1i(impl_->u_sampler, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(impl_->vao);
  glBindBuffer(GL_ARRAY_BUFFER, impl_->vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, impl_->ebo);

  const auto& draws = impl_->draws;
  auto& uploaded = impl_->uploaded;
  // Only the address and count of the primitives are compared, not their contents, so a caller
  // passing unchanged vouches for those. Size and scale count because the scissors were rounded to
  // pixels with them.
  const bool again = unchanged && uploaded.valid && uploaded.size == size_px &&
                     std::bit_cast<std::uint32_t>(uploaded.pixels_per_point) == std::bit_cast<std::uint32_t>(ppp) &&
                     uploaded.data == primitives.data() && uploaded.count == primitives.size();
  if (!again) build_draws(w, h, ppp, primitives);
  for (const auto& d : draws) {
    // GL counts rows from the bottom.
    const auto [x0, y0, x1, y1] = d.scissor;
    // With h = 100, a scissor over rows 10 to 30 from the top starts at 100 - 30 = 70 and is 20
    // high.
    glScissor(static_cast<GLint>(x0), static_cast<GLint>(static_cast<float>(h) - y1), static_cast<GLsizei>(x1 - x0),
              static_cast<GLsizei>(y1 - y0));
    glBindTexture(GL_TEXTURE_2D, d.texture);
    // The offset is in bytes: a draw starting at index 6 begins at byte 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.count), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(d.first * sizeof(std::uint32_t)));
  }
  glBindVertexArray(0);
  glDisable(GL_SCISSOR_TEST);
  uploaded = {true, size_px, ppp, primitives.data(), primitives.size(), !again};
}

// The frame's vertices and indices in one upload, and the draws over them.
void Renderer::build_draws(GLsizei w, GLsizei h, float ppp, std::span<const ClippedPrimitive> primitives) {
  auto& vertices = impl_->vertices;
  auto& indices = impl_->indices;
  auto& draws = impl_->draws;
  vertices.clear();
  indices.clear();
  draws.clear();
  for (const auto& p : primitives) {
    if (p.mesh.indices.empty()) continue;
    // The clip rectangle in whole pixels, inside the framebuffer.
    auto px = [&](float v, float hi) { return std::clamp(v * ppp, 0.0F, hi); };
    // Both edges are rounded alike, so clip rectangles that share an edge in points share it in
    // pixels too: 3 points at a scale of 1.5 is 4.5 and becomes 5 for either.
    const float x0 = std::round(px(p.clip_rect.min.x, static_cast<float>(w)));
    const float y0 = std::round(px(p.clip_rect.min.y, static_cast<float>(h)));
    const float x1 = std::round(px(p.clip_rect.max.x, static_cast<float>(w)));
    const float y1 = std::round(px(p.clip_rect.max.y, static_cast<float>(h)));
    if (x1 <= x0 || y1 <= y0) continue;
    const Impl::Texture* texture = impl_->texture(p.mesh.texture);
    if (texture == nullptr || texture->name == 0) continue;  // not uploaded (yet): nothing sensible to draw
    const GLuint tex = texture->name;
    const bool white = tex == impl_->white;
    // Pixels are covered by their centres, half a pixel inside the scissor's whole-pixel edges: a
    // mesh that stays within a quarter pixel of them is not cut, whatever scissor holds it.
    float lo_x = x0;
    float lo_y = y0;
    float hi_x = x1;
    float hi_y = y1;
    bool plain = white;
    for (const auto& v : p.mesh.vertices) {
      lo_x = std::min(lo_x, v.pos.x * ppp);
      hi_x = std::max(hi_x, v.pos.x * ppp);
      lo_y = std::min(lo_y, v.pos.y * ppp);
      hi_y = std::max(hi_y, v.pos.y * ppp);
      plain = plain && v.uv == WHITE_UV;
    }
    constexpr float SLACK = 0.25F;
    const bool contained = lo_x >= x0 - SLACK && hi_x <= x1 + SLACK && lo_y >= y0 - SLACK && hi_y <= y1 + SLACK;
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(vertices.end(), p.mesh.vertices.begin(), p.mesh.vertices.end());
    const std::size_t first = indices.size();
    // Each mesh numbers its vertices from 0. After 4 earlier vertices, its index 2 becomes 6.
    for (const std::uint32_t i : p.mesh.indices) indices.push_back(base + i);
    // Neighbours go in one draw, in order within it so they blend as they did apart, when they
    // share a scissor or no scissor cuts either, and one texture draws both: plain fills sample
    // the white texel that the glyph atlas, among others, keeps in its corner.
    if (!draws.empty()) {
      auto& d = draws.back();
      const bool same_scissor = d.scissor == std::array<float, 4>{x0, y0, x1, y1};
      // A plain draw is always on the white texture. It can move over to a texture with a white
      // corner, and a plain mesh can join a draw already on one.
      const bool one_texture = d.texture == tex || (plain && d.white_corner) || (d.plain && texture->white_corner);
      if (one_texture && (same_scissor || (contained && d.contained))) {
        // The draw was plain until now, so it takes the mesh's texture and its earlier fills
        // sample that corner. A plain mesh never changes the draw's texture.
        if (d.texture != tex && !plain) {
          d.texture = tex;
          d.white_corner = texture->white_corner;
        }
        d.plain = d.plain && plain;
        if (!same_scissor) {
          // Reached only when both sides are contained, so the wider scissor reveals nothing:
          // columns 0 to 10 and 20 to 30 become 0 to 30, and no mesh reaches the gap. Once a cut
          // mesh joins, contained turns false and only an identical scissor can merge.
          d.scissor = {std::min(d.scissor[0], x0), std::min(d.scissor[1], y0), std::max(d.scissor[2], x1),
                       std::max(d.scissor[3], y1)};
        }
        d.contained = d.contained && contained;
        d.count += p.mesh.indices.size();
        continue;
      }
    }
    draws.push_back({tex, texture->white_corner, plain, {x0, y0, x1, y1}, contained, first, p.mesh.indices.size()});
  }
  if (!draws.empty()) {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STREAM_DRAW);
  }
}

void Renderer::paint_and_update_textures(std::array<std::uint32_t, 2> size_px, float ppp,
                                         std::span<const ClippedPrimitive> primitives, const TexturesDelta& delta,
                                         bool unchanged) {
  // Uploads come first so this frame can use them, and frees come last because its primitives may
  // still draw with those textures.
  for (const auto& [id, image] : delta.set) set_texture(id, image);
  paint_primitives(size_px, ppp, primitives, unchanged);
  for (auto id : delta.free) free_texture(id);
}

}  // namespace gui::gl
