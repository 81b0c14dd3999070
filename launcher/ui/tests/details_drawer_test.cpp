// The details drawer over the window object: opening, the animation and closing with scripted
// time, the keys with and without a modal or a focused text field, the pictures' states and their
// requests per opening, the hero's step and close buttons, the release facts, the layouts by
// width, and how the drawer looks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/headless.hpp>
#include <gui/images.hpp>
#include <gui/input_state.hpp>
#include <gui/output.hpp>
#include <gui/text.hpp>
#include <gui/work.hpp>
#include <palevo_launcher_core/details.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <tovrin_test_support/test_support.hpp>

#include "support/settings_hand.hpp"
#include "details/parts.hpp"
#include "golden.hpp"
#include "look_harness.hpp"
#include "support/page_kit.hpp"
#include "support/release_kit.hpp"
#include "support/window_kit.hpp"
#include "window/rooms.hpp"

namespace details_drawer_test {

using launcher_ui_support::settings_of;

namespace {

namespace core = palevo_launcher_core;
namespace proto = core::protocol;
namespace cmd = proto::commands;
namespace ev = proto::events;
namespace app = palevo_launcher_ui::app;
using Bytes = std::vector<std::uint8_t>;

// A JPEG from libjpeg-turbo's own encoder: a diagonal gradient in the given hue.
Bytes jpeg_of(std::size_t w, std::size_t h, std::array<int, 3> hue, bool progressive = false) {
  tovrin_test_support::TempDir dir;
  std::string ppm = fmt::format("P6\n{} {}\n255\n", w, h);
  ppm.reserve(ppm.size() + w * h * 3);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const int k = static_cast<int>(60 + 160 * (x + y) / (w + h));
      for (int c : hue) ppm.push_back(static_cast<char>(std::clamp(k * c / 255, 0, 255)));
    }
  }
  dir.write("in.ppm", ppm);
  const auto out = dir.path() / "out.jpg";
  const std::string cmd = fmt::format("cjpeg {}-quality 90 -outfile '{}' '{}'", progressive ? "-progressive " : "",
                                      out.string(), (dir.path() / "in.ppm").string());
  if (std::system(cmd.c_str()) != 0) return {};
  const std::string bytes = tovrin_test_support::read_file(out);
  return Bytes(bytes.begin(), bytes.end());
}

std::vector<std::string> shot_keys(std::string_view id) {
  std::vector<std::string> keys;
  for (const auto& s : core::details::AppDetails::by_id(id)->shots) keys.emplace_back(s.key);
  return keys;
}

// The window's executor, its lanes held until the test runs them: where the drawer's pictures
// decode. Its wake repaints the window, as a window's own executor's does.
struct HeldJobs {
  struct Held {
    std::vector<std::string> names;
    std::vector<gui::work::Lane> jobs;
  };
  explicit HeldJobs(const gui::Context& ctx)
      : held(std::make_shared<Held>()),
        executor(std::make_shared<gui::work::Executor>(gui::work::Executor::Options{
            .spawn =
                [held = held](std::string_view name, gui::work::Lane lane) {
                  held->names.emplace_back(name);
                  held->jobs.push_back(std::move(lane));
                },
            .waker =
                [weak = gui::WeakContext(ctx)] {
                  if (const auto c = weak.lock()) gui::work::repaint(*c);
                },
        })) {
    gui::work::set_executor(ctx, executor);
  }
  void run_all() {
    for (auto& job : std::exchange(held->jobs, {})) job();
  }
  std::shared_ptr<Held> held;
  std::shared_ptr<gui::work::Executor> executor;
  std::vector<std::string>& names = held->names;
  std::vector<gui::work::Lane>& jobs = held->jobs;
};

// A window object whose page is the drawer, with the back end's events handed to the window's logic.
// The drawer's pictures decode on jobs that end between two frames, unless a test holds them.
struct Drawer {
  launcher_ui_support::Window w;
  double time = 0.0;
  std::vector<std::string> listed;  // what the page shows; the whole table when empty
  std::shared_ptr<HeldJobs> jobs = std::make_shared<HeldJobs>(w.frames.ctx);
  bool hold_jobs = false;

  explicit Drawer(gui::Vec2 screen = {1200, 800})
      : w({}, {}, launcher_ui_support::english_here(), screen) {
    gui::access::set_enabled(w.frames.ctx, true);
    for (auto& e : w.ui.entries) launcher_ui_support::report(e, std::nullopt, launcher_ui_support::latest_mac(e.app->id, "2.0.1"));
    screen_ = gui::Rect::from_min_size({0, 0}, screen);
  }

