// Installing the runtime into a context, the host's frame input and output, the plug-in's input
// filters and the toolkit bridges for the clipboard, dropped files and links.

#include <gtest/gtest.h>

#include <gui/access.hpp>
#include <gui/context.hpp>
#include <gui/output.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <tovrin_host/services.hpp>
#include <tovrin_ui_contract/runtime/commands/board/queue.hpp>
#include <tovrin_ui_contract/runtime/env/host.hpp>
#include <tovrin_ui_contract/runtime/frame/io.hpp>
#include <tovrin_ui_contract/wiring/install.hpp>
#include <tovrin_ui_contract/runtime/measuring_runs.hpp>
#include "runtime/toolkit/clipboard.hpp"
#include <tovrin_ui_contract/runtime/toolkit/files.hpp>
#include "runtime/toolkit/input_filter.hpp"
#include "runtime/toolkit/output.hpp"
#include <tovrin_ui_contract/runtime/toolkit/plugin.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime {
namespace install_test {
namespace {

namespace ev = gui::event;
using toolkit::clipboard::Flavor;

// Gives each test its own copy of the frame's platform commands, which it can count and index
// after the output is gone.
std::vector<gui::OutputCommand> commands_of(const gui::FullOutput& out) { return out.platform_output.commands; }

// ---- Installation ----

TEST(Install, ErrorTexts) {
  using K = tovrin_ui_contract::wiring::install::InstallError::Kind;
  EXPECT_EQ(tovrin_ui_contract::wiring::install::InstallError{.kind = K::AlreadyInstalled}.to_string(),
            "the runtime is already installed on this context");
  // The extra parentheses keep the comma between the two braced initialisers from splitting the
  // macro's argument. The one-field cases around it have no such comma and do without.
  EXPECT_EQ((tovrin_ui_contract::wiring::install::InstallError{.kind = K::DuplicateReplacement, .name = "ButtonStyleKey"}.to_string()),
            "two style replacements for the style key ButtonStyleKey");
  EXPECT_EQ(tovrin_ui_contract::wiring::install::InstallError{.kind = K::InPass}.to_string(), "install the runtime before the first pass");
}

TEST(Install, OnceTogglesToolkitShortcutsAndSetsModifiers) {
  // A bare harness starts without the runtime, so the first install below can succeed and the
  // second one is the repeat.
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  const auto first = tovrin_ui_contract::wiring::install::install(h.ctx(), {.zoom_modifier = gui::Modifiers::alt_only()});
  ASSERT_TRUE(first.has_value());
  const auto options = h.ctx().options();
  EXPECT_FALSE(options.zoom_with_keyboard);
  EXPECT_TRUE(options.quit_shortcuts.empty());
  EXPECT_EQ(options.input.zoom_modifier, gui::Modifiers::alt_only());
  // The spec names only the zoom modifier, so Shift for horizontal scrolling has to hold without
  // being asked for.
  EXPECT_EQ(options.input.horizontal_scroll_modifier, gui::Modifiers::shift_only());
  // A repeat is refused even with an empty spec, and it comes back as an error value. The plug-in
  // from the first install must still be there afterwards.
  const auto second = tovrin_ui_contract::wiring::install::install(h.ctx(), {});
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().to_string(), "the runtime is already installed on this context");
  EXPECT_NE(h.ctx().plugin<toolkit::plugin::RuntimePlugin>(), nullptr);
}

TEST(Install, DuplicateReplacementChangesNothing) {
  gui::Context ctx;
  tovrin_ui_contract::wiring::install::InstallSpec spec;
  // Both entries share key type 7 and differ only in name, so the clash is found by type. The
  // error carries the name of the second entry.
  spec.replacements = {{{.key_type = 7}, "First"}, {{.key_type = 7}, "Second"}};
  const auto r = tovrin_ui_contract::wiring::install::install(ctx, std::move(spec));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "two style replacements for the style key Second");
  // A refused install must leave the context as it was: no plug-in registered and the keyboard
  // zoom option still on.
  EXPECT_EQ(ctx.plugin<toolkit::plugin::RuntimePlugin>(), nullptr);
  EXPECT_TRUE(ctx.options().zoom_with_keyboard);
  // This would fail as already installed if the refused call had left its mark on the context.
  EXPECT_TRUE(tovrin_ui_contract::wiring::install::install(ctx, {}).has_value());
}

