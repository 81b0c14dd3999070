/*
 * Keeps pictures per context and store id, as textures of their own or as spots on shared atlas
 * pages, next to markers for loading and failed ones. Access goes through store_with, which locks
 * the state and frees released textures after the lock. put plans a place under the lock, creates
 * or fills the texture outside it, then locks again to record the entry and count the upload.
 * Recording a picture or marker is followed by eviction, which spares what was used in this or the
 * previous frame.
 */
#include "tovrin_ui_contract/primitives/textures/store.hpp"

#include <gui/context.hpp>

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/toolkit/textures.hpp"

namespace tovrin_ui_contract::primitives::textures {

namespace limits {

// Shrinks by averaging blocks of `factor` by `factor` pixels. Sizes round up and stay at least 1:
// a width of 5 with factor 2 gives 3 columns, the last averaging a single source column. A factor
// of 0 acts as 1.
gui::ColorImage reduce_image(const gui::ColorImage& image, std::uint32_t factor) {
  const std::size_t f = std::max<std::uint32_t>(factor, 1);
  const std::size_t w = image.size[0];
  const std::size_t h = image.size[1];
  const std::size_t ow = std::max<std::size_t>((w + f - 1) / f, 1);
  const std::size_t oh = std::max<std::size_t>((h + f - 1) / f, 1);
  gui::ColorImage out{{ow, oh}, std::vector<gui::Color32>(ow * oh)};
  // A malformed image (fewer pixels than its size) reduces to transparent rather than being read past.
  if (image.pixels.size() < w * h) return out;
  // Holds the channel sums of one output row, four per column, and is cleared for each row.
  std::vector<std::uint64_t> sums(ow * 4);
  for (std::size_t j = 0; j < oh; ++j) {
    std::fill(sums.begin(), sums.end(), 0);
    const std::size_t y0 = j * f;
    const std::size_t y1 = std::min(y0 + f, h);
    for (std::size_t y = y0; y < y1; ++y) {
      const gui::Color32* row = image.pixels.data() + y * w;
      for (std::size_t x = 0; x < w; ++x) {
        std::uint64_t* s = &sums[(x / f) * 4];
        s[0] += row[x].r;
        s[1] += row[x].g;
        s[2] += row[x].b;
        s[3] += row[x].a;
      }
    }
    for (std::size_t i = 0; i < ow; ++i) {
      const std::size_t x0 = i * f;
      // Counts the source pixels really in the block, which is fewer at the right and bottom
      // edges. The minimum of 1 avoids a division by zero for an image with no width or height.
      const std::uint64_t n = std::max<std::uint64_t>((std::min(x0 + f, w) - std::min(x0, w)) * (y1 - std::min(y0, y1)), 1);
      auto avg = [&](std::size_t c) {
        // Adding half of n rounds to the nearest value: a sum of 7 over 4 pixels gives (7 + 2) / 4
        // = 2.
        return static_cast<std::uint8_t>(std::min<std::uint64_t>((sums[i * 4 + c] + n / 2) / n, 255));
      };
      out.pixels[j * ow + i] = {avg(0), avg(1), avg(2), avg(3)};
    }
  }
  return out;
}

}  // namespace limits

namespace store {

namespace {

using runtime::toolkit::memory::Service;
namespace tk = runtime::toolkit::textures;

// This and the adders below stop at the maximum on overflow, so a huge size reads as over the
// limit instead of wrapping to a small one.
std::uint64_t store_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  return __builtin_mul_overflow(a, b, &out) ? std::numeric_limits<std::uint64_t>::max() : out;
}

std::uint64_t store_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  return __builtin_add_overflow(a, b, &out) ? std::numeric_limits<std::uint64_t>::max() : out;
}

std::uint32_t store_add32(std::uint32_t a, std::uint32_t b) {
  std::uint32_t out = 0;
  return __builtin_add_overflow(a, b, &out) ? std::numeric_limits<std::uint32_t>::max() : out;
}

std::uint32_t store_u32(std::size_t v) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

// ceil(v / factor), at least 1; a factor of 0 or 1 leaves the size.
std::uint32_t store_reduced(std::uint32_t v, std::uint32_t factor) {
  if (factor <= 1) return v;
  return std::max<std::uint32_t>(v / factor + (v % factor != 0 ? 1 : 0), 1);
}

// The texture's real size is derived from `size` and `factor`: 5000 handed over with factor 2 is
// 2500 in the texture.
struct OwnTexture {
  gui::TextureHandle texture;
  std::array<std::uint32_t, 2> size{};  // as handed over, before reduction
  std::uint32_t factor = 1;
};
// Names its page by index into Inner::pages, so any move of a page has to rewrite the spots on it.
struct AtlasSpot {
  std::size_t page = 0;
  std::array<std::uint32_t, 2> position{};
  std::array<std::uint32_t, 2> size{};
};
using Picture = std::variant<OwnTexture, AtlasSpot, LoadingMark, LoadFailure>;

std::uint64_t picture_bytes(const Picture& p) {
  if (const auto* t = std::get_if<OwnTexture>(&p)) {
    return store_mul(store_mul(store_reduced(t->size[0], t->factor), store_reduced(t->size[1], t->factor)), 4);
  }
  // Atlas spots count as nothing because their page is charged in full when it is added; markers
  // hold no pixels.
  return 0;
}

// A square atlas texture filled in rows from the top. The cursor is where the next picture of the
// current row goes, and row_height is the tallest picture in that row so far.
struct Page {
  gui::TextureHandle texture;
  std::uint64_t last_used = 0;
  std::uint32_t side = 0;
  std::uint32_t cursor_x = 0;
  std::uint32_t cursor_y = 0;
  std::uint32_t row_height = 0;
  // Set when the page is restarted; the next picture placed on it has the old pixels cleared
  // first, outside the lock.
  bool needs_blank = false;
};

template <class K>
struct Entry {
  Picture picture;
  Revision revision = 0;
  std::uint64_t last_used = 0;
};

template <class K>
struct Inner {
  std::vector<Page> pages{};
  // Pictures taken out of the store wait here until store_with can drop them after the lock.
  std::vector<Picture> released{};
  bool atlas = false;
  std::uint32_t atlas_max_side = 0;
  std::uint64_t max_bytes = 0;
  std::uint64_t max_entries = 0;
  std::uint64_t max_uploads_per_frame = 0;
  std::uint64_t max_upload_bytes_per_frame = 0;
  gui::TextureOptions options{};
  // Ordered by key, so that eviction among equals never depends on hashing.
  std::map<K, Entry<K>> entries{};
  std::shared_ptr<const std::string> name{};
  // Bytes of the pictures' own textures plus the full size of each atlas page, however empty the
  // page is.
  std::uint64_t used_bytes = 0;
  std::uint64_t upload_frame = 0;
  std::uint64_t upload_count = 0;
  std::uint64_t upload_bytes = 0;
  std::uint64_t texture_counter = 0;

