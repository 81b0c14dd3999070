// The texture store over a real toolkit context, whose texture manager counts what the store
// creates, uploads and frees: atlas packing, limits and reduction, markers, page reuse, eviction.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tovrin_ui_contract/primitives/textures/store.hpp"

namespace texture_store_test {
namespace {

namespace tex = tovrin_ui_contract::primitives::textures;
using tex::PlacedTexture;
using tex::TextureState;
using Store = tex::store::TextureStore<std::uint64_t>;
using Kind = TextureState::Kind;

gui::ColorImage image(std::size_t w, std::size_t h, gui::Color32 c = {10, 20, 30, 255}) {
  return gui::ColorImage::filled(w, h, c);
}

struct Fixture {
  gui::Context ctx;
  std::size_t max_side = 16384;
  gui::TexturesDelta delta{};

  // One frame of the root viewport with the store calls in it.
  void frame(const std::function<void(const gui::Context&)>& body) {
    gui::RawInput in;
    in.max_texture_side = max_side;
    auto out = ctx.run(std::move(in), body);
    delta.append(std::move(out.textures_delta));
  }
  std::size_t live() const {
    return ctx.tex_manager()->read([](const gui::TextureManager& m) { return m.len(); });
  }
  // Texture sizes the renderer was asked to upload, whole images and regions.
  std::vector<std::array<std::size_t, 2>> uploads() {
    std::vector<std::array<std::size_t, 2>> out;
    for (const auto& [id, d] : delta.set) out.push_back(d.size());
    delta = {};
    return out;
  }
};

Store atlas_store(std::uint64_t id = 1) {
  Store s;
  s.atlas = true;
  s.atlas_max_side = 512;
  s.max_bytes = 32ULL << 20;
  s.max_entries = 512;
  s.max_uploads_per_frame = 16;
  s.max_upload_bytes_per_frame = 16ULL << 20;
  s.id = id;
  return s;
}

TEST(TextureStore, AtlasRowsWithTwoPixelGaps) {
  Fixture f;
  f.max_side = 256;  // pages of 256
  const Store s = atlas_store();
  std::vector<PlacedTexture> placed;
  f.frame([&](const gui::Context& ctx) {
    placed.push_back(s.put(ctx, 1, 0, image(100, 50)));
    placed.push_back(s.put(ctx, 2, 0, image(100, 50)));
    placed.push_back(s.put(ctx, 3, 0, image(100, 50)));  // past the row's end
    placed.push_back(s.put(ctx, 4, 0, image(256, 20)));  // exactly as wide as the page
    placed.push_back(s.put(ctx, 5, 0, image(10, 10)));
  });
  const std::vector<std::array<std::uint32_t, 2>> at{{0, 0}, {102, 0}, {0, 52}, {0, 104}, {0, 126}};
  ASSERT_EQ(placed.size(), at.size());
  for (std::size_t i = 0; i < at.size(); ++i) {
    EXPECT_EQ(placed[i].position, at[i]) << i;
    EXPECT_EQ(placed[i].texture_size, (std::array<std::uint32_t, 2>{256, 256}));
    EXPECT_EQ(placed[i].texture, placed[0].texture);
  }
  EXPECT_EQ(placed[3].size, (std::array<std::uint32_t, 2>{256, 20}));
  // One page made blank, then five regions written into it.
  const auto up = f.uploads();
  ASSERT_EQ(up.size(), 6U);
  EXPECT_EQ(up[0], (std::array<std::size_t, 2>{256, 256}));
  const auto stats = s.stats(f.ctx);
  EXPECT_EQ(stats.pages, 1U);
  EXPECT_EQ(stats.used_bytes, 256U * 256U * 4U);
  EXPECT_EQ(stats.upload_count, 5U);
}

TEST(TextureStore, LargeImagesAreReducedToTheTextureLimit) {
  Fixture f;
  Store s = atlas_store();
  s.max_bytes = 1ULL << 40;
  TextureState st;
  f.frame([&](const gui::Context& ctx) {
    const auto p = s.put(ctx, 7, 0, image(10000, 3000));
    EXPECT_EQ(p.size, (std::array<std::uint32_t, 2>{3334, 1000}));
    EXPECT_EQ(p.position, (std::array<std::uint32_t, 2>{0, 0}));
    st = s.state(ctx, 7, 0);
  });
  ASSERT_EQ(st.kind, Kind::Ready);
  EXPECT_EQ(st.placed->size, (std::array<std::uint32_t, 2>{3334, 1000}));
  EXPECT_EQ(st.placed->texture_size, (std::array<std::uint32_t, 2>{3334, 1000}));
  EXPECT_EQ(s.stats(f.ctx).used_bytes, 3334U * 1000U * 4U);
  EXPECT_EQ(f.uploads(), (std::vector<std::array<std::size_t, 2>>{{3334, 1000}}));

  // A GPU that reports no texture side at all gets 1 x 1 pictures.
  f.max_side = 0;
  f.frame([&](const gui::Context& ctx) {
    EXPECT_EQ(s.put(ctx, 8, 0, image(40, 3)).size, (std::array<std::uint32_t, 2>{1, 1}));
  });
  EXPECT_EQ(f.uploads().back(), (std::array<std::size_t, 2>{1, 1}));
}

TEST(TextureStore, HugeDecodedImagesNeverExceedTheLimit) {
  Fixture f;
  f.max_side = 2048;
  Store s = atlas_store();
  s.max_bytes = 1ULL << 40;
  f.frame([&](const gui::Context& ctx) { (void)s.put(ctx, 1, 0, image(10000, 10000)); });
  for (const auto& u : f.uploads()) {
    EXPECT_LE(u[0], 2048U);
    EXPECT_LE(u[1], 2048U);
  }
}

// Straightforward box averaging: every output pixel from its own block.
gui::ColorImage reference_reduce(const gui::ColorImage& in, std::uint32_t factor) {
  const std::size_t f = std::max<std::uint32_t>(factor, 1);
  const std::size_t w = in.size[0];
  const std::size_t h = in.size[1];
  const std::size_t ow = std::max<std::size_t>((w + f - 1) / f, 1);
  const std::size_t oh = std::max<std::size_t>((h + f - 1) / f, 1);
  gui::ColorImage out{{ow, oh}, {}};
  for (std::size_t j = 0; j < oh; ++j) {
    for (std::size_t i = 0; i < ow; ++i) {
      std::array<std::uint64_t, 4> sum{};
      std::uint64_t n = 0;
      for (std::size_t y = j * f; y < std::min(j * f + f, h); ++y) {
        for (std::size_t x = i * f; x < std::min(i * f + f, w); ++x) {
          const auto c = in.pixels[y * w + x];
          sum[0] += c.r;
          sum[1] += c.g;
          sum[2] += c.b;
          sum[3] += c.a;
          ++n;
        }
      }
      n = std::max<std::uint64_t>(n, 1);
      auto ch = [&](int k) { return static_cast<std::uint8_t>(std::min<std::uint64_t>((sum[k] + n / 2) / n, 255)); };
      out.pixels.push_back({ch(0), ch(1), ch(2), ch(3)});
    }
  }
  return out;
}

TEST(ReduceImage, MatchesAStraightforwardReference) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> byte(0, 255);
  for (const auto& [w, h, factor] : std::vector<std::tuple<std::size_t, std::size_t, std::uint32_t>>{
           {7, 5, 2}, {9, 9, 3}, {10, 3, 4}, {1, 17, 5}, {6, 6, 1}, {6, 6, 0}, {3, 2, 10}, {0, 4, 2}}) {
    gui::ColorImage in{{w, h}, {}};
    for (std::size_t i = 0; i < w * h; ++i) {
      in.pixels.push_back({static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(byte(rng)),
                           static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(byte(rng))});
    }
    EXPECT_EQ(tex::limits::reduce_image(in, factor), reference_reduce(in, factor)) << w << "x" << h << "/" << factor;
  }
}

TEST(TextureStore, StaleAbsentAndMarkers) {
  Fixture f;
  const Store s = atlas_store();
  f.frame([&](const gui::Context& ctx) {
    const auto placed = s.put(ctx, 1, 10, image(600, 600));  // its own texture
    const auto live = f.live();
    auto st = s.state(ctx, 1, 11);
    EXPECT_EQ(st.kind, Kind::Stale);
    EXPECT_EQ(st.placed, placed);
    EXPECT_EQ(s.state(ctx, 1, 10).kind, Kind::Ready);
    EXPECT_EQ(s.state(ctx, 99, 10).kind, Kind::Absent);

    s.put_marker(ctx, 2, 5, tex::LoadingMark{});
    EXPECT_EQ(s.state(ctx, 2, 5).kind, Kind::Loading);
    EXPECT_EQ(s.state(ctx, 2, 6).kind, Kind::Absent);
    s.put_marker(ctx, 3, 5, tex::LoadFailure{tex::LoadFailure::Kind::Message, "broken"});
    st = s.state(ctx, 3, 5);
    ASSERT_EQ(st.kind, Kind::Failed);
    EXPECT_EQ(st.failure->message, "broken");
    EXPECT_EQ(s.state(ctx, 3, 4).kind, Kind::Absent);

    // A marker over a texture releases the texture.
    s.put_marker(ctx, 1, 12, tex::LoadingMark{});
    EXPECT_EQ(f.live(), live - 1);
    EXPECT_EQ(s.state(ctx, 1, 10).kind, Kind::Absent);
  });
}

TEST(TextureStore, OwnTexturesAreReusedAndZeroSizedImagesNeverPacked) {
  Fixture f;
  const Store s = atlas_store();
  f.frame([&](const gui::Context& ctx) {
    const auto a = s.put(ctx, 1, 0, image(600, 10));
    const auto live = f.live();
    const auto b = s.put(ctx, 1, 1, image(700, 20));
    EXPECT_EQ(a.texture, b.texture);
    EXPECT_EQ(f.live(), live);
    EXPECT_EQ(b.size, (std::array<std::uint32_t, 2>{700, 20}));
    (void)s.put(ctx, 2, 0, image(0, 5));
    (void)s.put(ctx, 3, 0, image(5, 0));
  });
  EXPECT_EQ(s.stats(f.ctx).pages, 0U);
  EXPECT_EQ(s.stats(f.ctx).used_bytes, 700U * 20U * 4U);
}

TEST(TextureStore, FullPagesAreReusedLeastRecentlyUsedFirst) {
  Fixture f;
  f.max_side = 256;  // pages of 256 x 256, 256 KiB
  Store s = atlas_store();
  s.atlas_max_side = 100;
  s.max_bytes = 2 * 256 * 256 * 4;  // two pages
  std::vector<PlacedTexture> placed;
  // Frame 0 fills page A, frame 1 page B: four 100 x 100 pictures each.
  for (int page = 0; page < 2; ++page) {
    f.frame([&](const gui::Context& ctx) {
      for (std::uint64_t k = 0; k < 4; ++k) placed.push_back(s.put(ctx, page * 10 + k, 0, image(100, 100)));
    });
  }
  EXPECT_EQ(s.stats(f.ctx).pages, 2U);
  EXPECT_NE(placed[0].texture, placed[4].texture);
  (void)f.uploads();
  f.frame([&](const gui::Context& ctx) {
    // Both pages are full and were used before this frame: the older one (A) is restarted and reused.
    const auto again = s.put(ctx, 100, 0, image(100, 100));
    EXPECT_EQ(again.texture, placed[0].texture);
    EXPECT_EQ(again.position, (std::array<std::uint32_t, 2>{0, 0}));
    EXPECT_EQ(s.state(ctx, 0, 0).kind, Kind::Absent);  // A's pictures went with the restart
    EXPECT_EQ(s.state(ctx, 10, 0).kind, Kind::Ready);
    // Now both pages are used in this frame (B through the state above): the picture gets its own texture.
    for (std::uint64_t k = 0; k < 3; ++k) (void)s.put(ctx, 200 + k, 0, image(100, 100));
    const auto own = s.put(ctx, 300, 0, image(100, 100));
    EXPECT_EQ(own.texture_size, (std::array<std::uint32_t, 2>{100, 100}));
    EXPECT_NE(own.texture, placed[0].texture);
    EXPECT_NE(own.texture, placed[4].texture);
  });
  EXPECT_EQ(s.stats(f.ctx).pages, 2U);
  // The restarted page was cleared before the new picture was drawn into it.
  const auto up = f.uploads();
  EXPECT_TRUE(std::find(up.begin(), up.end(), std::array<std::size_t, 2>{256, 256}) != up.end());
}

TEST(TextureStore, EvictionSparesTheCurrentAndPreviousFrames) {
  Fixture f;
  Store s = atlas_store();
  s.atlas = false;
  s.max_entries = 2;
  auto present = [&](const gui::Context& ctx, std::vector<std::uint64_t> keys) {
    std::vector<std::uint64_t> out;
    for (auto k : keys) {
      if (s.stats(ctx).entries > 0 && s.state(ctx, k, 0).kind != Kind::Absent) out.push_back(k);
    }
    return out;
  };
  f.frame([&](const gui::Context& ctx) { (void)s.put(ctx, 1, 0, image(600, 1)); });            // frame 0
  f.frame([&](const gui::Context& ctx) {                                                         // frame 1
    (void)s.put(ctx, 2, 0, image(600, 1));
    (void)s.put(ctx, 3, 0, image(600, 1));
  });
  EXPECT_EQ(s.stats(f.ctx).entries, 3U);  // nothing goes in frames 0 and 1
  f.frame([&](const gui::Context& ctx) { (void)s.put(ctx, 4, 0, image(600, 1)); });            // frame 2
  EXPECT_EQ(s.stats(f.ctx).entries, 3U);  // only key 1 was older than the previous frame
  f.frame([&](const gui::Context& ctx) {                                                         // frame 3
    (void)s.state(ctx, 2, 0);
    (void)s.put(ctx, 5, 0, image(600, 1));
  });
  f.frame([&](const gui::Context& ctx) { EXPECT_EQ(present(ctx, {1, 2, 3, 4, 5}), (std::vector<std::uint64_t>{2, 4, 5})); });
}

TEST(TextureStore, OverBudgetSkipsAtlasEntriesOverCountEvictsThem) {
  Fixture f;
  f.max_side = 256;
  Store s = atlas_store();
  s.atlas_max_side = 100;
  s.max_bytes = 256 * 256 * 4 + 200 * 200 * 4;  // one page and one own texture
  s.max_entries = 100;
  f.frame([&](const gui::Context& ctx) {
    (void)s.put(ctx, 1, 0, image(50, 50));    // atlas
    (void)s.put(ctx, 2, 0, image(200, 200));  // own
  });
  f.frame([](const gui::Context&) {});
  f.frame([&](const gui::Context& ctx) {
    // Over the byte budget: the atlas entry is skipped, the older own texture goes.
    (void)s.put(ctx, 3, 0, image(200, 200));
    EXPECT_EQ(s.state(ctx, 2, 0).kind, Kind::Absent);
  });
  EXPECT_LE(s.stats(f.ctx).used_bytes, s.max_bytes);

  // Within the budget but over the entry count, atlas entries are evicted like any other.
  Fixture g;
  g.max_side = 256;
  Store c = atlas_store(2);
  c.atlas_max_side = 100;
  c.max_entries = 2;
  g.frame([&](const gui::Context& ctx) {
    (void)c.put(ctx, 1, 0, image(10, 10));
    (void)c.put(ctx, 2, 0, image(10, 10));
  });
  g.frame([](const gui::Context&) {});
  g.frame([&](const gui::Context& ctx) {
    (void)c.put(ctx, 3, 0, image(10, 10));
    EXPECT_EQ(c.stats(ctx).entries, 2U);
    EXPECT_EQ(c.state(ctx, 1, 0).kind, Kind::Absent);
  });
  EXPECT_EQ(c.stats(g.ctx).pages, 1U);
}

TEST(TextureStore, GetOrPutMakesOnlyWhatIsMissing) {
  Fixture f;
  const Store s = atlas_store();
  int made = 0;
  auto make = [&] {
    ++made;
    return image(30, 30);
  };
  f.frame([&](const gui::Context& ctx) {
    const auto a = s.get_or_put(ctx, 1, 0, make);
    const auto b = s.get_or_put(ctx, 1, 0, make);
    EXPECT_EQ(a, b);
    (void)s.get_or_put(ctx, 1, 1, make);  // another revision
    s.put_marker(ctx, 2, 0, tex::LoadingMark{});
    (void)s.get_or_put(ctx, 2, 0, make);  // a marker is no picture
  });
  EXPECT_EQ(made, 3);
  // Stores of another id and key type are apart.
  tex::store::TextureStore<tex::PictureKey> widgets;
  widgets.id = 1;
  f.frame([&](const gui::Context& ctx) {
    EXPECT_EQ(widgets.state(ctx, {gui::Id::make("pic"), 1}, 0).kind, Kind::Absent);
    (void)widgets.get_or_put(ctx, {gui::Id::make("pic"), 1}, 0, make);
    EXPECT_EQ(widgets.state(ctx, {gui::Id::make("pic"), 1}, 0).kind, Kind::Ready);
  });
}

}  // namespace
}  // namespace texture_store_test