TEST(Install, AbsentJobsKeepTheThreadJobsAndGivenOnesReplaceThem) {
  gui::Context bare;
  ASSERT_TRUE(tovrin_ui_contract::wiring::install::install(bare, {}).has_value());
  EXPECT_NE(env::jobs_of(bare), nullptr) << "background queues still have threads to run on";
  gui::Context given;
  auto jobs = std::make_shared<tovrin_host::ThreadJobs>();
  ASSERT_TRUE(tovrin_ui_contract::wiring::install::install(given, {.jobs = jobs}).has_value());
  // Shared pointers compare by address, so this asks for the very object that was passed in, not
  // an equivalent one.
  EXPECT_EQ(env::jobs_of(given), jobs);
}

TEST(Install, InsideAPassIsRefused) {
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  // Stays empty if the install inside the pass succeeds, and the comparison after the frame then
  // fails.
  std::optional<std::string> error;
  h.frame([&](const gui::Context& c) {
    if (auto r = tovrin_ui_contract::wiring::install::install(c, {}); !r) error = r.error().to_string();
  });
  EXPECT_EQ(error, std::optional<std::string>("install the runtime before the first pass"));
}

TEST(Install, OutputHookRepairsFocus) {
  using gui::access::NodeId;
  struct Case {
    const char* name;
    bool tree;
    bool has_toolkit_root;
    NodeId focus;
    NodeId expected;
  };
  const NodeId root{1};
  const NodeId toolkit_root{2};
  const std::vector<Case> cases{
      {"focus on a node stays", true, true, NodeId{3}, NodeId{3}},
      {"missing focus with a tree goes to its root", true, true, NodeId{99}, root},
      {"missing focus without a tree goes to the toolkit's root", false, true, NodeId{99}, toolkit_root},
      {"without either it stays", false, false, NodeId{99}, NodeId{99}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gui::access::TreeUpdate u;
    // Node 3 is in each update and node 99 in none, so a focus of 3 is valid and a focus of 99
    // needs repair. The fallback order is the tree's root 1, then node 2 if the update lists it,
    // then no change.
    u.nodes.emplace_back(NodeId{3}, gui::access::Node{});
    if (c.has_toolkit_root) u.nodes.emplace_back(toolkit_root, gui::access::Node{});
    // The tree's root is not added to the node list, so the repair has to take it from the tree
    // itself.
    if (c.tree) u.tree = gui::access::Tree{root};
    u.focus = c.focus;
    toolkit::plugin::repair_update(u, toolkit_root);
    EXPECT_EQ(u.focus, c.expected);
  }
}

// ---- Frame input and output ----

TEST(FrameIo, ZoomFollowsTheRootEnvironment) {
  tovrin_ui_testing::Harness h;
  h.frame([](const gui::Context&) {});
  EXPECT_FLOAT_EQ(h.ctx().zoom_factor(), 1.0F);
  // Set between frames: the context still reports 1.0 from the frame before and takes up 1.5 with
  // the next one.
  h.zoom() = 1.5F;
  h.frame([](const gui::Context&) {});
  EXPECT_FLOAT_EQ(h.ctx().zoom_factor(), 1.5F);
}

TEST(FrameIo, QuitClosesTheRootAndStaysInFired) {
  tovrin_ui_testing::Harness h;
  commands::Fired quit;
  quit.command.id = "window.quit";
  // Queued outside a frame, the command can be taken at once, before another pass has run.
  commands::board::queue(h.ctx(), quit);
  auto out = frame::take_output(h.ctx());
  ASSERT_EQ(out.fired.size(), 1U);
  EXPECT_EQ(out.fired[0].command.id, "window.quit");
  // The host has already taken the fired list here, yet the close still has to come out with this
  // frame. Handing the command to the host must not use up its effect on the window.
  const auto next = h.frame([](const gui::Context&) {});
  const auto root = next.viewport_output.find(gui::ViewportId::ROOT);
  ASSERT_NE(root, next.viewport_output.end());
  bool closed = false;
  for (const auto& cmd : root->second.commands) closed = closed || std::holds_alternative<gui::viewport_command::Close>(cmd);
  EXPECT_TRUE(closed);
  // Taking the output empties it, so the frame that closes the window must not report the quit a
  // second time.
  EXPECT_TRUE(frame::take_output(h.ctx()).fired.empty());
}

// ---- Plug-in filters ----

TEST(PluginFilters, OpenMenuSwallowsOnePressAndItsEscape) {
  tovrin_ui_testing::Harness h;
  // The menu is marked open once for both batches below. The first filter call uses that mark up,
  // so the press in the second batch gets through.
  toolkit::input_filter::set_menu_open(h.ctx(), gui::ViewportId::ROOT, true);
  gui::RawInput in;
  in.events = {ev::PointerButton{{1, 1}, gui::PointerButton::Primary, true, {}}, ev::Key{gui::Key::Escape},
               ev::Text{"a"}};
  toolkit::input_filter::menu_filter(h.ctx(), in);
  // Three events go in and one is left: the press and one more are swallowed.
  EXPECT_EQ(in.events.size(), 1U);
  gui::RawInput again;
  again.events = {ev::PointerButton{{1, 1}, gui::PointerButton::Primary, true, {}}};
  toolkit::input_filter::menu_filter(h.ctx(), again);
  EXPECT_EQ(again.events.size(), 1U);
}

TEST(PluginFilters, PendingKeysGoBeforeAnExistingRelease) {
  gui::Context ctx;
  toolkit::input_filter::queue(ctx, gui::ViewportId::ROOT,
                               {.kind = toolkit::input_filter::PendingKind::PressRelease, .command = true, .key = tovrin_keymap::chord::Key::Escape});
  toolkit::input_filter::queue(ctx, gui::ViewportId::ROOT, {.kind = toolkit::input_filter::PendingKind::Copy});
  gui::RawInput in;
  in.events = {ev::Key{.key = gui::Key::Escape, .pressed = false}};
  // The four events are two from the press and release, one already in the input, and one from the
  // copy. With false as the last argument, the queued command flag comes out as ctrl.
  toolkit::input_filter::apply_pending(ctx, in, false);
  ASSERT_EQ(in.events.size(), 4U);
  const auto& press = std::get<ev::Key>(in.events[0]);
  EXPECT_TRUE(press.pressed);
  // Elsewhere than on a Mac the command byte becomes Control.
  EXPECT_TRUE(press.modifiers.ctrl);
  EXPECT_FALSE(press.modifiers.command);
  EXPECT_FALSE(std::get<ev::Key>(in.events[1]).pressed);
  EXPECT_FALSE(std::get<ev::Key>(in.events[2]).pressed);
  EXPECT_TRUE(std::holds_alternative<ev::Copy>(in.events[3]));
  // Applying takes the entries off the queue. If they stayed, the Escape and the copy would be
  // replayed into each later pass.
  gui::RawInput later;
  toolkit::input_filter::apply_pending(ctx, later, false);
  EXPECT_TRUE(later.events.empty());
}

// ---- Clipboard ----

std::vector<std::uint8_t> rgba(std::uint32_t w, std::uint32_t h, std::size_t pixel_bytes) {
  // An 8-byte header, width then height, each little-endian, followed by the pixels. For example,
  // rgba(2, 1, 8) starts 02 00 00 00 01 00 00 00. The pixel length is a separate argument so that
  // a case can contradict its header.
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8U),
                                static_cast<std::uint8_t>(w >> 16U), static_cast<std::uint8_t>(w >> 24U),
                                static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8U),
                                static_cast<std::uint8_t>(h >> 16U), static_cast<std::uint8_t>(h >> 24U)};
  out.resize(8 + pixel_bytes, 0x80);
  return out;
}

