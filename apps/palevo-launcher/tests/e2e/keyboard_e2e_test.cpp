// The real launcher driven by the keyboard alone under a virtual X server with openbox: Tab to the
// header's Settings button, Enter opens the dialog on its first control, Tab and Space change a
// check box, Escape closes the dialog and puts focus back on Settings. A screen reader's client on
// python3-pyatspi reads the focused node at each step, and the screenshot shows the focus ring.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gui/png.hpp>
#include <nlohmann/json.hpp>

#include <palevo_launcher_ui/theme.hpp>
#include <palevo_launcher_ui/settings_record.hpp>

#include "settings_file.hpp"
#include "program_fixture.hpp"

namespace keyboard_e2e_test {

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using tovrin_test_support::eventually;

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  // Within this box, give or take the few points of a focus ring.
  bool holds(const Box& b) const {
    constexpr int slack = 4;
    return b.x >= x - slack && b.y >= y - slack && b.x + b.width <= x + width + slack &&
           b.y + b.height <= y + height + slack;
  }
};

struct Node {
  std::string role;
  std::string name;
  std::optional<Box> box{};
  std::map<std::string, Box> dialogs{};  // the showing dialogs by name
};

std::optional<Box> box_of(std::istringstream& fields) {
  Box b;
  if (fields >> b.x >> b.y >> b.width >> b.height) return b;
  return std::nullopt;
}