  gui::FullOutput frame(double dt = 0.05, std::vector<proto::Event> events = {},
                        const std::function<void(gui::Ui&)>& page = {}) {
    if (!hold_jobs) jobs->run_all();
    if (!events.empty()) w.script->polls.push_back(std::move(events));
    w.ui.begin_actions_frame(++w.frame_nr);
    time += dt;
    gui::RawInput in;
    in.time = time;
    in.screen_rect = screen_;
    in.events = std::exchange(w.frames.events, {});
    return w.frames.ctx.run(std::move(in), [&](const gui::Context& c) {
      w.ui.logic(c, w.host);
      gui::UiBuilder b;
      b.max_rect = screen_;
      gui::Ui ui(c, gui::LayerId{gui::Order::Middle, gui::Id::make("page")}, gui::Id::make("page"), std::move(b));
      if (page) page(ui);
      w.ui.rooms().details.show(c, w.ui.records(), settings_of(w.ui), w.ui);
      w.ui.flush_actions();
    });
  }
  launcher_ui_support::Seen seen(double dt = 0.05) { return launcher_ui_support::Seen(frame(dt)); }
  // Frames until the animation has run its course.
  void settle() {
    for (int i = 0; i < 8; ++i) frame(0.05);
  }
  void answer(std::string_view id, const std::vector<std::optional<Bytes>>& results) {
    std::vector<proto::Event> events;
    const auto keys = shot_keys(id);
    for (std::size_t i = 0; i < keys.size() && i < results.size(); ++i) {
      std::expected<Bytes, std::string> r = results[i] ? std::expected<Bytes, std::string>(*results[i])
                                                       : std::unexpected(std::string("HTTP 404 from the screenshot host"));
      events.push_back(ev::Screenshot{std::move(r), std::string(id), keys[i]});
    }
    frame(0.05, std::move(events));
  }
  std::size_t fetches() const { return w.script->count<cmd::FetchScreenshots>(); }
  void key(gui::Key k) { w.frames.key(k); }

 private:
  gui::Rect screen_;
};

TEST(DetailsDrawer, OpensAnimatesAndClosesWithTheClock) {
  Drawer d;
  EXPECT_TRUE(d.frame().layers.empty() || !d.w.ui.rooms().details.details_shown);
  d.w.ui.details_app = "lumetto";
  d.frame(0.0);
  EXPECT_EQ(d.w.ui.rooms().details.details_shown, "lumetto");
  EXPECT_EQ(d.fetches(), 1U);
  // Half-way through the 0.22 seconds the sheet is still below its place.
  d.frame(0.11);
  const auto sheet_at = [&](const gui::FullOutput& out) -> std::optional<gui::Rect> {
    for (const auto& layer : out.layers) {
      if (layer.layer.id == gui::Id::make("details-drawer") && !layer.shapes.empty()) {
        if (const auto* r = std::get_if<gui::shape::Rect>(&layer.shapes[1].shape.v)) return r->rect;
      }
    }
    return std::nullopt;
  };
  const auto mid = sheet_at(d.frame(0.0));
  d.settle();
  const auto done = sheet_at(d.frame(0.0));
  ASSERT_TRUE(mid && done);
  EXPECT_GT(mid->min.y, done->min.y);
  EXPECT_EQ(*done, palevo_launcher_ui::details::sheet_rect(gui::Rect::from_min_size({0, 0}, {1200, 800}), 1.0F));

  // Closing: shown until the sheet has sunk, then closed; reopening before that keeps the picture.
  d.w.ui.rooms().details.picture_index = 2;
  d.w.ui.details_app.reset();
  d.frame(0.05);
  EXPECT_EQ(d.w.ui.rooms().details.details_shown, "lumetto");
  d.w.ui.details_app = "lumetto";
  d.frame(0.05);
  EXPECT_EQ(d.w.ui.rooms().details.picture_index, 2U);
  EXPECT_EQ(d.fetches(), 1U) << "the same opening";
  d.w.ui.details_app.reset();
  d.settle();
  EXPECT_FALSE(d.w.ui.rooms().details.details_shown);
  d.w.ui.details_app = "lumetto";
  d.frame();
  EXPECT_EQ(d.w.ui.rooms().details.picture_index, 0U);

  // Under reduced motion the backdrop is at full strength at once.
  Drawer still;
  still.w.ui.reduce_motion = true;
  still.frame();
  still.w.ui.details_app = "nodric";
  const auto out = still.frame(0.0);
  bool full = false;
  for (const auto& layer : out.layers) {
    if (layer.layer.order != gui::Order::Middle || layer.shapes.empty()) continue;
    if (const auto* r = std::get_if<gui::shape::Rect>(&layer.shapes[0].shape.v)) full |= r->fill == gui::Color32{0, 0, 0, 105};
  }
  EXPECT_TRUE(full);
  EXPECT_EQ(sheet_at(still.frame(0.0)), palevo_launcher_ui::details::sheet_rect(gui::Rect::from_min_size({0, 0}, {1200, 800}), 1.0F));
}

TEST(DetailsDrawer, AppsWithoutDetailsOrEntriesShowNothing) {
  Drawer d;
  d.w.ui.details_app = "no-such-app";
  d.frame();
  EXPECT_FALSE(d.w.ui.details_app);
  EXPECT_FALSE(d.w.ui.rooms().details.details_shown);
  EXPECT_EQ(d.fetches(), 0U);

  // Details but no entry: nothing drawn while the request stays.
  d.w.keep_only({"nodric"});
  d.w.ui.details_app = "lumetto";
  const launcher_ui_support::Seen seen(d.frame());
  EXPECT_EQ(d.w.ui.details_app, "lumetto");
  EXPECT_EQ(seen.find("Close (Esc)"), nullptr);
}