  // The counter gives each new texture or page of the store its own name, such as "icons/1" and
  // then "icons/2" for a store named icons.
  std::string next_name() {
    ++texture_counter;
    return fmt::format("{}/{}", name ? *name : std::string{}, texture_counter);
  }

  // Totals cover a single frame: the first upload in a new frame starts them again.
  void count_upload(std::uint64_t frame, std::uint64_t bytes) {
    if (upload_frame == frame) {
      ++upload_count;
      upload_bytes = store_add(upload_bytes, bytes);
    } else {
      upload_frame = frame;
      upload_count = 1;
      upload_bytes = bytes;
    }
  }

  // Puts the entry under its key and keeps used_bytes in step; a replaced picture gives its bytes
  // back and goes to `released`.
  void store(const K& key, Entry<K> entry) {
    used_bytes = store_add(used_bytes, picture_bytes(entry.picture));
    // try_emplace leaves `entry` unmoved when the key exists, so it can still be assigned below.
    auto [it, fresh] = entries.try_emplace(key, std::move(entry));
    if (!fresh) {
      used_bytes -= std::min(used_bytes, picture_bytes(it->second.picture));
      released.push_back(std::move(it->second.picture));
      it->second = std::move(entry);
    }
  }

  // Empties a page for reuse and forgets the pictures on it. Their spots own no texture and carry
  // no bytes, so neither `released` nor used_bytes changes.
  void restart(std::size_t index) {
    if (index >= pages.size()) return;
    Page& p = pages[index];
    p.cursor_x = 0;
    p.cursor_y = 0;
    p.row_height = 0;
    p.needs_blank = true;
    std::erase_if(entries, [index](const auto& kv) {
      const auto* spot = std::get_if<AtlasSpot>(&kv.second.picture);
      return spot != nullptr && spot->page == index;
    });
  }