class KeyboardOnly : public program_fixture::Program {
 protected:
  // Keys typed into the focused window, as a person's keyboard would.
  bool key(const std::string& keys) {
    return tool({"xdotool", "windowfocus", "--sync", std::to_string(id_)}) && tool({"xdotool", "key", keys});
  }
  // The focused node as the screen reader's client reads it; with `wanted` (a name or a role), once
  // it is that one.
  std::optional<Node> focused(const std::string& wanted = {}) {
    const auto file = dir_ / "focused.txt";
    std::vector<std::string> argv{tovrin_test_support::test_path("python3").string(),
                                  tovrin_test_support::test_path("keyboard_focus_client").string(), file.string()};
    if (!wanted.empty()) argv.push_back(wanted);
    if (!client(argv)) return std::nullopt;
    const std::string read = tovrin_test_support::read_file(file);
    std::istringstream line(read);
    std::string tag;
    Node node;
    if (read.starts_with("none")) return Node{"none", read};
    if (!std::getline(line, tag, '\t') || tag != "focused") {
      ADD_FAILURE() << read;
      return std::nullopt;
    }
    std::getline(line, node.role, '\t');
    std::getline(line, node.name);
    for (std::string more; std::getline(line, more);) {
      std::istringstream fields(more);
      std::string kind;
      std::getline(fields, kind, '\t');
      if (kind == "box") node.box = box_of(fields);
      if (kind != "dialog") continue;
      std::string name;
      std::getline(fields, name, '\t');
      if (const auto b = box_of(fields)) node.dialogs[name] = *b;
    }
    return node;
  }
  // The focused node once a press moved the focus off `before`, read while the launcher's output is
  // read, for at most 10 s: on a busy machine the press may wait for its pass, and a read that
  // still finds `before` would take the next press for this one's.
  std::optional<Node> moved_from(private_bus::Child& child, const std::optional<Node>& before) {
    std::optional<Node> now;
    eventually(
        [&] {
          boxes(child);
          now = focused();
          return !now || !before || now->role != before->role || now->name != before->name;
        },
        10s);
    return now;
  }
  // Presses `keys` until the focused node is `done`, at most `limit` times, each once the one before
  // moved the focus; the node focused last, none once a press focused nothing readable.
  template <class Done>
  std::optional<Node> press_until(private_bus::Child& child, const std::string& keys, int limit, const Done& done) {
    std::optional<Node> now = focused();
    for (int presses = 0; presses < limit; ++presses) {
      if (!key(keys)) {
        ADD_FAILURE() << "xdotool key " << keys;
        return std::nullopt;
      }
      now = moved_from(child, now);
      if (!now || done(*now)) break;
    }
    return now;
  }
  // The launcher in the light look, so that the ring's colour is known on the light canvas, once
  // its window shows.
  void launch_light(private_bus::Child*& started) {
    palevo_launcher_app::settings_file::RonFile file;
    palevo_launcher_ui::settings::Settings stored;
    stored.theme = palevo_launcher_ui::theme::ThemeChoice::Light;
    palevo_launcher_ui::settings::write_to(file, stored);
    ASSERT_TRUE(file.write(dir_ / "data/app.ron"));
    auto& child = open_launcher();
    started = &child;
    ASSERT_NE(id_, 0UL) << "the launcher's window never showed";
    boxes(child);
  }
  // And on its Fonts page by the keyboard: Tab to the header's "Fonts", then Enter.
  void open_fonts_page(private_bus::Child*& started) {
    ASSERT_NO_FATAL_FAILURE(launch_light(started));
    auto& child = *started;
    ASSERT_TRUE(tool({"xdotool", "mousemove", "--window", std::to_string(id_), "12", "400", "click", "1"}));
    boxes(child);
    const std::optional<Node> now = press_until(child, "Tab", 12, [](const Node& n) { return n.name == "Fonts"; });
    ASSERT_TRUE(now && now->name == "Fonts") << (now ? now->role + " " + now->name : "nothing");
    ASSERT_TRUE(key("Return"));
    EXPECT_TRUE(eventually([&] { return boxes(child), places_.contains("Installed"); }, 20s));
    boxes(child);
  }
  // The families this machine lacks, alone, through the filter column's "Show" group: its own fonts
  // (its colour emoji among them) fill the first cards otherwise, and an installed family's card
  // offers no buttons. From a card: back to the group's chosen radio, Down to "Not installed", and
  // on to the first card.
  std::optional<Node> show_not_installed(private_bus::Child& child) {
    std::optional<Node> now = press_until(child, "shift+Tab", 40, [](const Node& n) { return n.role == "radio button"; });
    if (!now || now->role != "radio button") return now;
    now = press_until(child, "Down", 3, [](const Node& n) { return n.name.starts_with("Not installed"); });
    if (!now || !now->name.starts_with("Not installed")) return now;
    if (!key("space")) return std::nullopt;
    boxes(child);
    return press_until(child, "Tab", 30, [](const Node& n) {
      return n.role == "list item" && n.name.find(" style") != std::string::npos;
    });
  }
  // The launcher's printed controls and rest lines, read from `child`.
  program_fixture::Controls& controls_of(private_bus::Child& child) {
    if (!controls_ || reader_ != &child) {
      controls_.emplace(child, sent_, &reading_);
      reader_ = &child;
    }
    return *controls_;
  }
  // Once the window rests having taken the input sent: the check box states the launcher printed so
  // far, by name (the last line of each counts), and each control's place.
  std::map<std::string, bool> boxes(private_bus::Child& child) {
    program_fixture::Controls& controls = controls_of(child);
    if (!controls.rest()) ADD_FAILURE() << "the window never rested\n" << controls.log();
    for (const auto& [name, place] : controls.places()) {
      if (place.checked) checked_[name] = *place.checked;
      places_[name] = {place.x, place.y};
    }
    return checked_;
  }
  // The accent-coloured pixels of the window's shot inside `region`, in the window's coordinates: the
  // shot read in this process.
  std::vector<std::pair<int, int>> accent_points(const std::string& shot, const Box& region) {
    std::vector<std::pair<int, int>> out;
    const auto image = gui::png::read_file(shot);
    if (!image) {
      ADD_FAILURE() << shot << ": " << image.error();
      return out;
    }
    const auto accent = palevo_launcher_ui::theme::Palette::LIGHT.accent;
    // The region from its corner clamped into the shot, at its own size.
    const int x0 = std::max(0, region.x);
    const int y0 = std::max(0, region.y);
    const int x1 = std::min(static_cast<int>(image->size[0]), x0 + region.width);
    const int y1 = std::min(static_cast<int>(image->size[1]), y0 + region.height);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const gui::Color32 c = image->pixels[static_cast<std::size_t>(y) * image->size[0] + x];
        if (c.r == accent.r && c.g == accent.g && c.b == accent.b) out.emplace_back(x, y);
      }
    }
    return out;
  }
  // The longest row of accent-coloured pixels within `half` points of `at`, in the window's shot.
  int accent_run(const std::string& shot, std::pair<int, int> at, int half_width, int half_height) {
    const Box region{std::max(0, at.first - half_width), std::max(0, at.second - half_height), 2 * half_width,
                     2 * half_height};
    std::map<int, int> per_row;
    for (const auto& point : accent_points(shot, region)) ++per_row[point.second];
    int best = 0;
    for (const auto& [row, n] : per_row) best = std::max(best, n);
    return best;
  }
  struct Ring {
    int top = 0;    // accent pixels along the control's top edge
    int stray = 0;  // accent pixels around it, off the control and its ring
  };
  // How the focused control `box` is ringed in `shot`: a ring around it alone draws its top edge and
  // nothing in the band `reach` points wide around it (where a ring around the whole that holds it
  // would run) but the `others` beside it.
  Ring ring_of(const std::string& shot, const Box& box, int reach, const std::vector<Box>& others) {
    constexpr int edge = 5;  // the ring's own room outside a control
    const auto near = [&](const Box& b, int x, int y) {
      return x >= b.x - edge && x < b.x + b.width + edge && y >= b.y - edge && y < b.y + b.height + edge;
    };
    Ring r;
    const Box around{box.x - reach, box.y - reach, box.width + 2 * reach, box.height + 2 * reach};
    for (const auto& [x, y] : accent_points(shot, around)) {
      if (near(box, x, y)) {
        if (y <= box.y + 1) ++r.top;
      } else if (std::none_of(others.begin(), others.end(), [&](const Box& o) { return near(o, x, y); })) {
        ++r.stray;
      }
    }
    return r;
  }
  std::string shot_of(const std::string& name) {
    const std::string shot = (tovrin_test_support::test_path("binary_dir") / name).string();
    EXPECT_TRUE(controls_ && on_screen(*controls_)) << "the window's frame on the screen";
    EXPECT_TRUE(tool({"import", "-window", std::to_string(id_), shot}));
    return shot;
  }

  std::map<std::string, bool> checked_;
  std::map<std::string, std::pair<int, int>> places_;
  std::optional<program_fixture::Controls> controls_;
  const private_bus::Child* reader_ = nullptr;
};

