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

bool TextureManager::set(TextureId id, ImageDelta delta) {
  if (id.kind != TextureId::Kind::Managed || !delta.image) return false;
  auto it = metas_.find(id.value);
  if (it == metas_.end()) return false;
  const auto& size = delta.image->size;
  if (delta.image->pixels.size() != size[0] * size[1]) return false;
  if (delta.pos) {
    const auto& pos = *delta.pos;
    if (pos[0] > it->second.size[0] || size[0] > it->second.size[0] - pos[0] || pos[1] > it->second.size[1] ||
        size[1] > it->second.size[1] - pos[1]) {
      return false;
    }
  } else {
    it->second.size = size;
  }
  it->second.options = delta.options;
  delta_.set.emplace_back(id, std::move(delta));
  return true;
}

void TextureManager::free(TextureId id) {
  if (id.kind != TextureId::Kind::Managed) return;
  if (metas_.erase(id.value) > 0) delta_.free.push_back(id);
}

const TextureManager::Meta* TextureManager::meta(TextureId id) const {
  if (id.kind != TextureId::Kind::Managed) return nullptr;
  auto it = metas_.find(id.value);
  return it == metas_.end() ? nullptr : &it->second;
}

}  // namespace gui