TEST(DetailsDrawer, EscapeClosesOneLayerAndArrowsStepUnlessTheKeyboardIsTaken) {
  Drawer d;
  d.w.ui.details_app = "lumetto";  // four pictures
  d.settle();
  d.key(gui::Key::ArrowRight);
  d.frame();
  EXPECT_EQ(d.w.ui.rooms().details.picture_index, 1U);
  d.key(gui::Key::ArrowLeft);
  d.frame();
  d.key(gui::Key::ArrowLeft);
  d.frame();
  EXPECT_EQ(d.w.ui.rooms().details.picture_index, 3U) << "wraps round";

  d.w.ui.rooms().details.lightbox_open = true;
  d.key(gui::Key::Escape);
  d.frame();
  EXPECT_FALSE(d.w.ui.rooms().details.lightbox_open);
  EXPECT_EQ(d.w.ui.details_app, "lumetto");

  // A modal dialog takes every key.
  d.w.ui.dialog = app::Dialog{app::Dialog::Notes{"lumetto"}};
  d.key(gui::Key::Escape);
  d.key(gui::Key::ArrowRight);
  d.frame();
  EXPECT_EQ(d.w.ui.details_app, "lumetto");
  EXPECT_EQ(d.w.ui.rooms().details.picture_index, 3U);
  d.w.ui.dialog.reset();

  // A focused text field keeps the arrows but not Escape.
  std::string text = "abc";
  const auto field = [&](gui::Ui& ui) {
    const gui::Response r = ui.text_edit_singleline(text);
    if (d.w.frame_nr < 100) r.request_focus();
  };
  d.frame(0.05, {}, field);
  d.key(gui::Key::ArrowRight);
  d.frame(0.05, {}, field);
  EXPECT_EQ(d.w.ui.rooms().details.picture_index, 3U);
  d.key(gui::Key::Escape);
  d.frame(0.05, {}, field);
  EXPECT_FALSE(d.w.ui.details_app);

  // Presses within one frame each count: two Escapes close the lightbox and the drawer.
  Drawer both;
  both.w.ui.details_app = "lumetto";
  both.settle();
  both.w.ui.rooms().details.lightbox_open = true;
  both.key(gui::Key::ArrowRight);
  both.key(gui::Key::ArrowRight);
  both.key(gui::Key::Escape);
  both.key(gui::Key::Escape);
  both.frame();
  EXPECT_EQ(both.w.ui.rooms().details.picture_index, 2U);
  EXPECT_FALSE(both.w.ui.rooms().details.lightbox_open);
  EXPECT_FALSE(both.w.ui.details_app);

  // One picture: the arrows do nothing.
  Drawer one;
  one.w.ui.details_app = "plandor";
  one.settle();
  one.key(gui::Key::ArrowRight);
  one.frame();
  EXPECT_EQ(one.w.ui.rooms().details.picture_index, 0U);
}

// The sheet's own "More actions" menu takes the Escape it closes on: one Escape closes the menu and
// leaves the drawer open; the next closes the drawer.
TEST(DetailsDrawer, AnEscapeOnTheSheetsMenuClosesTheMenuAlone) {
  Drawer d;
  d.w.ui.details_app = "lumetto";
  d.settle();
  launcher_ui_support::Seen seen = d.seen();
  d.w.frames.click(seen.named("More actions for Lumetto").rect.center());
  d.frame();
  d.frame();
  ASSERT_TRUE(gui::popup::any_open(d.w.frames.ctx)) << "the menu opened";
  d.key(gui::Key::Escape);
  d.frame();
  EXPECT_FALSE(gui::popup::any_open(d.w.frames.ctx)) << "the menu closed";
  EXPECT_EQ(d.w.ui.details_app, "lumetto") << "the drawer stays";
  d.key(gui::Key::Escape);
  d.frame();
  EXPECT_FALSE(d.w.ui.details_app);
}

// The sheet's node on the accessibility tree has the box the sheet is drawn in, and every text the
// sheet draws (its headline, about paragraphs, features, the release's facts) is a node a screen
// reader hears, in the order the sheet reads.
TEST(DetailsDrawer, TheSheetsNodeHasItsBoxAndEveryTextItDrawsIsHeard) {
  Drawer d;
  d.w.ui.details_app = "lumetto";
  d.settle();
  const gui::FullOutput out = d.frame();
  ASSERT_TRUE(out.platform_output.accessibility_update);
  const auto& tree = *out.platform_output.accessibility_update;
  const gui::access::Node* sheet = tree.find(gui::access::node_id(gui::Id::make("details-drawer")));
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->bounds);
  const gui::Rect drawn = palevo_launcher_ui::details::sheet_rect(gui::Rect::from_min_size({0, 0}, {1200, 800}), 1.0F);
  EXPECT_EQ(*sheet->bounds, drawn);
  std::vector<std::string> heard;
  for (const auto& [id, node] : tree.nodes) {
    if (node.role == gui::access::Role::Label && node.label) heard.push_back(*node.label);
  }
  const auto* page = core::details::AppDetails::by_id("lumetto");
  std::vector<std::string> wanted{std::string(page->headline)};
  for (const std::string_view paragraph : palevo_launcher_ui::details::about_paragraphs(page->about))
    wanted.emplace_back(paragraph);
  for (const auto& f : page->features) {
    wanted.emplace_back(f.title);
    wanted.emplace_back(f.text);
  }
  wanted.insert(wanted.end(), {"Version", "2.0.1", "Platforms", std::string(page->platforms)});
  std::size_t at = 0;
  for (const std::string& text : wanted) {
    const auto found = std::find(heard.begin() + static_cast<std::ptrdiff_t>(at), heard.end(), text);
    ASSERT_NE(found, heard.end()) << text << " heard after what came before it\n" << testing::PrintToString(heard);
    at = static_cast<std::size_t>(found - heard.begin()) + 1;
  }
}