// The Fonts page by keyboard alone, and what the keyboard's focus draws there (its rings, a field's
// selection): suites of their own, which CTest runs beside the settings dialog's.
class KeyboardFontsPage : public KeyboardOnly {};
class KeyboardRings : public KeyboardOnly {};
class KeyboardFields : public KeyboardOnly {};

// Disabled until Tab moves focus in the program's window: under the UI framework's key routing the
// screen reader finds no focused node after any number of Tab presses (the headless table of
// launcher/ui, without the framework, moves as this test expects).
TEST_F(KeyboardOnly, TheSettingsDialogOpensChangesAndClosesWithKeysAlone) {
  private_bus::Child* started = nullptr;
  ASSERT_NO_FATAL_FAILURE(launch_light(started));
  auto& child = *started;
  ASSERT_TRUE(places_.contains("Settings"));

  // A click on the page's empty margin makes the window the keyboard's, as a person would; it
  // focuses no control.
  ASSERT_TRUE(tool({"xdotool", "mousemove", "--window", std::to_string(id_), "12", "400", "click", "1"}));
  boxes(child);

  // Tab from nothing focused, along the header, to its Settings button.
  std::optional<Node> now = press_until(child, "Tab", 12, [](const Node& n) { return n.name == "Settings"; });
  ASSERT_TRUE(now && now->name == "Settings") << (now ? now->role + " " + now->name : "nothing");
  EXPECT_EQ(now->role, "push button");

  // Enter opens the dialog on its first control.
  ASSERT_TRUE(key("Return"));
  boxes(child);
  now = focused("combo box");
  ASSERT_TRUE(now);
  EXPECT_EQ(now->role, "combo box") << now->name;

  // On to the first check box; Space turns it over.
  now = press_until(child, "Tab", 12, [](const Node& n) { return n.role == "check box"; });
  ASSERT_TRUE(now && now->role == "check box") << (now ? now->role + " " + now->name : "nothing");
  const std::string box = now->name;
  ASSERT_TRUE(checked_.contains(box)) << box;
  const bool before = checked_[box];
  ASSERT_TRUE(key("space"));
  EXPECT_TRUE(eventually([&] { return boxes(child)[box] != before; }, 10s)) << box;
  now = focused();
  ASSERT_TRUE(now);
  EXPECT_EQ(now->name, box);

  // The ring: a line of the accent's colour along the focused box, kept for a person to look at.
  const std::string shot = (tovrin_test_support::test_path("binary_dir") / "keyboard_settings_ring.png").string();
  ASSERT_TRUE(on_screen(*controls_)) << controls_->log();
  ASSERT_TRUE(tool({"import", "-window", std::to_string(id_), shot}));
  ASSERT_TRUE(places_.contains(box));
  EXPECT_GE(accent_run(shot, places_[box], 160, 30), 40) << shot;

  // Escape closes the dialog; focus is back on the button that opened it, and the box stays changed.
  ASSERT_TRUE(key("Escape"));
  now = focused("Settings");
  ASSERT_TRUE(now);
  EXPECT_EQ(now->name, "Settings") << now->role;
  EXPECT_NE(boxes(child)[box], before);
}