  bool over() const { return used_bytes > max_bytes || entries.size() > max_entries; }

  // Removes the longest unused pictures and pages until both limits hold or no candidates are
  // left. The store can therefore stay over its limits while everything in it is in recent use.
  void evict(std::uint64_t frame) {
    if (!over()) return;
    // Only what was last used before the previous frame may go: in frame 10 the threshold is 9, so
    // last use in frame 8 qualifies and 9 does not.
    const std::uint64_t threshold = frame == 0 ? 0 : frame - 1;
    // A candidate is either an entry, with its key, or a page. Pages are remembered by texture id
    // because their indices shift as others are removed.
    struct Unit {
      std::uint64_t last_used;
      std::optional<K> key;
      gui::TextureId page{};
    };
    std::vector<Unit> units;
    for (const auto& [key, entry] : entries) {
      if (entry.last_used < threshold) units.push_back({entry.last_used, key, {}});
    }
    for (const auto& page : pages) {
      if (page.last_used < threshold) units.push_back({page.last_used, std::nullopt, page.texture.id()});
    }
    // The stable sort keeps the collecting order among equals: entries by key, then pages.
    std::stable_sort(units.begin(), units.end(),
                     [](const Unit& a, const Unit& b) { return a.last_used < b.last_used; });
    for (const auto& unit : units) {
      if (!over()) break;
      if (unit.key) {
        const auto it = entries.find(*unit.key);
        if (it == entries.end()) continue;  // went with its page
        // Dropping a spot frees no bytes, only its whole page does, so spots are left alone while
        // bytes are the problem.
        if (used_bytes > max_bytes && std::holds_alternative<AtlasSpot>(it->second.picture)) continue;
        used_bytes -= std::min(used_bytes, picture_bytes(it->second.picture));
        released.push_back(std::move(it->second.picture));
        entries.erase(it);
        continue;
      }
      const auto at = std::find_if(pages.begin(), pages.end(), [&](const Page& p) { return p.texture.id() == unit.page; });
      if (at == pages.end()) continue;
      const auto index = static_cast<std::size_t>(at - pages.begin());
      // Removes the entries on the page first, so that no spot still points at it once it is gone.
      restart(index);
      const std::size_t last = pages.size() - 1;
      const std::uint64_t bytes = store_mul(store_mul(pages[index].side, pages[index].side), 4);
      released.push_back(OwnTexture{std::move(pages[index].texture), {}, 1});
      // The last page fills the gap and its spots follow: when page 0 of three goes, page 2
      // becomes page 0 and the spots that said 2 now say 0.
      if (index != last) {
        pages[index] = std::move(pages[last]);
        for (auto& [key, entry] : entries) {
          if (auto* spot = std::get_if<AtlasSpot>(&entry.picture); spot != nullptr && spot->page == last) {
            spot->page = index;
          }
        }
      }
      pages.pop_back();
      used_bytes -= std::min(used_bytes, bytes);
    }
  }