TEST(DetailsPictures, EachOpeningAsksOnceForWhatIsMissingOrFailed) {
  Drawer d;
  const Bytes jpg = jpeg_of(64, 40, {255, 120, 40});
  ASSERT_FALSE(jpg.empty()) << "cjpeg failed";
  const auto keys = shot_keys("lumetto");
  ASSERT_EQ(keys.size(), 4U);
  d.w.ui.details_app = "lumetto";
  d.frame();
  EXPECT_EQ(d.fetches(), 1U);
  for (const auto& k : keys) EXPECT_TRUE(d.w.ui.rooms().details.pictures.at({"lumetto", k}).loading()) << k;
  d.frame();
  EXPECT_EQ(d.fetches(), 1U) << "once per opening";

  d.answer("lumetto", {jpg, jpg, jpg, std::nullopt});
  EXPECT_EQ(d.w.ui.rooms().details.failure("lumetto", keys[3]), "HTTP 404 from the screenshot host");
  EXPECT_TRUE(d.w.ui.rooms().details.picture_source(d.w.frames.ctx, "lumetto", keys[0]).has_value());
  EXPECT_EQ(*d.w.ui.rooms().details.picture_source(d.w.frames.ctx, "lumetto", keys[0]),
            "bytes://screenshots/lumetto/" + keys[0] + ".jpg");

  // Reopened: only the failed one goes back to loading, with one request for the app.
  d.w.ui.details_app.reset();
  d.settle();
  d.w.ui.details_app = "lumetto";
  d.frame();
  EXPECT_EQ(d.fetches(), 2U);
  EXPECT_TRUE(d.w.ui.rooms().details.pictures.at({"lumetto", keys[3]}).loading());
  EXPECT_FALSE(d.w.ui.rooms().details.pictures.at({"lumetto", keys[0]}).loading());

  // All ready: reopening asks nothing. A result nobody asked for still lands.
  d.answer("lumetto", {jpg, jpg, jpg, jpg});
  d.w.ui.details_app.reset();
  d.settle();
  d.w.ui.details_app = "lumetto";
  d.frame();
  EXPECT_EQ(d.fetches(), 2U);
  d.frame(0.05, {ev::Screenshot{std::unexpected(std::string("gone")), "lumetto", keys[1]}});
  EXPECT_EQ(d.w.ui.rooms().details.failure("lumetto", keys[1]), "gone");

  // An app without pictures asks nothing and keeps no lightbox.
  const auto* folivo = core::details::AppDetails::by_id("folivo");
  if (folivo != nullptr && folivo->shots.empty()) {
    d.w.ui.details_app = "folivo";
    d.w.ui.rooms().details.lightbox_open = true;
    d.frame();
    d.frame();
    EXPECT_EQ(d.fetches(), 2U);
    EXPECT_FALSE(d.w.ui.rooms().details.lightbox_open);
  }
}

TEST(DetailsPictures, TheStripAndTheLightboxShowWhatTheCacheHolds) {
  Drawer d({1200, 1400});  // the whole strip in view
  const Bytes jpg = jpeg_of(160, 100, {60, 140, 255});
  d.w.ui.details_app = "lumetto";
  d.settle();
  launcher_ui_support::Seen loading = d.seen();
  EXPECT_TRUE(loading.has_text("Loading pictures\u2026"));

  d.answer("lumetto", {jpg, Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0x00}, jpg, jpg});
  d.w.ui.rooms().details.picture_index = 1;
  launcher_ui_support::Seen broken = d.seen();
  EXPECT_TRUE(broken.has_text("Pictures couldn't be loaded. Reopen this page to try again."));

  // The strip's arrows wrap; a click on the big picture opens the lightbox, whose arrows step too.
  d.w.ui.rooms().details.picture_index = 3;
  launcher_ui_support::Seen strip = d.seen();
  d.w.frames.click(strip.named("Next picture (\u2192)").rect.center());
  d.frame();
  EXPECT_EQ(d.w.ui.rooms().details.picture_index, 0U);
  launcher_ui_support::Seen first = d.seen();
  d.w.frames.click(first.named("Previous picture (\u2190)").rect.center());
  d.frame();
  EXPECT_EQ(d.w.ui.rooms().details.picture_index, 3U);
  // Thumbnails are buttons named by their captions; a click selects one.
  const auto* caption = core::details::AppDetails::by_id("lumetto")->shots[2].caption.data();
  launcher_ui_support::Seen thumbs = d.seen();
  d.w.frames.click(thumbs.named(caption).rect.center());
  d.frame();
  EXPECT_EQ(d.w.ui.rooms().details.picture_index, 2U);

  const auto big = [&](const gui::FullOutput& out) -> std::optional<gui::Rect> {
    for (const auto& [id, node] : out.platform_output.accessibility_update->nodes) {
      if (node.role == gui::access::Role::Image && node.label == "Enlarge picture" && node.bounds) return *node.bounds;
    }
    return std::nullopt;
  };
  const auto picture = big(d.frame());
  ASSERT_TRUE(picture.has_value());
  d.w.frames.click(picture->center());
  d.frame();
  EXPECT_TRUE(d.w.ui.rooms().details.lightbox_open);
  launcher_ui_support::Seen box = d.seen();
  const auto name = fmt::format("Enlarge picture: {}", d.w.ui.entry("lumetto")->app->name);
  bool labelled = false;
  for (const auto& [id, node] : box.out.platform_output.accessibility_update->nodes) labelled |= node.label == name;
  EXPECT_TRUE(labelled);
  d.w.frames.click(box.named("Next picture (\u2192)").rect.center());
  d.frame();
  EXPECT_EQ(d.w.ui.rooms().details.picture_index, 3U);
  EXPECT_TRUE(d.w.ui.rooms().details.lightbox_open);
  // A click on the enlarged picture itself closes it.
  d.w.frames.click({600, 700});
  d.frame();
  EXPECT_FALSE(d.w.ui.rooms().details.lightbox_open);
  EXPECT_EQ(d.w.ui.details_app, "lumetto");
  // The backdrop closes the drawer (once the lightbox's layer has left).
  d.frame();
  d.w.frames.click({5, 5});
  d.frame();
  EXPECT_FALSE(d.w.ui.details_app);
  // Once the sheet has sunk its pictures' textures go; their bytes stay in the cache.
  d.settle();
  EXPECT_FALSE(gui::images::load(d.w.frames.ctx, "bytes://screenshots/lumetto/" + shot_keys("lumetto")[0] + ".jpg"));
  EXPECT_TRUE(d.w.ui.rooms().details.picture_source(d.w.frames.ctx, "lumetto", shot_keys("lumetto")[0]).has_value());
}