// With the settings dialog open, over the apps page and over the Fonts page (whose controls are the
// UI framework's), every Tab and Shift+Tab focuses a control inside the dialog: focus never goes
// to the page behind it, and the dialog's body scrolls each control it holds clear of its footer.
TEST_F(KeyboardOnly, TabStaysInsideTheSettingsDialogOverEachPage) {
  auto& child = open_launcher();
  ASSERT_NE(id_, 0UL) << "the launcher's window never showed";
  boxes(child);
  for (const char* name : {"Apps", "Fonts", "Settings"}) ASSERT_TRUE(places_.contains(name)) << name;
  const auto apps = places_["Apps"], fonts = places_["Fonts"], settings = places_["Settings"];
  const auto at = [&](std::pair<int, int> p) {
    return tool({"xdotool", "mousemove", "--window", std::to_string(id_), std::to_string(p.first),
                 std::to_string(p.second), "click", "1"})
        .has_value();
  };
  for (const auto& [page, place] : {std::pair{"apps", apps}, std::pair{"fonts", fonts}}) {
    ASSERT_TRUE(at(place)) << page;
    boxes(child);
    ASSERT_TRUE(at(settings)) << page;
    boxes(child);
    const std::string shot = (tovrin_test_support::test_path("binary_dir") /
                              (std::string("keyboard_settings_over_") + page + ".png")).string();
    int outside = 0;
    std::vector<std::pair<std::string, Box>> shown;
    // More presses than the dialog has stops, so that Tab wraps, then a few back.
    for (int presses = 0; presses < 40; ++presses) {
      const bool back = presses >= 36;
      ASSERT_TRUE(key(back ? "shift+Tab" : "Tab"));
      // On a busy machine the client can read the tree while it holds no focused node (none, no
      // nodes): it reads again, for at most 10 s, before the press counts as losing the focus.
      std::optional<Node> now;
      eventually(
          [&] {
            boxes(child);
            now = focused();
            return !now || now->role != "none";
          },
          10s);
      ASSERT_TRUE(now) << page;
      const auto dialog = now->dialogs.find("Settings");
      ASSERT_NE(dialog, now->dialogs.end()) << page << ": press " << presses << ", " << now->role << " " << now->name;
      ASSERT_TRUE(now->box) << page << ": " << now->name;
      shown.emplace_back(now->name, *now->box);
      if (!dialog->second.holds(*now->box)) {
        ++outside;
        ADD_FAILURE() << page << ": press " << presses << " focused " << now->role << " '" << now->name
                      << "' outside the dialog";
        tool({"import", "-window", std::to_string(id_), shot});
      }
      if (presses == 30) tool({"import", "-window", std::to_string(id_), shot});
    }
    EXPECT_EQ(outside, 0) << page;
    // The body scrolls each control it holds clear of the footer, the band around Done.
    const auto done = std::find_if(shown.begin(), shown.end(), [](const auto& n) { return n.first == "Done"; });
    ASSERT_NE(done, shown.end()) << page;
    const int footer_top = done->second.y - 16;
    for (const auto& [name, b] : shown) {
      if (name == "Done" || name == "Quit Palevo Launcher") continue;
      EXPECT_LE(b.y + b.height, footer_top + 2) << page << ": '" << name << "' runs under the footer";
    }
    // Escape closes it; the next page is chosen with the dialog gone.
    ASSERT_TRUE(key("Escape"));
    boxes(child);
  }
}