  // Describes where a picture can be drawn from: all of its own texture, or its part of a page.
  // Using a spot also marks the page as used, which protects it from eviction and restart. Markers
  // give nothing.
  std::optional<PlacedTexture> placed(Entry<K>& entry, std::uint64_t frame) {
    if (const auto* t = std::get_if<OwnTexture>(&entry.picture)) {
      const std::array<std::uint32_t, 2> size{store_reduced(t->size[0], t->factor), store_reduced(t->size[1], t->factor)};
      return PlacedTexture{t->texture.id(), size, {0, 0}, size};
    }
    if (const auto* a = std::get_if<AtlasSpot>(&entry.picture)) {
      if (a->page >= pages.size()) return std::nullopt;
      Page& page = pages[a->page];
      page.last_used = frame;
      return PlacedTexture{page.texture.id(), a->size, a->position, {page.side, page.side}};
    }
    return std::nullopt;
  }
};

template <class K>
struct Stores {
  std::unordered_map<std::uint64_t, Inner<K>> inners{};
};

// Runs `step` on the store's state under the context's lock, then drops what it released.
template <class K, class F>
decltype(auto) store_with(const gui::Context& ctx, const TextureStore<K>& config, F&& step) {
  // Declared outside the locked call, so the released textures are dropped only after the lock has
  // been given back.
  std::vector<Picture> dropped;
  struct DropAfter {
    std::vector<Picture>& list;
    ~DropAfter() { list.clear(); }
  } drop_after{dropped};
  return Service<Stores<K>>::of(ctx).lock([&](Stores<K>& s) noexcept -> decltype(auto) {
    auto [it, fresh] = s.inners.try_emplace(config.id);
    Inner<K>& in = it->second;
    // Limits, options and name are copied when the id is first seen; later configurations with the
    // same id share this state and do not change them.
    if (fresh) {
      in.atlas = config.atlas;
      in.atlas_max_side = config.atlas_max_side;
      in.max_bytes = config.max_bytes;
      in.max_entries = config.max_entries;
      in.max_uploads_per_frame = config.max_uploads_per_frame;
      in.max_upload_bytes_per_frame = config.max_upload_bytes_per_frame;
      in.options = config.options;
      in.name = config.name;
    }
    // Hands over the released pictures when the step ends, while the lock is still held.
    struct Take {
      Inner<K>& in;
      std::vector<Picture>& out;
      ~Take() { out = std::move(in.released); in.released.clear(); }
    } take{in, dropped};
    return step(in);
  });
}

// The longest side a texture may have: what the context reports, held between 1 and 4096.
std::uint32_t store_limit(const gui::Context& ctx) {
  const std::size_t side = tk::max_texture_side(ctx);
  if (side == 0) return 1;
  if (side >= (std::size_t{1} << 32)) return 4096;
  return static_cast<std::uint32_t>(std::min<std::size_t>(side, 4096));
}

}  // namespace

gui::ColorImage blank_page(std::uint32_t side) { return gui::ColorImage::filled(side, side, gui::Color32{}); }

// Looks a picture up and counts the lookup as use. A picture of another revision is still
// returned, marked stale, so there is something to show until the new one arrives; a failure or
// loading mark of another revision is reported as if nothing were stored.
template <class K>
TextureState TextureStore<K>::state(const gui::Context& ctx, const K& key, Revision revision) const {
  const std::uint64_t frame = tk::frame_nr(ctx);
  return store_with(ctx, *this, [&](Inner<K>& in) noexcept {
    TextureState out;
    const auto it = in.entries.find(key);
    if (it == in.entries.end()) return out;
    Entry<K>& entry = it->second;
    entry.last_used = frame;
    const bool same = entry.revision == revision;
    if (const auto* failure = std::get_if<LoadFailure>(&entry.picture)) {
      if (same) {
        out.kind = TextureState::Kind::Failed;
        out.failure = *failure;
      }
      return out;
    }
    if (std::holds_alternative<LoadingMark>(entry.picture)) {
      if (same) out.kind = TextureState::Kind::Loading;
      return out;
    }
    out.placed = in.placed(entry, frame);
    if (out.placed) out.kind = same ? TextureState::Kind::Ready : TextureState::Kind::Stale;
    return out;
  });
}