TEST(Clipboard, ItemTable) {
  struct Case {
    const char* name;
    std::vector<Flavor> items;
    std::optional<std::size_t> index;  // none: the write fails
    std::string pending;               // "image" for an image copy, "-" for nothing pending
  };
  // In UTF-8, 0xC3 opens a two-byte sequence and 0x28 can't continue it. The format name is right
  // but the text is invalid, so the write has to move on to the next item.
  const Flavor bad_text{{0xC3, 0x28}, "text/plain"};
  // The index is the position of the item that won. A 2 by 2 image needs 16 pixel bytes, so 15 is
  // a mismatch. For the huge size, width times height times 4 wraps to exactly 4 in 32-bit
  // arithmetic, the number of bytes supplied, so a size check that overflowed would accept it.
  const std::vector<Case> cases{
      {"three items: the valid text wins", {{{'x'}, "text/html"}, bad_text, Flavor::text("third")}, 2, "third"},
      {"an image of exactly 8 bytes is skipped", {{rgba(0, 0, 0), "image/x-rgba8"}}, std::nullopt, "-"},
      {"a size mismatch is skipped", {{rgba(2, 2, 15), "image/x-rgba8"}, Flavor::text("t")}, 1, "t"},
      {"a huge claimed size is skipped", {{rgba(0xFFFFFFFF, 0xFFFFFFFF, 4), "image/x-rgba8"}}, std::nullopt, "-"},
      {"a good image", {{rgba(2, 1, 8), "image/x-rgba8"}}, 0, "image"},
      {"an empty list copies empty text", {}, 0, ""},
      {"a format name differing in one byte", {{{'a'}, "text/plainx"}}, std::nullopt, "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh for each case, so a copy left by an earlier row can't pass for the result of this one.
    auto pending = std::make_shared<toolkit::clipboard::Pending>();
    toolkit::clipboard::EguiClipboard board(pending);
    const auto r = board.write(c.items);
    EXPECT_EQ(r.has_value() ? std::optional(*r) : std::nullopt, c.index);
    // A dash means no copy was made. The empty string is a different result: a copy of empty text,
    // which the empty list produces.
    if (c.pending == "-") {
      EXPECT_FALSE(pending->copy.has_value());
    } else if (c.pending == "image") {
      ASSERT_TRUE(pending->copy.has_value());
      const auto& image = std::get<std::shared_ptr<const gui::ColorImage>>(*pending->copy);
      EXPECT_EQ(image->size, (std::array<std::size_t, 2>{2, 1}));
      // Straight 0x80 in every channel becomes premultiplied 0x40.
      EXPECT_EQ(image->pixels[0].r, 0x40);
    } else {
      ASSERT_TRUE(pending->copy.has_value());
      EXPECT_EQ(std::get<std::string>(*pending->copy), c.pending);
    }
  }
}

TEST(Clipboard, OnlyTheLastWriteBeforeAFlushIsCopied) {
  tovrin_ui_testing::Harness h;
  const auto out = h.frame([](const gui::Context& c) {
    toolkit::clipboard::with(c, [](tovrin_platform::clipboard::facade::Clipboard& board) {
      (void)board.write({Flavor::text("first")});
      (void)board.write({Flavor::text("second")});
    });
  });
  const auto cmds = commands_of(out);
  // Both writes fall in one frame, and the later replaces the earlier while it is still pending,
  // so one command leaves with the frame instead of two.
  ASSERT_EQ(cmds.size(), 1U);
  EXPECT_EQ(std::get<gui::command::CopyText>(cmds[0]).text, "second");
}

TEST(Clipboard, CopyTextReachesTheToolkit) {
  tovrin_ui_testing::Harness h;
  const auto out = h.frame([](const gui::Context& c) { toolkit::clipboard::copy_text(c, "hello"); });
  const auto cmds = commands_of(out);
  ASSERT_EQ(cmds.size(), 1U);
  EXPECT_EQ(std::get<gui::command::CopyText>(cmds[0]).text, "hello");
}

// ---- Links ----

TEST(Links, OpenUrlOnlyOutsideMeasuring) {
  tovrin_ui_testing::Harness h;
  const auto measuring = h.frame([](const gui::Context& c) {
    // Measuring lasts as long as this object lives, here to the end of the lambda. It needs its
    // name: an unnamed temporary would be gone before the link is opened.
    const measure::Open run(c);
    toolkit::output::open_url(c, "https://example.org", true);
  });
  EXPECT_TRUE(commands_of(measuring).empty());
  const auto normal = h.frame([](const gui::Context& c) { toolkit::output::open_url(c, "https://example.org", true); });
  const auto cmds = commands_of(normal);
  // One command, not two: the link asked for while measuring was dropped, not held back for the
  // next normal frame.
  ASSERT_EQ(cmds.size(), 1U);
  EXPECT_EQ(std::get<gui::command::OpenUrl>(cmds[0]), (gui::command::OpenUrl{"https://example.org", true}));
}

// ---- Dropped files ----

TEST(DroppedFiles, ReadOnlyRegularFilesWithinTheLimit) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("dropped_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "note.txt";
  // The temporary stream closes at the end of this statement, so the text is in the file before it
  // is read.
  std::ofstream(file) << "hello";
  const auto fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  const toolkit::files::DroppedPath ok(file);
  const auto bytes = ok.bytes(1024);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "hello");
  EXPECT_EQ(ok.entry().name, "note.txt");
  EXPECT_EQ(ok.debug(), "DroppedPath(\"" + file.string() + "\")");

  // The file holds 5 bytes. Over the limit, the read fails as a whole instead of returning the
  // first 4.
  EXPECT_FALSE(ok.bytes(4).has_value());
  // Opening a pipe to read normally blocks until something opens it to write. Nothing does here,
  // so a plain open would hang the test; the pipe has to be refused with an error.
  const auto pipe = toolkit::files::DroppedPath(fifo).bytes(1024);
  ASSERT_FALSE(pipe.has_value());
  EXPECT_NE(pipe.error().find("isn't a regular file"), std::string::npos);
  EXPECT_FALSE(toolkit::files::DroppedPath(dir / "missing").bytes(1024).has_value());
  // A directory exists but has no bytes to give, so it fails just as the missing path does.
  EXPECT_FALSE(toolkit::files::DroppedPath(dir).bytes(1024).has_value());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace install_test
}  // namespace tovrin_ui_contract::runtime