// The Fonts page by keyboard alone: Tab along the page reaches the downloads notice's "Allow
// downloads" and then the family list on its first card, never stopping where nothing is focused,
// and no card or card's button is a Tab stop of its own; the tab strip and the language list are
// one stop each. Down moves to the next family, ringed on
// the screen; the card's Enter opens the family's details, and Escape puts the keyboard back on
// the card. Right enters a card's buttons: Enter on the first (a link, which takes Enter only) and
// Space on Install ask for consent as a click does, Escape answers; Escape and Left lead back to the
// card. The notice's Dismiss is reached along the notice and pressed with Space.
TEST_F(KeyboardFontsPage, TheFontsPageOpensAFamilyWithKeysAlone) {
  ASSERT_NO_FATAL_FAILURE(offer_a_font_family_this_machine_lacks());
  private_bus::Child* started = nullptr;
  ASSERT_NO_FATAL_FAILURE(open_fonts_page(started));
  auto& child = *started;
  std::optional<Node> now;

  // Along the page to the family list.
  std::vector<std::string> heard;
  now = press_until(child, "Tab", 45, [&](const Node& n) {
    heard.push_back(n.role + " " + n.name);
    // A family's row, not the language filter's.
    return n.role == "list item" && n.name.find(" style") != std::string::npos;
  });
  const auto said = [&] {
    std::string all;
    for (const auto& h : heard) all += h + "\n";
    return all;
  };
  ASSERT_TRUE(now) << said();
  ASSERT_EQ(now->role, "list item") << said();
  for (const auto& h : heard) {
    EXPECT_FALSE(h.starts_with("none")) << "a Tab stop where nothing is focused:\n" << said();
    EXPECT_NE(h, "link Preview") << said();
  }
  EXPECT_NE(std::find(heard.begin(), heard.end(), "link Allow downloads"), heard.end()) << said();
  // The Browse and Installed strip is one stop, its current tab; the language filter's list is one
  // stop, its chosen row.
  const auto count = [&](auto&& test) { return std::count_if(heard.begin(), heard.end(), test); };
  EXPECT_EQ(count([](const std::string& h) { return h.starts_with("page tab list"); }), 0) << said();
  EXPECT_EQ(count([](const std::string& h) { return h.starts_with("page tab "); }), 1) << said();
  EXPECT_EQ(count([](const std::string& h) { return h.starts_with("page tab Browse"); }), 1) << said();
  EXPECT_EQ(count([](const std::string& h) { return h.starts_with("list item ") && h.find(" style") == std::string::npos; }), 1)
      << said();
  EXPECT_EQ(count([](const std::string& h) { return h == "list Language" || h == "list box Language"; }), 0) << said();

  // Down: the next family, ringed.
  const std::string first = now->name;
  ASSERT_TRUE(key("Down"));
  ASSERT_TRUE(eventually([&] { return boxes(child), (now = focused()) && now->name != first; }, 10s));
  EXPECT_EQ(now->role, "list item");
  const std::string second = now->name;
  boxes(child);
  const std::string shot = (tovrin_test_support::test_path("binary_dir") / "keyboard_fonts_card.png").string();
  ASSERT_TRUE(on_screen(*controls_)) << controls_->log();
  ASSERT_TRUE(tool({"import", "-window", std::to_string(id_), shot}));
  ASSERT_TRUE(places_.contains(second)) << second;
  EXPECT_GE(accent_run(shot, {places_[second].first, places_[second].second - 38}, 300, 8), 200)
      << "the current card's ring, in " << shot;

  // The card's Enter opens the family's details, named by the family.
  ASSERT_TRUE(now && now->role == "list item") << (now ? now->role + " " + now->name : "nothing");
  const std::string card = now->name;
  const std::string family = card.substr(0, card.find(", "));
  ASSERT_TRUE(key("Return"));
  now = focused("Close");
  ASSERT_TRUE(now);
  EXPECT_EQ(now->name, "Close") << "the details sheet opened on its first control";
  boxes(child);
  EXPECT_TRUE(places_.contains(family)) << family;
  ASSERT_TRUE(key("Escape"));
  now = focused(card);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->name, card);

  // Right enters a card's buttons. From the first card it walks on to the first that offers them (an
  // installed family's card has none, and there Right moves to the next card), then along them to
  // Install, ringed on the screen.
  // Presses `keys` while the focused node is `more`, at most `limit` times.
  const auto press_while = [&](const std::string& keys, int limit, const auto& more) {
    for (int presses = 0; presses < limit && now && more(*now); ++presses) {
      if (!key(keys)) return false;
      now = moved_from(child, now);
    }
    return true;
  };
  // `keys` presses the focused button `name`. Preview and Install both download, and downloads are
  // off, so either asks first; Escape answers, and the keyboard is back on `name`.
  // The launcher prints a control again only when it changes, so the question is read off the bus.
  const auto asks_first = [&](const std::string& keys, const std::string& name) {
    const auto asked = [](const Node& n) {
      return std::any_of(n.dialogs.begin(), n.dialogs.end(), [](const auto& d) { return d.first.starts_with("Download"); });
    };
    ASSERT_TRUE(key(keys));
    EXPECT_TRUE(eventually([&] { return boxes(child), (now = focused()) && asked(*now); }, 10s))
        << keys << " on " << name << ": downloads are off, so it asks first; focused "
        << (now ? now->role + " " + now->name : "nothing");
    ASSERT_TRUE(key("Escape"));
    now = focused(name);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->name, name) << "the keyboard is back where it was";
    EXPECT_TRUE(now->dialogs.empty()) << now->dialogs.begin()->first;
  };
  now = show_not_installed(child);
  ASSERT_TRUE(now && now->role == "list item") << (now ? now->role + " " + now->name : "nothing");
  ASSERT_TRUE(key("Home"));
  ASSERT_TRUE(eventually([&] { return boxes(child), (now = focused()) && now->role == "list item"; }, 10s));
  std::string offering;
  ASSERT_TRUE(press_while("Right", 12, [&](const Node& n) { return n.role == "list item" && (offering = n.name, true); }));
  ASSERT_TRUE(now && (now->role == "link" || now->role == "push button")) << (now ? now->name : "nothing");
  const std::string first_button = now->name;
  ASSERT_NO_FATAL_FAILURE(asks_first("Return", first_button));
  // Escape leaves the card's buttons for the card itself, and Right enters them again.
  ASSERT_TRUE(key("Escape"));
  now = focused(offering);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->name, offering) << "Escape on a card's " << first_button;
  ASSERT_TRUE(key("Right"));
  now = focused(first_button);
  ASSERT_TRUE(now && now->name == first_button) << (now ? now->role + " " + now->name : "nothing");
  ASSERT_TRUE(press_while("Right", 4, [](const Node& n) { return n.name != "Install"; }));
  ASSERT_TRUE(now && now->name == "Install") << (now ? now->role + " " + now->name : "nothing");
  EXPECT_EQ(now->role, "push button");
  ASSERT_TRUE(now->box);
  const Box install = *now->box;
  boxes(child);
  const std::string ring = (tovrin_test_support::test_path("binary_dir") / "keyboard_fonts_install.png").string();
  ASSERT_TRUE(on_screen(*controls_)) << controls_->log();
  ASSERT_TRUE(tool({"import", "-window", std::to_string(id_), ring}));
  EXPECT_GE(accent_run(ring, {install.x + install.width / 2, install.y}, install.width / 2 + 6, 4), install.width / 2)
      << "Install's ring, in " << ring;

  // Space presses Install, a button, as Enter did the first; Left leads back to the card.
  ASSERT_NO_FATAL_FAILURE(asks_first("space", "Install"));
  ASSERT_TRUE(press_while("Left", 4, [](const Node& n) { return n.role != "list item"; }));
  ASSERT_TRUE(now);
  EXPECT_EQ(now->name, offering);

  // Back from the list, the downloads notice's link; Right along the notice reaches its Dismiss, and
  // Space presses it: the notice is gone from the Tab order, and the keyboard has moved on to the
  // stop after it, the family list's card, rather than to nothing.
  ASSERT_TRUE(key("shift+Tab"));
  now = focused("Allow downloads");
  ASSERT_TRUE(now);
  EXPECT_EQ(now->role + " " + now->name, "link Allow downloads");
  ASSERT_TRUE(key("Right"));
  now = focused("Dismiss");
  ASSERT_TRUE(now);
  EXPECT_EQ(now->role + " " + now->name, "push button Dismiss");
  ASSERT_TRUE(key("space"));
  now = moved_from(child, now);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->role + " " + now->name, "list item " + offering) << "after Dismiss";
  ASSERT_TRUE(press_while("shift+Tab", 3, [&](const Node& n) {
    heard.push_back(n.role + " " + n.name);
    return n.role != "slider";
  }));
  ASSERT_TRUE(now);
  EXPECT_EQ(now->role + " " + now->name, "slider Size") << said();
}

