/*
 * Keeps a record of managed textures and queues what has to be uploaded or freed. An accepted
 * upload goes to two places: the `delta_` queue, and the texture's Meta, as a whole image plus the
 * regions placed since, from which `resend_all` can queue everything again. Pixels sit behind
 * shared pointers to const images, so the two share them. A TextureHandle owns one count of its
 * texture's `retain_count`: copying adds one, moving hands it over, and the last release erases
 * the entry and queues the free.
 */
#include "gui/texture.hpp"

#include <algorithm>
#include <map>
#include <span>

namespace gui {

namespace {

// `base` grown to `size` (new texels transparent) with each region placed at its position, copied
// once however many regions there are.
template <class Image, class Texel>
std::shared_ptr<const Image> texture_placed(const Image* base, std::array<std::size_t, 2> size,
                                            std::span<const ImageDelta* const> regions,
                                            std::shared_ptr<const Image> ImageDelta::*image, std::vector<Texel> Image::*texels) {
  auto out = std::make_shared<Image>();
  out->size = size;
  (out.get()->*texels).assign(size[0] * size[1], Texel{});
  if (base != nullptr) {
    // Copies row by row because the two row lengths can differ. A 4x2 base grown to 6x3 copies 4
    // texels for rows 0 and 1; row 1 is read at offset 4 and written at offset 6.
    const std::size_t w = std::min(base->size[0], size[0]);
    for (std::size_t y = 0; y < std::min(base->size[1], size[1]); ++y) {
      std::copy_n((base->*texels).begin() + static_cast<std::ptrdiff_t>(y * base->size[0]), w,
                  (out.get()->*texels).begin() + static_cast<std::ptrdiff_t>(y * size[0]));
    }
  }
  // Later regions overwrite earlier ones, so their order matters. Nothing is checked here: each
  // region must have a position and fit inside `size`, which TextureManager::set has made sure of.
  for (const ImageDelta* r : regions) {
    const Image& region = *(r->*image);
    const auto& pos = *r->pos;
    for (std::size_t y = 0; y < region.size[1]; ++y) {
      std::copy_n((region.*texels).begin() + static_cast<std::ptrdiff_t>(y * region.size[0]), region.size[0],
                  (out.get()->*texels).begin() + static_cast<std::ptrdiff_t>((pos[1] + y) * size[0] + pos[0]));
    }
  }
  return out;
}

// Folds the regions placed since the last whole image into a new whole image. Regions of one kind
// in a row are placed together, so a fold copies the image once per change of kind, not per region.
void texture_compact(TextureManager::Meta& meta) {
  if (meta.regions.empty()) return;
  ImageDelta whole = meta.whole.value_or(ImageDelta{});
  whole.pos.reset();
  whole.grown_to.reset();
  std::array<std::size_t, 2> size = whole.size();
  std::vector<const ImageDelta*> run;
  // Lays the collected run over the image so far. Only the kind just written stays set in `whole`,
  // so the result has a single format.
  auto flush = [&] {
    if (run.empty()) return;
    if (run.front()->alpha) {
      whole.alpha = texture_placed<AlphaImage, std::uint8_t>(whole.alpha.get(), size, run, &ImageDelta::alpha, &AlphaImage::texels);
      whole.image.reset();
    } else {
      whole.image = texture_placed<ColorImage, Color32>(whole.image.get(), size, run, &ImageDelta::image, &ColorImage::pixels);
      whole.alpha.reset();
    }
    run.clear();
  };
  for (const auto& r : meta.regions) {
    if (!run.empty() && (run.front()->alpha != nullptr) != (r.alpha != nullptr)) flush();
    // Sizes only grow: every region of the run fits the last size asked.
    if (r.grown_to) size = *r.grown_to;
    run.push_back(&r);
    whole.options = r.options;
  }
  flush();
  // `run` points into `meta.regions`, so the regions are cleared only after the last flush.
  meta.whole = std::move(whole);
  meta.regions.clear();
  meta.region_texels = 0;
}

}  // namespace

void TexturesDelta::append(TexturesDelta&& later) {
  for (auto& s : later.set) set.push_back(std::move(s));
  for (auto id : later.free) free.push_back(id);
}

TextureId TextureManager::alloc(std::string name, std::shared_ptr<const ColorImage> image, TextureOptions options) {
  TextureId id{TextureId::Kind::Managed, next_++};
  // Reads the size before `image` is moved into the delta below. A null image gives a 0x0 texture
  // whose `whole` stays empty, so `resend_all` passes over it until something is set.
  Meta meta{std::move(name), image ? image->size : std::array<std::size_t, 2>{0, 0}, options};
  ImageDelta delta{std::move(image), options, std::nullopt};
  if (delta.image) meta.whole = delta;
  metas_[id.value] = std::move(meta);
  delta_.set.emplace_back(id, std::move(delta));
  return id;
}

TextureId TextureManager::alloc_alpha(std::string name, std::shared_ptr<const AlphaImage> image,
                                      TextureOptions options) {
  TextureId id{TextureId::Kind::Managed, next_++};
  Meta meta{std::move(name), image ? image->size : std::array<std::size_t, 2>{0, 0}, options};
  ImageDelta delta{.options = options, .alpha = std::move(image)};
  if (delta.alpha) meta.whole = delta;
  metas_[id.value] = std::move(meta);
  delta_.set.emplace_back(id, std::move(delta));
  return id;
}

// Checks everything before changing anything, so a false return leaves the record and the queue as
// they were.
bool TextureManager::set(TextureId id, ImageDelta delta) {
  if (id.kind != TextureId::Kind::Managed || (!delta.image && !delta.alpha) || !delta.whole()) return false;
  auto it = metas_.find(id.value);
  if (it == metas_.end()) return false;
  const auto size = delta.size();
  if (delta.pos) {
    auto bounds = it->second.size;
    if (delta.grown_to) {
      if ((*delta.grown_to)[0] < bounds[0] || (*delta.grown_to)[1] < bounds[1]) return false;
      bounds = *delta.grown_to;
    }
    const auto& pos = *delta.pos;
    // Subtracts instead of adding `pos` and `size`, so huge values cannot wrap around; the test of
    // `pos` comes first to keep the subtraction from going below zero. With bounds of 64, a region
    // 8 wide at 60 fails because 8 > 4.
    if (pos[0] > bounds[0] || size[0] > bounds[0] - pos[0] || pos[1] > bounds[1] || size[1] > bounds[1] - pos[1]) {
      return false;
    }
    it->second.size = bounds;
  } else {
    if (delta.grown_to) return false;
    it->second.size = size;
  }
  it->second.options = delta.options;
  Meta& meta = it->second;
  if (delta.pos) {
    meta.regions.push_back(delta);
    // Overlapping regions count in full. For a 100x100 image, twenty-five 20x20 regions reach
    // 10000 texels and are kept; the next one makes 10400 and triggers the fold.
    meta.region_texels += size[0] * size[1];
    // Folded once the regions outweigh the image, so what is kept stays about one image's worth.
    if (meta.region_texels > meta.size[0] * meta.size[1]) texture_compact(meta);
  } else {
    meta.whole = delta;
    meta.regions.clear();
    meta.region_texels = 0;
  }
  delta_.set.emplace_back(id, std::move(delta));
  return true;
}

// Replaces the queued uploads by one whole image per live texture, regions folded in. Queued frees
// are left alone.
void TextureManager::resend_all() {
  delta_.set.clear();
  std::map<std::uint64_t, Meta*> live;  // in the order they were made
  for (auto& [value, meta] : metas_) live.emplace(value, &meta);
  for (auto& [value, meta] : live) {
    texture_compact(*meta);
    if (meta->whole) delta_.set.emplace_back(TextureId{TextureId::Kind::Managed, value}, *meta->whole);
  }
}

bool TextureManager::retain(TextureId id) {
  if (id.kind != TextureId::Kind::Managed) return false;
  auto it = metas_.find(id.value);
  if (it == metas_.end()) return false;
  it->second.retain_count += 1;
  return true;
}

// Drops one count and erases the entry at zero, so each successful `retain` needs its own call
// here. Unknown ids are ignored.
void TextureManager::free(TextureId id) {
  if (id.kind != TextureId::Kind::Managed) return;
  auto it = metas_.find(id.value);
  if (it == metas_.end()) return;
  if (--it->second.retain_count > 0) return;
  metas_.erase(it);
  delta_.free.push_back(id);
}

const TextureManager::Meta* TextureManager::meta(TextureId id) const {
  if (id.kind != TextureId::Kind::Managed) return nullptr;
  auto it = metas_.find(id.value);
  return it == metas_.end() ? nullptr : &it->second;
}

TextureHandle::TextureHandle(const TextureHandle& other) : manager_(other.manager_), id_(other.id_) {
  if (manager_) manager_->write([&](TextureManager& m) { m.retain(id_); });
}

TextureHandle& TextureHandle::operator=(const TextureHandle& other) {
  if (this == &other) return *this;
  // The copy retains the new texture before the move below releases the old one, so a texture
  // shared by both handles does not drop to zero in between.
  TextureHandle copy(other);
  *this = std::move(copy);
  return *this;
}

// Takes over the source's count without a retain. This relies on the moved-from `manager_` being
// empty, which makes the source's own release do nothing.
TextureHandle::TextureHandle(TextureHandle&& other) noexcept
    : manager_(std::move(other.manager_)), id_(other.id_) {}

TextureHandle& TextureHandle::operator=(TextureHandle&& other) noexcept {
  if (this == &other) return *this;
  release();
  manager_ = std::move(other.manager_);
  id_ = other.id_;
  return *this;
}

TextureHandle::~TextureHandle() { release(); }

void TextureHandle::release() {
  if (!manager_) return;
  manager_->write([&](TextureManager& m) { m.free(id_); });
  manager_.reset();
}

std::array<std::size_t, 2> TextureHandle::size() const {
  if (!manager_) return {0, 0};
  return manager_->read([&](const TextureManager& m) {
    const auto* meta = m.meta(id_);
    return meta != nullptr ? meta->size : std::array<std::size_t, 2>{0, 0};
  });
}

std::string TextureHandle::name() const {
  if (!manager_) return {};
  return manager_->read([&](const TextureManager& m) {
    const auto* meta = m.meta(id_);
    return meta != nullptr ? meta->name : std::string{};
  });
}

bool TextureHandle::set(ColorImage image, TextureOptions options) {
  if (!manager_) return false;
  auto shared = std::make_shared<const ColorImage>(std::move(image));
  return manager_->write([&](TextureManager& m) { return m.set(id_, ImageDelta{shared, options, std::nullopt}); });
}

// No growth is passed on, so the region must fit the current size or the call returns false.
bool TextureHandle::set_partial(std::array<std::size_t, 2> pos, ColorImage image, TextureOptions options) {
  if (!manager_) return false;
  auto shared = std::make_shared<const ColorImage>(std::move(image));
  return manager_->write([&](TextureManager& m) { return m.set(id_, ImageDelta{shared, options, pos}); });
}

}  // namespace gui