// Stores the image under the key, replacing what was there, and returns where to draw it. Small
// pictures go to an atlas page if the store has an atlas and room can be found, the others get
// their own texture.
template <class K>
PlacedTexture TextureStore<K>::put(const gui::Context& ctx, const K& key, Revision revision,
                                   gui::ColorImage image) const {
  const std::uint64_t frame = tk::frame_nr(ctx);
  const std::uint32_t limit = store_limit(ctx);
  const std::array<std::uint32_t, 2> handed{store_u32(image.size[0]), store_u32(image.size[1])};
  const std::uint32_t longest = std::max(handed[0], handed[1]);
  // The limit divided into the longest side, rounded up: 5000 pixels with a limit of 4096 give
  // factor 2 and a side of 2500.
  std::uint32_t factor = longest / limit + (longest % limit != 0 ? 1 : 0);
  if (factor >= 2) {
    image = limits::reduce_image(image, factor);
  } else {
    factor = 1;
  }
  const std::uint32_t w = store_u32(image.size[0]);
  const std::uint32_t h = store_u32(image.size[1]);
  const std::uint64_t image_bytes = store_mul(store_mul(w, h), 4);
  const std::uint32_t page_side = std::min<std::uint32_t>(limit, 2048);

  // Empty pictures, and those longer than the atlas limit or a page, skip the atlas.
  if (atlas && w > 0 && h > 0 && std::max(w, h) <= std::min(atlas_max_side, page_side)) {
    // Carries the decision out of the first locked step to the texture calls, which run without
    // the lock. A default Plan means an own texture.
    struct Plan {
      enum class Kind : std::uint8_t { Existing, NewPage, Own } kind = Kind::Own;
      std::size_t page = 0;
      std::uint32_t x = 0;
      std::uint32_t y = 0;
      bool blank = false;
      std::optional<gui::TextureHandle> texture{};
      std::string name{};
    };
    // Tries the existing pages first, then a new page, then restarting the page unused for
    // longest.
    Plan plan = store_with(ctx, *this, [&](Inner<K>& in) noexcept {
      Plan p;
      // Finds room on one page and reserves it at once, so a put that runs before this one
      // finishes gets another place. The page is left untouched if the picture does not fit.
      auto fit = [&](std::size_t index, Page& page) {
        std::uint32_t x = page.cursor_x;
        std::uint32_t y = page.cursor_y;
        std::uint32_t row = page.row_height;
        // Starts a new row when the current one is full: on a page of 2048 with the cursor at
        // 2000, a width of 60 moves to x 0, below the row's tallest picture plus a gap of 2.
        if (store_add32(page.cursor_x, w) > page.side) {
          y = store_add32(store_add32(page.cursor_y, page.row_height), 2);
          x = 0;
          row = 0;
        }
        if (store_add32(y, h) > page.side) return false;
        page.cursor_x = store_add32(store_add32(x, w), 2);
        page.cursor_y = y;
        page.row_height = std::max(row, h);
        p = Plan{Plan::Kind::Existing, index, x, y, std::exchange(page.needs_blank, false), page.texture, {}};
        return true;
      };
      for (std::size_t i = 0; i < in.pages.size(); ++i) {
        if (in.pages[i].side < std::max(w, h)) continue;
        if (fit(i, in.pages[i])) return p;
      }
      const std::uint64_t page_bytes = store_mul(store_mul(page_side, page_side), 4);
      // Allows as many pages as the byte limit holds, from one to four: pages of 2048 take 16 MiB,
      // so 40 MiB allow two. A limit below one page still allows one.
      const std::uint64_t page_limit = page_bytes > in.max_bytes ? 1 : std::min<std::uint64_t>(in.max_bytes / page_bytes, 4);
      if (in.pages.size() < page_limit) {
        p.kind = Plan::Kind::NewPage;
        p.name = in.next_name();
        return p;
      }
      std::optional<std::size_t> lru;
      for (std::size_t i = 0; i < in.pages.size(); ++i) {
        // Pages used in this frame are not restarted, since places on them may already have been
        // handed out for drawing.
        if (in.pages[i].last_used >= frame) continue;
        if (!lru || in.pages[i].last_used < in.pages[*lru].last_used) lru = i;
      }
      if (lru) {
        in.restart(*lru);
        Page& page = in.pages[*lru];
        if (page.side >= w && page.side >= h && fit(*lru, page)) return p;
      }
      return Plan{};
    });

    if (plan.kind != Plan::Kind::Own) {
      if (plan.kind == Plan::Kind::NewPage) {
        plan.texture = tk::load(ctx, std::move(plan.name), blank_page(page_side), options);
      } else if (plan.blank) {
        // The restarted page's real side comes from its texture, as it may differ from the side a
        // new page would get now.
        const std::uint32_t side = store_u32(plan.texture->size()[0]);
        tk::replace(*plan.texture, blank_page(side), options);
      }
      tk::replace_region(*plan.texture, plan.x, plan.y, std::move(image), options);
      return store_with(ctx, *this, [&](Inner<K>& in) noexcept {
        if (plan.kind == Plan::Kind::NewPage) {
          // The new page joins the list only now, with the picture in its top left corner; the
          // index is taken here because other pages may have been added or removed meanwhile.
          plan.page = in.pages.size();
          in.pages.push_back(Page{*plan.texture, frame, page_side, store_add32(w, 2), 0, h, false});
          in.used_bytes = store_add(in.used_bytes, store_mul(store_mul(page_side, page_side), 4));
        }
        in.count_upload(frame, image_bytes);
        if (plan.page >= in.pages.size() || !(in.pages[plan.page].texture.id() == plan.texture->id())) {
          // The page went while it was drawn into (a nested call): the picture is shown once, unstored.
          const std::uint32_t side = store_u32(plan.texture->size()[0]);
          return PlacedTexture{plan.texture->id(), {w, h}, {plan.x, plan.y}, {side, side}};
        }
        Page& page = in.pages[plan.page];
        page.last_used = frame;
        in.store(key, Entry<K>{AtlasSpot{plan.page, {plan.x, plan.y}, {w, h}}, revision, frame});
        // Built before evict, which may remove or move pages and so invalidate the `page`
        // reference.
        const PlacedTexture out{page.texture.id(), {w, h}, {plan.x, plan.y}, {page.side, page.side}};
        in.evict(frame);
        return out;
      });
    }
  }

  struct OwnPlan {
    std::optional<gui::TextureHandle> reuse{};
    std::string name{};
  };
  OwnPlan own = store_with(ctx, *this, [&](Inner<K>& in) noexcept {
    OwnPlan p;
    const auto it = in.entries.find(key);
    if (it != in.entries.end()) {
      // A key that already has its own texture gets the new image in that same texture, with no
      // new name or texture needed.
      if (const auto* t = std::get_if<OwnTexture>(&it->second.picture)) p.reuse = t->texture;
    }
    if (!p.reuse) p.name = in.next_name();
    return p;
  });
  std::optional<gui::TextureHandle> made;
  if (own.reuse) {
    made = std::move(own.reuse);
    tk::replace(*made, std::move(image), options);
  } else {
    made = tk::load(ctx, std::move(own.name), std::move(image), options);
  }
  gui::TextureHandle texture = std::move(*made);
  return store_with(ctx, *this, [&](Inner<K>& in) noexcept {
    in.count_upload(frame, image_bytes);
    // The id is read before the handle is moved into the entry. The new entry carries the current
    // frame, so the eviction below cannot remove it.
    const PlacedTexture out{texture.id(), {w, h}, {0, 0}, {w, h}};
    in.store(key, Entry<K>{OwnTexture{std::move(texture), handed, factor}, revision, frame});
    in.evict(frame);
    return out;
  });
}