// The label the placeholder of the strip is heard by; none when it is not drawn.
std::optional<std::string> placeholder_heard(const gui::FullOutput& out) {
  const auto& tree = *out.platform_output.accessibility_update;
  if (const auto* node = tree.find(gui::access::node_id(gui::Id::make("strip-placeholder")))) return node->label;
  return std::nullopt;
}

// A picture whose header reads well but whose data the decoder refuses (12-bit samples) is kept as
// ready; drawn, it shows the placeholder with the decoder's complaint below its message, heard with it.
TEST(DetailsPictures, APictureTheDecoderRefusesShowsThePlaceholder) {
  Bytes jpg = jpeg_of(64, 40, {90, 90, 90});
  ASSERT_FALSE(jpg.empty());
  std::size_t sof = 0;
  for (std::size_t i = 0; i + 4 < jpg.size(); ++i) {
    if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
      sof = i;
      break;
    }
  }
  ASSERT_NE(sof, 0U);
  jpg[sof + 4] = 12;  // sample precision
  Drawer d;
  d.w.ui.details_app = "plandor";  // one picture
  d.frame();
  d.answer("plandor", {jpg});
  EXPECT_TRUE(d.w.ui.rooms().details.picture_source(d.w.frames.ctx, "plandor", shot_keys("plandor")[0]).has_value());
  d.settle();
  const launcher_ui_support::Seen seen = d.seen();
  const std::string why = "not a readable JPEG image: Unsupported JPEG data precision 12";
  EXPECT_TRUE(seen.has_text("Pictures couldn't be loaded. Reopen this page to try again."));
  EXPECT_TRUE(seen.has_text(why)) << testing::PrintToString(seen.texts);
  EXPECT_FALSE(seen.has_text("Loading pictures\u2026"));
  EXPECT_EQ(placeholder_heard(seen.out), "Pictures couldn't be loaded. Reopen this page to try again. " + why);
}

// Where the text `text` is painted on the layers of `order`: the rectangle of its galley.
std::optional<gui::Rect> painted_at(const gui::FullOutput& out, std::string_view text, gui::Order order) {
  for (const auto& layer : out.layers) {
    if (layer.layer.order != order) continue;
    for (const auto& s : layer.shapes) {
      const auto* t = std::get_if<gui::shape::Text>(&s.shape.v);
      if (t != nullptr && t->galley->text == text)
        return gui::Rect{t->pos + (t->galley->rect.min - gui::Pos2{}), t->pos + (t->galley->rect.max - gui::Pos2{})};
    }
  }
  return std::nullopt;
}

std::string shown(const gui::Rect& r) { return fmt::format("({}, {})–({}, {})", r.min.x, r.min.y, r.max.x, r.max.y); }

// The decoder's complaint about pictures cut in their data, and the message above it, wrap inside
// the picture's box clear of the strip's arrows over it, and inside the lightbox's frame, on a
// narrow window and a wide one.
TEST(DetailsPictures, TheDecodersComplaintWrapsInsideThePicturesBox) {
  Bytes cut = jpeg_of(640, 400, {200, 80, 40});
  ASSERT_FALSE(cut.empty());
  cut.resize(cut.size() / 2);
  cut.insert(cut.end(), {0xFF, 0xD9});
  const std::string message = "Pictures couldn't be loaded. Reopen this page to try again.";
  const std::string why = "not a readable JPEG image: Corrupt JPEG data: premature end of data segment";
  for (const gui::Vec2 screen : {gui::Vec2{1120, 760}, gui::Vec2{1600, 1000}}) {
    SCOPED_TRACE(screen.x);
    Drawer d(screen);
    d.w.ui.details_app = "lumetto";  // four pictures
    d.frame();
    d.answer("lumetto", {cut, cut, cut, cut});
    d.settle();
    for (const bool lightbox : {false, true}) {
      SCOPED_TRACE(lightbox ? "lightbox" : "strip");
      d.w.ui.rooms().details.lightbox_open = lightbox;
      d.settle();
      const launcher_ui_support::Seen seen = d.seen();
      const auto* node = seen.out.platform_output.accessibility_update->find(
          gui::access::node_id(gui::Id::make(lightbox ? "lightbox-placeholder" : "strip-placeholder")));
      ASSERT_NE(node, nullptr);
      ASSERT_TRUE(node->bounds);
      const gui::Rect box = *node->bounds;
      for (const std::string& text : {message, why}) {
        const auto at = painted_at(seen.out, text, lightbox ? gui::Order::Tooltip : gui::Order::Foreground);
        ASSERT_TRUE(at) << text << " in " << testing::PrintToString(seen.texts);
        EXPECT_TRUE(box.contains(at->min) && box.contains(at->max))
            << text << " at " << shown(*at) << ", the box " << shown(box);
        if (lightbox) continue;
        for (const char* arrow : {"Previous picture (\u2190)", "Next picture (\u2192)"}) {
          const gui::Rect over = seen.named(arrow).rect.intersect(*at);
          EXPECT_FALSE(over.width() > 0.0F && over.height() > 0.0F)
              << text << " at " << shown(*at) << " under " << arrow << " at " << shown(seen.named(arrow).rect);
        }
      }
    }
  }
}

