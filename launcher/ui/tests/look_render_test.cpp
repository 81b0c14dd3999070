// Golden images of the launcher's look: the face sheet in both modes, and HUD text in Latin,
// Cyrillic, Chinese and Georgian capitals.

#include <gtest/gtest.h>

#include "golden.hpp"
#include "look_scenes.hpp"

namespace look_render_test {

namespace {

TEST(LookRender, ScenesMatchTheirGoldens) {
  for (const auto& scene : look_scenes::scenes()) {
    auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(scene.size.x), static_cast<std::uint32_t>(scene.size.y));
    ASSERT_TRUE(surface.has_value()) << surface.error();
    golden::expect_matches_golden(look_scenes::render(*surface, scene), scene.name);
  }
}

}  // namespace

}  // namespace look_render_test