// Records that a picture is loading or failed. The marker replaces any picture under the key, so
// an older texture is no longer offered as stale afterwards.
template <class K>
void TextureStore<K>::put_marker(const gui::Context& ctx, const K& key, Revision revision, Marker marker) const {
  const std::uint64_t frame = tk::frame_nr(ctx);
  store_with(ctx, *this, [&](Inner<K>& in) noexcept {
    Picture picture = std::holds_alternative<LoadingMark>(marker) ? Picture{LoadingMark{}}
                                                                   : Picture{std::get<LoadFailure>(std::move(marker))};
    in.store(key, Entry<K>{std::move(picture), revision, frame});
    in.evict(frame);
  });
}

// Returns the stored picture if its revision matches and otherwise makes and stores it. A marker
// of the same revision has no place to draw from, so `make` runs for it too.
template <class K>
PlacedTexture TextureStore<K>::get_or_put(const gui::Context& ctx, const K& key, Revision revision,
                                          absl::FunctionRef<gui::ColorImage()> make) const {
  const std::uint64_t frame = tk::frame_nr(ctx);
  auto found = store_with(ctx, *this, [&](Inner<K>& in) noexcept -> std::optional<PlacedTexture> {
    const auto it = in.entries.find(key);
    if (it == in.entries.end() || it->second.revision != revision) return std::nullopt;
    auto out = in.placed(it->second, frame);
    if (out) it->second.last_used = frame;
    return out;
  });
  if (found) return *found;
  // `make` runs outside the lock, and only when the lookup found nothing to draw.
  return put(ctx, key, revision, make());
}

template <class K>
StoreStats TextureStore<K>::stats(const gui::Context& ctx) const {
  return store_with(ctx, *this, [](Inner<K>& in) noexcept {
    // The upload figures belong to upload_frame, which may be an earlier frame, so they must be
    // compared with the current one before use.
    return StoreStats{in.upload_frame, in.upload_count, in.upload_bytes, in.used_bytes, in.entries.size(),
                      in.pages.size()};
  });
}

template struct TextureStore<std::uint64_t>;
template struct TextureStore<PictureKey>;

}  // namespace store

}  // namespace tovrin_ui_contract::primitives::textures