// Why the pictures couldn't be loaded is a line of the placeholder's own under its message, in the
// reader's language as the back end's messages are, and heard with the message: no tooltip over it.
TEST(DetailsPictures, ThePlaceholderSaysWhyInTheReadersLanguage) {
  Drawer d({1200, 1400});
  d.w.ui.details_app = "plandor";  // one picture
  d.frame();
  const std::string reason = "couldn't reach brevant.ai (Could not resolve host: brevant.ai)";
  d.frame(0.05, {ev::Screenshot{std::unexpected(reason), "plandor", shot_keys("plandor")[0]}});
  d.settle();
  launcher_ui_support::Seen english = d.seen();
  EXPECT_TRUE(english.has_text("Pictures couldn't be loaded. Reopen this page to try again."));
  EXPECT_TRUE(english.has_text(reason)) << testing::PrintToString(english.texts);
  EXPECT_EQ(placeholder_heard(english.out), "Pictures couldn't be loaded. Reopen this page to try again. " + reason);
  const auto* placeholder =
      english.out.platform_output.accessibility_update->find(gui::access::node_id(gui::Id::make("strip-placeholder")));
  ASSERT_NE(placeholder, nullptr);
  ASSERT_TRUE(placeholder->bounds);
  // Past the tooltips' delay with the pointer resting on it.
  gui::FullOutput rested;
  for (int i = 0; i < 12; ++i) {
    d.w.frames.hover(placeholder->bounds->center());
    rested = d.frame(0.1);
  }
  EXPECT_TRUE(launcher_ui_support::Seen(std::move(rested)).tooltips.empty()) << "nothing drawn over the message";

  settings_of(d.w.ui).language = "de";
  d.settle();
  const launcher_ui_support::Seen german = d.seen();
  settings_of(d.w.ui).language = "en";
  d.settle();
  const std::string grund = "brevant.ai ist nicht erreichbar (Could not resolve host: brevant.ai)";
  EXPECT_TRUE(german.has_text(grund)) << testing::PrintToString(german.texts);
  EXPECT_EQ(
      placeholder_heard(german.out),
      "Die Bilder konnten nicht geladen werden. Öffne diese Seite erneut, um es noch einmal zu versuchen. " + grund);
}

// Every picture goes to the window's executor, however small: the frames go on with its placeholder,
// one job however many frames ask, and the picture shows in the frame after the job woke the
// window.
TEST(DetailsPictures, EveryPictureDecodesOnAJobWhileFramesGoOnAndShowsOnceDecoded) {
  const Bytes small = jpeg_of(320, 200, {200, 120, 60});
  ASSERT_FALSE(small.empty()) << "cjpeg failed";
  Drawer d({1200, 1400});
  d.hold_jobs = true;
  d.w.ui.details_app = "plandor";  // one picture
  d.frame();
  d.answer("plandor", {small});
  const std::uint64_t decodes = gui::images::decode_count(d.w.frames.ctx);
  d.settle();
  launcher_ui_support::Seen waiting = d.seen();
  EXPECT_TRUE(waiting.has_text("Loading pictures\u2026"));
  EXPECT_FALSE(waiting.has_text("Enlarge picture"));
  EXPECT_EQ(d.jobs->jobs.size(), 1U) << "one job for the picture, whatever the frames";
  EXPECT_EQ(gui::images::decode_count(d.w.frames.ctx), decodes) << "nothing decoded on the window's thread";

  const auto& ctx = d.w.frames.ctx;
  EXPECT_NE(ctx.repaint_delay(gui::ViewportId::ROOT), gui::Duration::zero());
  std::thread worker(std::move(d.jobs->jobs.front()));
  worker.join();
  d.jobs->jobs.clear();
  EXPECT_EQ(ctx.repaint_delay(gui::ViewportId::ROOT), gui::Duration::zero()) << "the job woke the window";
  EXPECT_EQ(gui::images::decode_count(ctx), decodes + 1);
  launcher_ui_support::Seen shown = d.seen();
  EXPECT_FALSE(shown.has_text("Loading pictures\u2026"));
  bool enlarge = false;
  for (const auto& [id, node] : shown.out.platform_output.accessibility_update->nodes)
    enlarge |= node.role == gui::access::Role::Image && node.label == "Enlarge picture";
  EXPECT_TRUE(enlarge);
  EXPECT_TRUE(d.jobs->jobs.empty());
  EXPECT_EQ(d.jobs->names, std::vector<std::string>{"pictures"}) << "a lane of the window's executor";
}

