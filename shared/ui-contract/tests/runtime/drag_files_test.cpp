// Files from the operating system as drag sessions: drops with and without a hover, a drop before
// the pointer is known, delivery in the same frame to a steady whole-window target, hovers that
// leave, follow-up sessions, drops during an in-app drag, and the forms of dropped entries.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <gui/areas.hpp>
#include <gui/context.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/runtime/drag.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::drag {
namespace drag_files_test {
namespace {

// The layer that the test targets lie on. It gets its area anew in every frame of a Desk.
const gui::LayerId BASE{gui::Order::Middle, gui::Id::make("drag_files_test.base")};
const gui::Id LIST = gui::Id::make("list");
const gui::Id WINDOW = gui::Id::make("window");

gui::HoveredFile hovered(const char* path, const char* mime) { return {std::filesystem::path(path), mime}; }
// Fills in the path alone. A dropped file made this way has no type and no contents, so a type
// seen later must have come from the hover.
gui::DroppedFile dropped(const char* path) { return gui::DroppedFile{.path = std::filesystem::path(path)}; }

// A window with one list target (specific) or one whole-window target, recording what each frame
// delivered.
struct Desk {
  // The harness is kept across frames, so the drag session and the pointer's last position carry
  // over from one call to the next.
  tovrin_ui_testing::Harness h;
  bool window_target = false;
  std::vector<std::optional<OsFiles>> delivered;  // per frame: the files taken, if any

