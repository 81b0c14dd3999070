#include "gui/texture.hpp"

namespace gui {

void TexturesDelta::append(TexturesDelta&& later) {
  for (auto& s : later.set) set.push_back(std::move(s));
  for (auto id : later.free) free.push_back(id);
}

TextureId TextureManager::alloc(std::string name, std::shared_ptr<const ColorImage> image, TextureOptions options) {
  TextureId id{TextureId::Kind::Managed, next_++};
  metas_[id.value] = Meta{std::move(name), image ? image->size : std::array<std::size_t, 2>{0, 0}, options};
  delta_.set.emplace_back(id, ImageDelta{std::move(image), options, std::nullopt});
  return id;
}

TextureId TextureManager::alloc_alpha(std::string name, std::shared_ptr<const AlphaImage> image,
                                      TextureOptions options) {
  TextureId id{TextureId::Kind::Managed, next_++};
  metas_[id.value] = Meta{std::move(name), image ? image->size : std::array<std::size_t, 2>{0, 0}, options};
  delta_.set.emplace_back(id, ImageDelta{.options = options, .alpha = std::move(image)});
  return id;
}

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
    if (pos[0] > bounds[0] || size[0] > bounds[0] - pos[0] || pos[1] > bounds[1] || size[1] > bounds[1] - pos[1]) {
      return false;
    }
    it->second.size = bounds;
  } else {
    if (delta.grown_to) return false;
    it->second.size = size;
  }
  it->second.options = delta.options;
  delta_.set.emplace_back(id, std::move(delta));
  return true;
}

bool TextureManager::retain(TextureId id) {
  if (id.kind != TextureId::Kind::Managed) return false;
  auto it = metas_.find(id.value);
  if (it == metas_.end()) return false;
  it->second.retain_count += 1;
  return true;
}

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
  TextureHandle copy(other);
  *this = std::move(copy);
  return *this;
}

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

bool TextureHandle::set_partial(std::array<std::size_t, 2> pos, ColorImage image, TextureOptions options) {
  if (!manager_) return false;
  auto shared = std::make_shared<const ColorImage>(std::move(image));
  return manager_->write([&](TextureManager& m) { return m.set(id_, ImageDelta{shared, options, pos}); });
}

}  // namespace gui