// The Sample row's Size control, by Tab: the slider on the left first, then the field on its
// right, then on along the row, in the order a person reads them. The field shows its whole text
// selected while it has the focus; once Tab has passed it, its pixels are those it had before it
// was ever focused, in every later frame: no selection stays drawn. The details sheet opened
// afterwards is kept as a screenshot.
TEST_F(KeyboardFields, TheSizeRowTabsInReadingOrderAndItsFieldKeepsNoSelectionBehind) {
  private_bus::Child* started = nullptr;
  ASSERT_NO_FATAL_FAILURE(open_fonts_page(started));
  auto& child = *started;
  const std::string before = shot_of("keyboard_fonts_size_before.png");
  std::string heard;
  std::optional<Node> now = press_until(child, "Tab", 45, [&](const Node& n) {
    heard += n.role + " " + n.name + "\n";
    return n.name == "Size";
  });
  ASSERT_TRUE(now && now->name == "Size" && now->box) << heard;
  EXPECT_EQ(now->role, "slider") << "the slider stands first in the row:\n" << heard;
  const Box slider = *now->box;
  ASSERT_TRUE(key("Tab"));
  now = moved_from(child, now);
  ASSERT_TRUE(now && now->name == "Size" && now->role != "slider" && now->box)
      << (now ? now->role + " " + now->name : "nothing") << " after the slider";
  const Box field = *now->box;
  EXPECT_LT(slider.x + slider.width, field.x) << "the field stands right of the slider";
  boxes(child);
  const std::string focused_shot = shot_of("keyboard_fonts_size_focused.png");
  ASSERT_TRUE(key("Tab"));
  now = moved_from(child, now);
  ASSERT_TRUE(now && now->name != "Size") << (now ? now->role + " " + now->name : "nothing");
  if (now->box) {
    EXPECT_GT(now->box->x, field.x) << now->role << " " << now->name << " on along the row";
  }
  boxes(child);
  const std::string left = shot_of("keyboard_fonts_size_left.png");
  boxes(child);
  const std::string later = shot_of("keyboard_fonts_size_later.png");

  // The field's box, its focus ring's room around it, in two shots: how many pixels differ.
  const auto differing = [&](const std::string& a, const std::string& b) {
    const std::string crop = std::to_string(field.width + 8) + "x" + std::to_string(field.height + 8) + "+" +
                             std::to_string(field.x - 4) + "+" + std::to_string(field.y - 4);
    const auto count = tool({"sh", "-c", "compare -metric AE '" + a + "[" + crop + "]' '" + b + "[" + crop +
                                             "]' null: 2>&1 || true"});
    return count ? std::stod(*count) : -1.0;
  };
  EXPECT_GT(differing(before, focused_shot), 40.0) << "focused, its text selected, in " << focused_shot;
  EXPECT_EQ(differing(before, left), 0.0) << "as before once Tab passed it, in " << left;
  EXPECT_EQ(differing(before, later), 0.0) << "and later, in " << later;

  // On to a family's card and its details sheet: a look at the page behind it.
  now = press_until(child, "Tab", 45, [](const Node& n) {
    return n.role == "list item" && n.name.find(" style") != std::string::npos;
  });
  ASSERT_TRUE(now && now->role == "list item") << (now ? now->role + " " + now->name : "nothing");
  ASSERT_TRUE(key("Return"));
  now = focused("Close");
  ASSERT_TRUE(now && now->name == "Close");
  boxes(child);
  (void)shot_of("keyboard_fonts_sheet_after_size.png");
}