TEST(DetailsHero, StepButtonsReadPreviousNextCloseAndMoveTheDrawer) {
  Drawer d;
  d.w.keep_only({"lumetto", "nodric", "cinvara"});
  d.w.ui.details_app = "cinvara";
  d.settle();
  launcher_ui_support::Seen seen = d.seen();
  const auto& prev = seen.named("Previous app");
  const auto& next = seen.named("Next app");
  const auto& close = seen.named("Close (Esc)");
  EXPECT_LT(prev.rect.max.x, next.rect.min.x);
  EXPECT_LT(next.rect.max.x, close.rect.min.x);
  d.w.ui.rooms().details.picture_index = 2;
  d.w.ui.rooms().details.lightbox_open = true;
  d.w.frames.click(next.rect.center());
  d.frame();
  d.frame();
  EXPECT_EQ(d.w.ui.details_app, "lumetto") << "wraps round to the first";
  EXPECT_EQ(d.w.ui.rooms().details.details_shown, "lumetto");
  EXPECT_EQ(d.w.ui.rooms().details.picture_index, 0U);
  EXPECT_FALSE(d.w.ui.rooms().details.lightbox_open);
  launcher_ui_support::Seen again = d.seen();
  d.w.frames.click(again.named("Close (Esc)").rect.center());
  d.frame();
  EXPECT_FALSE(d.w.ui.details_app);

  // The only app with details in the whole list: the close button alone.
  Drawer alone;
  alone.w.keep_only({"lumetto"});
  settings_of(alone.w.ui).hidden.insert("lumetto");
  alone.w.ui.details_app = "lumetto";
  alone.settle();
  launcher_ui_support::Seen lone = alone.seen();
  EXPECT_NE(lone.find("Close (Esc)"), nullptr);
}

// Where the texts of the sheet stand, to compare layouts.
std::optional<gui::Pos2> text_at(const gui::FullOutput& out, std::string_view text) {
  for (const auto& layer : out.layers) {
    for (const auto& s : layer.shapes) {
      if (const auto* t = std::get_if<gui::shape::Text>(&s.shape.v); t && t->galley->text == text) return t->pos;
    }
  }
  return std::nullopt;
}