  // Runs one frame with the given input and plays the part of a widget that accepts files: while
  // files are being dragged it registers its target and asks for the drop. A frame called without
  // events leaves the pointer where it was.
  void frame(std::vector<gui::Event> events, std::vector<gui::HoveredFile> hover = {},
             std::vector<gui::DroppedFile> drop = {}) {
    h.advance(0.016);
    std::optional<OsFiles> got;
    h.frame_with_files(
        [&](const gui::Context& ctx) {
          // The area covers 400 by 400 points from the origin, so the pointer positions used in
          // the tests all fall on the target.
          ctx.set_area_state(BASE, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{400, 400}});
          const auto files = active<OsFiles>(ctx);
          // Without files in the session no target is registered, so an in-app drag meets none
          // here and the frame records no delivery.
          if (!files) return;
          const gui::Id owner = window_target ? WINDOW : LIST;
          // The same ordinal is used for asking as for the owner it was drawn for, and it is taken
          // before the target is registered.
          const auto n = next_ordinal(ctx, owner);
          register_target(ctx, owner, BASE, {DropMark::Into{{{0, 0}, {400, 400}}}}, DropOperation::Copy, nullptr,
                          window_target, false);
          // The files are copied out at the moment of the drop, since the session that holds them
          // ends with the delivery.
          if (take_drop(ctx, owner, n, DropOperation::Copy, typeid(OsFiles))) got = *files;
        },
        std::move(events), std::move(hover), std::move(drop));
    // Frames without a delivery are recorded too, so the index equals the frame's number and the
    // last entry belongs to the latest frame.
    delivered.push_back(std::move(got));
  }
  // Draws a further frame to ask, directly through the harness. That frame registers no target,
  // does not advance the clock and adds no entry to the deliveries.
  bool running_now() {
    bool r = false;
    h.frame([&](const gui::Context& ctx) { r = running(ctx); });
    return r;
  }
  // Returns a copy, or an empty session if none is running, so a flag read from it as false may
  // also mean that there is no session.
  Session session() {
    return pass_state::with<Board>(h.ctx(), [](Board& b) noexcept { return b.session.value_or(Session{}); });
  }
};

gui::Event move(float x, float y) { return gui::event::PointerMoved{{x, y}}; }

// The hover runs for two frames, the drop comes in the third and the list gets the files in the
// fourth.
TEST(RuntimeDragFiles, AHoveredFileDroppedOnAListIsDeliveredTheFrameAfterWithItsHoveredType) {
  Desk d;
  d.frame({move(100, 100)}, {hovered("/home/u/a photo.png", "image/png")});
  EXPECT_TRUE(d.session().carries_os_files) << "the session exists from the first hovered pass";
  d.frame({}, {hovered("/home/u/a photo.png", "image/png")});
  d.frame({}, {}, {dropped("/home/u/a photo.png")});
  EXPECT_FALSE(d.delivered.back()) << "delivered in the following frame";
  d.frame({});
  ASSERT_TRUE(d.delivered.back());
  ASSERT_EQ(d.delivered.back()->files.size(), 1U);
  const OsFile& f = d.delivered.back()->files[0];
  EXPECT_EQ(f.name, "a photo.png");
  // The dropped entry carried no type, so this one was remembered from the hover of the same file.
  EXPECT_EQ(f.mime, "image/png");
  EXPECT_EQ(f.path, std::filesystem::path("/home/u/a photo.png"));
  EXPECT_FALSE(f.bytes);
  EXPECT_FALSE(d.running_now());
}

// Some sources report a drop with no hover before it. The session then opens in the dropped state
// at once, and the file still has to arrive exactly once.
TEST(RuntimeDragFiles, ADropWithoutAHoverOpensTheSessionDroppedAndDeliversOnce) {
  Desk d;
  d.frame({move(100, 100)});
  d.frame({}, {}, {dropped("/tmp/x.txt")});
  EXPECT_TRUE(d.session().os_drop_frame);
  d.frame({});
  // One frame more than the delivery needs, to catch a second delivery of the same files.
  d.frame({});
  int deliveries = 0;
  for (const auto& got : d.delivered) deliveries += got ? 1 : 0;
  EXPECT_EQ(deliveries, 1);
  EXPECT_FALSE(d.running_now());
}

// Without a pointer position no target can be found under the drop, so the drop is held as pending
// and becomes a real one in the frame that brings a position.
TEST(RuntimeDragFiles, ADropBeforeThePointerIsKnownWaitsForIt) {
  Desk d;
  d.frame({}, {}, {dropped("/tmp/x.txt")});
  EXPECT_TRUE(d.session().drop_pending);
  EXPECT_FALSE(d.session().os_drop_frame);
  d.frame({});
  EXPECT_TRUE(d.session().drop_pending) << "still no position";
  d.frame({move(50, 50)});
  EXPECT_FALSE(d.session().drop_pending);
  EXPECT_TRUE(d.session().os_drop_frame);
  d.frame({});
  d.frame({});
  // The drop became real in the third frame, index 2, so the delivery is looked for in either of
  // the two frames after it.
  EXPECT_TRUE(d.delivered[3] || d.delivered[4]);
}

// The input matches the list test up to the drop; the kind of target is the difference, and it
// saves the frame of waiting.
TEST(RuntimeDragFiles, ASteadyWholeWindowTargetTakesTheDropInTheSameFrame) {
  Desk d;
  d.window_target = true;
  d.frame({move(100, 100)}, {hovered("/tmp/a.txt", "text/plain")});
  // The second hover frame lets the window target, registered in the first, be the settled winner
  // at this pointer before the drop arrives.
  d.frame({}, {hovered("/tmp/a.txt", "text/plain")});
  d.frame({}, {}, {dropped("/tmp/a.txt")});
  ASSERT_TRUE(d.delivered.back()) << "the window target already won at this pointer";
  EXPECT_EQ(d.delivered.back()->files[0].mime, "text/plain");
}

// The second frame reports neither a hovered nor a dropped file, which is how a hover that left
// the window looks.
TEST(RuntimeDragFiles, AHoverThatLeavesEndsTheSessionWithoutDelivery) {
  Desk d;
  d.frame({move(100, 100)}, {hovered("/tmp/a.txt", "text/plain")});
  d.frame({});
  EXPECT_FALSE(d.running_now());
  for (const auto& got : d.delivered) EXPECT_FALSE(got);
}

// The delivery of one file and the hover of the next meet in a single frame. The old session has
// to end and a new one begin without either losing its files.
TEST(RuntimeDragFiles, FilesStillHoveringInTheDeliveryFrameStartAFollowUpSession) {
  Desk d;
  d.frame({move(100, 100)}, {hovered("/tmp/a.txt", "text/plain")});
  d.frame({}, {}, {dropped("/tmp/a.txt")});
  d.frame({}, {hovered("/tmp/b.txt", "text/plain")});
  ASSERT_TRUE(d.delivered.back());
  const Session follow = d.session();
  ASSERT_TRUE(follow.carries_os_files);
  // The new session must not inherit the dropped state, or the file still hovering would be
  // delivered at once.
  EXPECT_FALSE(follow.os_drop_frame);
  const auto files = follow.payload.as<OsFiles>();
  ASSERT_TRUE(files);
  ASSERT_EQ(files->files.size(), 1U);
  EXPECT_EQ(files->files[0].name, "b.txt");
}

TEST(RuntimeDragFiles, FilesAreIgnoredWhileAnInAppDragRuns) {
  Desk d;
  // The pointer is pressed first so that the in-app drag has a button held down to run on.
  d.frame({move(50, 50), gui::event::PointerButton{{50, 50}, gui::PointerButton::Primary, true, {}}});
  d.h.frame([](const gui::Context& ctx) {
    start(ctx, 9, env::Env{}, Payload::of(std::make_shared<const int>(3)), {}, {});
  });
  // Hover and drop arrive together, so both ways in which files could open a session are tried
  // against the running drag.
  d.frame({}, {hovered("/tmp/a.txt", "")}, {dropped("/tmp/a.txt")});
  EXPECT_FALSE(d.session().carries_os_files);
  // The payload is still the number given at the start, so the files did not replace it.
  EXPECT_TRUE(d.session().payload.as<int>());
  for (const auto& got : d.delivered) EXPECT_FALSE(got);
}

TEST(RuntimeDragFiles, DroppedEntriesKeepAbsolutePathsDeliveredBytesAndLossyNames) {
  const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
  struct Case {
    std::string name;
    gui::DroppedFile in;
    std::string expected_name;
    std::optional<std::filesystem::path> expected_path;
    bool expected_bytes;
  };
  // An absolute path is kept byte for byte, while the name is made fit for display: the lone byte
  // E9 is not valid UTF-8 and becomes the three bytes of the replacement character. A relative
  // path gives a name and no path, and "/tmp/.." gives a path and no name.
  const std::vector<Case> cases = {
      {"an absolute path with spaces and non-ASCII", dropped("/tmp/Übersicht März.pdf"), "Übersicht März.pdf",
       std::filesystem::path("/tmp/Übersicht März.pdf"), false},
      {"a path that is not UTF-8 gives a lossy name", dropped("/tmp/caf\xE9.txt"), "caf\xEF\xBF\xBD.txt",
       std::filesystem::path("/tmp/caf\xE9.txt"), false},
      {"contents only", gui::DroppedFile{.path = std::filesystem::path("note.txt"), .bytes = bytes}, "note.txt",
       std::nullopt, true},
      {"a relative path is a name, not a path", dropped("relative/file.txt"), "file.txt", std::nullopt, false},
      {"a path to a folder end", dropped("/tmp/.."), "", std::filesystem::path("/tmp/.."), false},
      {"nothing at all", gui::DroppedFile{}, "", std::nullopt, false},
  };
  for (const auto& c : cases) {
    Desk d;
    d.frame({move(10, 10)});
    d.frame({}, {}, {c.in});
    // Read right after the drop frame. The list is served one frame later, so the session still
    // holds the files as they were converted.
    const auto files = d.session().payload.as<OsFiles>();
    ASSERT_TRUE(files) << c.name;
    ASSERT_EQ(files->files.size(), 1U) << c.name;
    const OsFile& f = files->files[0];
    EXPECT_EQ(f.name, c.expected_name) << c.name;
    EXPECT_EQ(f.path, c.expected_path) << c.name;
    EXPECT_EQ(f.bytes != nullptr, c.expected_bytes) << c.name;
  }
}

// A reader of a FIFO waits until someone writes to it, so converting a dropped entry must not open
// it to look at its contents.
TEST(RuntimeDragFiles, ADroppedFifoIsPassedOnByPathAndNeverOpened) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // folder.
  const auto dir = std::filesystem::temp_directory_path() / ("drag_files_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Desk d;
  d.frame({move(10, 10)});
  d.frame({}, {}, {gui::DroppedFile{.path = fifo}});  // opening it for reading would block here
  d.frame({});
  ASSERT_TRUE(d.delivered.back());
  EXPECT_EQ(d.delivered.back()->files[0].path, fifo);
  EXPECT_FALSE(d.delivered.back()->files[0].bytes);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace drag_files_test
}  // namespace tovrin_ui_contract::runtime::drag