// The language filter's list on the Fonts page, reached by Tab on its chosen row: Down moves to
// the next language inside the list (the screenshot shows it ringed), and one Tab leaves the list.
TEST_F(KeyboardFontsPage, TheArrowsMoveInsideTheLanguageListAndTabLeavesIt) {
  private_bus::Child* started = nullptr;
  ASSERT_NO_FATAL_FAILURE(open_fonts_page(started));
  auto& child = *started;
  std::string heard;
  // A language's row, not a family's.
  const auto language_row = [](const Node& n) { return n.role == "list item" && n.name.find(" style") == std::string::npos; };
  std::optional<Node> now = press_until(child, "Tab", 45, [&](const Node& n) {
    heard += n.role + " " + n.name + "\n";
    return language_row(n);
  });
  ASSERT_TRUE(now && language_row(*now)) << heard;
  const std::string chosen = now->name;
  ASSERT_TRUE(key("Down"));
  now = moved_from(child, now);
  ASSERT_TRUE(now);
  EXPECT_TRUE(language_row(*now)) << now->role << " " << now->name;
  EXPECT_NE(now->name, chosen);
  const std::string language = now->name;
  boxes(child);
  const std::string shot = (tovrin_test_support::test_path("binary_dir") / "keyboard_fonts_language.png").string();
  ASSERT_TRUE(on_screen(*controls_)) << controls_->log();
  ASSERT_TRUE(tool({"import", "-window", std::to_string(id_), shot}));
  ASSERT_TRUE(key("Tab"));
  now = moved_from(child, now);
  ASSERT_TRUE(now);
  EXPECT_NE(now->role, "list item") << "Tab leaves the list from " << language << ": " << now->name;
}