TEST(DetailsLayout, WideSheetsUseColumnsAndNarrowOnesOneColumn) {
  struct Case {
    gui::Vec2 window;
    std::string app;
    bool features_right_of_pictures;  // wide with pictures
    bool release_right_of_features;   // wide without pictures
  };
  const Bytes jpg = jpeg_of(64, 40, {200, 200, 200});
  const auto* folivo = core::details::AppDetails::by_id("folivo");
  std::vector<Case> cases{{{964, 700}, "lumetto", true, false}, {{963, 700}, "lumetto", false, false}};
  if (folivo != nullptr && folivo->shots.empty()) {
    cases.push_back({{1200, 800}, "folivo", false, true});
    cases.push_back({{700, 800}, "folivo", false, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.app + " " + std::to_string(c.window.x));
    Drawer d(c.window);
    d.w.ui.details_app = c.app;
    d.settle();
    const auto out = d.frame();
    const auto features = text_at(out, "FEATURES");
    const auto release = text_at(out, "LATEST RELEASE");
    const auto pictures = text_at(out, "Loading pictures\u2026");
    ASSERT_TRUE(features && release);
    if (c.features_right_of_pictures) {
      ASSERT_TRUE(pictures);
      EXPECT_GT(features->x, pictures->x);
      EXPECT_GT(release->y, features->y);
    } else if (c.release_right_of_features) {
      EXPECT_GT(release->x, features->x + 200);
    } else {
      EXPECT_NEAR(release->x, features->x, 1.0F);
      EXPECT_GT(release->y, features->y);
      if (pictures) {
        EXPECT_LT(pictures->y, features->y);
      }
    }
  }
}

TEST(DetailsRelease, FactsFollowTheReleaseAndTheSystem) {
  struct Case {
    std::string name;
    std::optional<core::platform::Platform> platform;
    std::vector<std::string> assets;
    std::string published;
    std::vector<std::string> facts;
  };
  const std::vector<Case> cases{
      {"mac disk image", core::platform::Platform{core::platform::Os::MacOs, core::platform::Arch::Arm64},
       {"lumetto-2.0.1-macos-aarch64.dmg"}, "2025-03-01T10:12:00Z", {"VERSION", "RELEASED", "DOWNLOAD", "PLATFORMS"}},
      {"linux AppImage", core::platform::Platform{core::platform::Os::Linux, core::platform::Arch::X64},
       {"lumetto-2.0.1-linux-x86_64.AppImage"}, "", {"VERSION", "DOWNLOAD", "PLATFORMS"}},
      {"linux without a package", core::platform::Platform{core::platform::Os::Linux, core::platform::Arch::X64},
       {"lumetto-2.0.1-macos-aarch64.dmg"}, "", {"VERSION", "PLATFORMS"}},
      {"unknown system", std::nullopt, {"lumetto-2.0.1-macos-aarch64.dmg"}, "", {"VERSION", "PLATFORMS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto script = std::make_shared<launcher_ui_support::Script>();
    script->platform = c.platform;
    launcher_ui_support::Window w({}, script);
    const auto& record = *core::catalog::builtin_app("lumetto");
    auto release = app_fixture::release(record, "v2.0.1", c.assets, c.published);
    auto& e = w.entry("lumetto");
    launcher_ui_support::report(e, std::nullopt, app_fixture::found(release));
    launcher_ui_support::Seen seen(w.frames.page([&](gui::Ui& ui) {
      w.ui.rooms().details.release_section(ui, w.ui, e, *core::details::AppDetails::by_id("lumetto"),
                                           palevo_launcher_ui::theme::palette(ui.ctx()), 4);
    }));
    std::vector<std::string> facts;
    for (const std::string_view f : {"VERSION", "RELEASED", "DOWNLOAD", "PLATFORMS"})
      if (seen.has_text(f)) facts.emplace_back(f);
    EXPECT_EQ(facts, c.facts);
    EXPECT_TRUE(seen.has_text("2.0.1"));
    // Four columns: every fact on one row.
    const auto version = text_at(seen.out, "VERSION");
    const auto platforms = text_at(seen.out, "PLATFORMS");
    ASSERT_TRUE(version && platforms);
    EXPECT_FLOAT_EQ(version->y, platforms->y);
  }

  // Two columns: four facts in two rows; a zero-byte asset still has its size; no release, no notes.
  launcher_ui_support::Window w;
  auto& e = w.entry("lumetto");
  auto release = app_fixture::release(*e.app, "build-7", {"lumetto-2.0.1-macos-aarch64.dmg"});
  release.version.reset();
  release.assets[0].size = 0;
  launcher_ui_support::report(e, std::nullopt, app_fixture::found(release));
  const auto* details = core::details::AppDetails::by_id("lumetto");
  launcher_ui_support::Seen two(w.frames.page([&](gui::Ui& ui) {
    w.ui.rooms().details.release_section(ui, w.ui, e, *details, palevo_launcher_ui::theme::palette(ui.ctx()), 2);
  }));
  EXPECT_TRUE(two.has_text("build-7"));
  EXPECT_TRUE(two.has_text("1 KB"));
  EXPECT_FLOAT_EQ(text_at(two.out, "VERSION")->y, text_at(two.out, "RELEASED")->y);
  EXPECT_GT(text_at(two.out, "DOWNLOAD")->y, text_at(two.out, "VERSION")->y);
  EXPECT_FLOAT_EQ(text_at(two.out, "DOWNLOAD")->x, text_at(two.out, "VERSION")->x);

  e.latest = proto::LatestRelease{proto::LatestRelease::NoRelease{}};
  launcher_ui_support::Seen none(w.frames.page([&](gui::Ui& ui) {
    w.ui.rooms().details.release_section(ui, w.ui, e, *details, palevo_launcher_ui::theme::palette(ui.ctx()), 2);
  }));
  EXPECT_TRUE(none.has_text("Available in Developer Builds") || none.has_text("No release published yet"));
  EXPECT_FALSE(none.has_text("VERSION"));
  EXPECT_FALSE(none.has_text("No notes were published with this release."));
}

// The drawer drawn headless in the launcher's look.
gui::ColorImage drawn(gui::Vec2 size, palevo_launcher_ui::theme::ThemeChoice choice, std::string_view id,
                      const std::function<void(app::LauncherUi&)>& set) {
  look_harness::Frames frames(size, std::nullopt, choice);
  auto script = std::make_shared<launcher_ui_support::Script>();
  app::LauncherUi ui(frames.ctx, std::make_unique<launcher_ui_support::FakeBackend>(script), {},
                     launcher_ui_support::english_here());
  for (auto& e : ui.entries) launcher_ui_support::report(e, std::nullopt, launcher_ui_support::latest_mac(e.app->id, "2.0.1"));
  ui.reduce_motion = true;
  ui.details_app = std::string(id);
  auto jobs = std::make_shared<HeldJobs>(frames.ctx);
  auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(size.x), static_cast<std::uint32_t>(size.y));
  EXPECT_TRUE(surface.has_value());
  gui::ColorImage image;
  for (int i = 0; i < 4; ++i) {
    jobs->run_all();
    const auto out = frames.frame([&](gui::Ui& page) {
      page.label("The apps page under the drawer");
      if (i == 1) set(ui);
      ui.rooms().details.show(page.ctx(), ui.records(), settings_of(ui), ui);
    });
    if (surface) image = surface->render(out, palevo_launcher_ui::theme::palette(frames.ctx).canvas);
  }
  return image;
}

void put_pictures(app::LauncherUi& ui, std::string_view id, const std::vector<std::optional<Bytes>>& results) {
  const auto keys = shot_keys(id);
  for (std::size_t i = 0; i < keys.size() && i < results.size(); ++i) {
    ui.rooms().details.pictures[{std::string(id), keys[i]}] =
        results[i] ? palevo_launcher_ui::model::Picture{std::make_shared<const Bytes>(*results[i])}
                   : palevo_launcher_ui::model::Picture{std::string("HTTP 404")};
  }
}

TEST(DetailsDrawer, LooksWideWithTheLightboxOpenAndNarrowWithAFailedPicture) {
  const Bytes a = jpeg_of(320, 200, {255, 140, 60});
  const Bytes b = jpeg_of(320, 200, {80, 160, 255}, true);
  const Bytes c = jpeg_of(320, 200, {120, 220, 120});
  const auto wide = drawn({1200, 800}, palevo_launcher_ui::theme::ThemeChoice::Dark, "cinvara", [&](app::LauncherUi& ui) {
    put_pictures(ui, "cinvara", {a, b, c});
    ui.rooms().details.picture_index = 1;
    ui.rooms().details.lightbox_open = true;
  });
  golden::expect_matches_golden(wide, "details_lightbox_dark");
  const auto narrow = drawn({720, 760}, palevo_launcher_ui::theme::ThemeChoice::Light, "lumetto", [&](app::LauncherUi& ui) {
    put_pictures(ui, "lumetto", {std::nullopt, a, b, c});
  });
  golden::expect_matches_golden(narrow, "details_narrow_light");
}

}  // namespace

}  // namespace details_drawer_test