// The Fonts page in the window's own size (1120 × 760), by keyboard alone. Tab along the filter
// column reaches its last control, "Keep fonts in Tovrin apps only": the column scrolls inside its
// room, and every control Tab focuses on the way stands inside the window, between the header and
// the footer. The last one is ringed. On along the page, the downloads notice's "Allow downloads"
// link and then its Dismiss are each ringed alone, not the notice around them, and so is the Close
// of a family's details sheet and of the download question, not the title row around it.
TEST_F(KeyboardRings, TabScrollsTheFilterColumnToItsEndAndRingsEachFocusedPartAlone) {
  ASSERT_NO_FATAL_FAILURE(offer_a_font_family_this_machine_lacks());
  private_bus::Child* started = nullptr;
  ASSERT_NO_FATAL_FAILURE(open_fonts_page(started));
  auto& child = *started;
  const auto size = tool({"xdotool", "getwindowgeometry", std::to_string(id_)});
  ASSERT_TRUE(size && size->find("Geometry: 1120x760") != std::string::npos) << size.value_or("");
  constexpr int HEADER = 48;
  constexpr int FOOTER_TOP = 760 - 34;

  const std::string last = "Keep fonts in Tovrin apps only";
  std::vector<std::string> heard;
  std::string outside;
  std::optional<Node> now = press_until(child, "Tab", 60, [&](const Node& n) {
    heard.push_back(n.role + " " + n.name);
    if (n.box && (n.box->y < HEADER || n.box->y + n.box->height > FOOTER_TOP)) {
      outside += n.role + " " + n.name + " at " + std::to_string(n.box->y) + "+" + std::to_string(n.box->height) + "\n";
    }
    return n.name == last;
  });
  const auto said = [&] {
    std::string all;
    for (const auto& h : heard) all += h + "\n";
    return all;
  };
  ASSERT_TRUE(now && now->name == last) << said();
  EXPECT_EQ(now->role, "check box");
  // A radio group is one stop, its chosen radio; the rest of the column comes after it.
  for (const char* on_the_way : {"radio button All fonts", "link Clear filters", "check box Allow downloads"}) {
    EXPECT_NE(std::find(heard.begin(), heard.end(), on_the_way), heard.end()) << on_the_way << " in:\n" << said();
  }
  EXPECT_EQ(outside, "") << "focused outside the room between the header and the footer";
  boxes(child);
  now = focused();
  ASSERT_TRUE(now && now->name == last && now->box);
  const Box keep = *now->box;
  EXPECT_GE(keep.y, HEADER);
  EXPECT_LE(keep.y + keep.height, FOOTER_TOP) << "above the footer";
  const std::string column_end = shot_of("keyboard_fonts_filters_end.png");
  EXPECT_GE(ring_of(column_end, keep, 8, {}).top, keep.width / 2) << "the box's ring, in " << column_end;
  // The wheel over the column takes it the rest of the way, to the hint under the last box.
  tool({"xdotool", "mousemove", "--window", std::to_string(id_), "150", "500", "click", "--repeat", "10", "5"});
  boxes(child);
  (void)shot_of("keyboard_fonts_filters_scrolled_end.png");

  // On to the downloads notice's link, then Right to its Dismiss: each ringed alone.
  now = press_until(child, "Tab", 20, [](const Node& n) { return n.role == "link" && n.name == "Allow downloads"; });
  ASSERT_TRUE(now && now->role == "link" && now->box) << (now ? now->role + " " + now->name : "nothing");
  boxes(child);
  struct Seen {
    const char* what;
    std::string shot;
    Box box;
    std::vector<Box> others{};  // controls beside it, whose own ink may be the accent's
  };
  std::vector<Seen> seen;
  seen.push_back({"the link", shot_of("keyboard_fonts_notice_link.png"), *now->box});
  ASSERT_TRUE(key("Right"));
  now = focused("Dismiss");
  ASSERT_TRUE(now && now->name == "Dismiss" && now->box) << (now ? now->role + " " + now->name : "nothing");
  boxes(child);
  seen.push_back({"Dismiss", shot_of("keyboard_fonts_notice_dismiss.png"), *now->box});
  seen[0].others.push_back(seen[1].box);
  seen[1].others.push_back(seen[0].box);

  // On to the family list's card, whose Enter opens the family's details on Close: ringed alone,
  // not the title row around it. Tab along the sheet keeps each control inside the sheet, its body
  // scrolling to the one focused.
  now = press_until(child, "Tab", 6, [](const Node& n) { return n.role == "list item"; });
  ASSERT_TRUE(now && now->role == "list item") << (now ? now->role + " " + now->name : "nothing");
  const std::string card = now->name;
  const std::string family = card.substr(0, card.find(", "));
  ASSERT_TRUE(key("Return"));
  now = focused("Close");
  ASSERT_TRUE(now && now->name == "Close" && now->box) << (now ? now->role + " " + now->name : "nothing");
  boxes(child);
  now = focused();
  ASSERT_TRUE(now && now->name == "Close" && now->box && now->dialogs.contains(family)) << family;
  seen.push_back({"the sheet's Close", shot_of("keyboard_fonts_sheet_close.png"), *now->box});
  const Box sheet = now->dialogs[family];
  std::string cut;
  for (int presses = 0; presses < 30; ++presses) {
    ASSERT_TRUE(key("Tab"));
    now = moved_from(child, now);
    ASSERT_TRUE(now) << "press " << presses;
    if (now->box && !sheet.holds(*now->box)) cut += now->role + " " + now->name + "\n";
  }
  EXPECT_EQ(cut, "") << "focused outside the sheet, in " << shot_of("keyboard_fonts_sheet_tabbed.png");

  // A card's first button asks first, downloads being off: the question's Close is ringed alone
  // as well.
  ASSERT_TRUE(key("Escape"));
  now = focused(card);
  ASSERT_TRUE(now && now->name == card) << (now ? now->role + " " + now->name : "nothing");
  now = show_not_installed(child);
  ASSERT_TRUE(now && now->role == "list item") << (now ? now->role + " " + now->name : "nothing");
  // Right walks on from a card without buttons (an installed family's) to the first that has them.
  for (int presses = 0; presses < 12 && now && now->role == "list item"; ++presses) {
    ASSERT_TRUE(key("Right"));
    now = moved_from(child, now);
  }
  ASSERT_TRUE(now && (now->role == "link" || now->role == "push button")) << (now ? now->name : "nothing");
  ASSERT_TRUE(key("Return"));
  const auto asking = [](const Node& n) {
    return std::any_of(n.dialogs.begin(), n.dialogs.end(), [](const auto& d) { return d.first.starts_with("Download"); });
  };
  ASSERT_TRUE(eventually([&] { return boxes(child), (now = focused()) && asking(*now); }, 10s));
  now = press_until(child, "shift+Tab", 8, [](const Node& n) { return n.name == "Close"; });
  ASSERT_TRUE(now && now->name == "Close" && now->box && asking(*now)) << (now ? now->role + " " + now->name : "nothing");
  boxes(child);
  seen.push_back({"the question's Close", shot_of("keyboard_fonts_question_close.png"), *now->box});
  for (const Seen& s : seen) {
    const Ring r = ring_of(s.shot, s.box, 40, s.others);
    EXPECT_GE(r.top, s.box.width / 2) << s.what << " is ringed, in " << s.shot;
    EXPECT_LE(r.stray, 8) << "nothing around " << s.what << " is ringed, in " << s.shot;
  }
  ASSERT_TRUE(key("Escape"));
}

}  // namespace

}  // namespace keyboard_e2e_test
