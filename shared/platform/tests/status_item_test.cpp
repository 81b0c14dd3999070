/*
 * Exercises the tray item from the outside, as a desktop would: gdbus calls its D-Bus objects
 * while a scripted watcher takes the registrations. A test starts the watcher first, then the
 * item, and uses the item's bus name as the destination of each call. Clicks travel back through
 * the handlers into a Seen record, and changes made through the item are read again over the bus.
 * One plain test covers the pixel conversion on its own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <tovrin_test_support/test_support.hpp>

#include "private_bus.hpp"
#include "tovrin_platform/status_item.hpp"

namespace status_item_test {

namespace {

using namespace tovrin_platform::status_item;

TEST(StatusItemPixmap, CarriesEachPixelAsArgbInNetworkOrder) {
  const std::vector<std::uint8_t> rgba{1, 2, 3, 4, 10, 20, 30, 40};
  const auto pixmap = pixmap_from_rgba(2, 1, rgba);
  ASSERT_TRUE(pixmap);
  EXPECT_EQ(pixmap->width, 2);
  EXPECT_EQ(pixmap->height, 1);
  // Alpha moves from the end of each pixel to its front: 1, 2, 3, 4 becomes 4, 1, 2, 3.
  EXPECT_EQ(pixmap->argb, (std::vector<std::uint8_t>{4, 1, 2, 3, 40, 10, 20, 30}));

  struct Bad {
    std::size_t w, h, bytes;
  };
  // The first case needs 2 * 2 * 4 = 16 bytes and has 8; the next two have an empty side. The last
  // has exactly the 5000 * 4 = 20000 bytes it needs, so there the size itself is refused.
  for (const Bad bad : {Bad{2, 2, 8}, Bad{0, 1, 0}, Bad{1, 0, 0}, Bad{5000, 1, 20000}}) {
    const std::vector<std::uint8_t> pixels(bad.bytes);
    EXPECT_FALSE(pixmap_from_rgba(bad.w, bad.h, pixels)) << bad.w << "x" << bad.h;
  }
}

Options menu_options() {
  Options options;
  options.id = "palevo-launcher";
  options.title = "Palevo Launcher";
  options.tooltip = "Palevo Launcher";
  const std::vector<std::uint8_t> rgba(4 * 4 * 4, 0x80);
  options.icon = *pixmap_from_rgba(4, 4, rgba);
  // Ids follow this order from 1, separators included: "Check for Updates" is 2, the separators
  // are 3 and 7, and the quit entry is 8. The tests below use these numbers, so adding or moving
  // an entry changes them. Id 0 is the menu itself.
  options.menu = {{"Show Palevo Launcher"}, {"Check for Updates"}, {"", true}, {"Visit brevant.ai"},
                  {"Palevo on GitHub"}, {"Join the Palevo Discord"}, {"", true}, {"Quit Palevo Launcher"}};
  return options;
}

// The test's thread is blocked in call() while the item answers, so the item works on another
// thread and the record needs a lock.
struct Seen {
  std::mutex mutex;
  int activations = 0;
  std::vector<std::int32_t> clicks;
};

// The handlers keep a reference to `seen`, so it must outlive the item; the tests declare it first
// for that reason.
Handlers recording(Seen& seen) {
  return Handlers{[&seen] {
                    std::lock_guard lock(seen.mutex);
                    ++seen.activations;
                  },
                  [&seen](std::int32_t id) {
                    std::lock_guard lock(seen.mutex);
                    seen.clicks.push_back(id);
                  }};
}

class StatusItemBus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(bus_.address().empty()) << "dbus-daemon did not start";
    env_.emplace("DBUS_SESSION_BUS_ADDRESS", bus_.address());
  }
  void start_watcher() {
    watcher_ = private_bus::Child::start({tovrin_test_support::test_path("tovrin_platform_bus_peer").string(), "watcher"},
                                         {bus_.env()});
    ASSERT_EQ(watcher_.line(), "ready");
  }
  // Gives the reply as gdbus prints it, or none when gdbus exits with an error, as it does when
  // the called method returns one.
  std::optional<std::string> call(const std::string& dest, const std::string& path, const std::string& method,
                                  const std::vector<std::string>& args = {}) {
    // The closing "--" ends gdbus's options, so that an argument such as "-1" is not read as one.
    std::vector<std::string> argv{"gdbus", "call", "--session", "--dest", dest, "--object-path", path, "--method", method, "--"};
    argv.insert(argv.end(), args.begin(), args.end());
    return private_bus::run(bus_, argv);
  }

  private_bus::Bus bus_;
  std::optional<tovrin_test_support::ScopedEnv> env_;
  private_bus::Child watcher_;
};

TEST_F(StatusItemBus, RegistersAndServesTheItemAndItsMenuToOtherPrograms) {
  start_watcher();
  Seen seen;
  auto item = StatusItem::start(menu_options(), recording(seen));
  ASSERT_TRUE(item) << item.error();
  const std::string name = (*item)->bus_name();
  const auto registered = watcher_.line();
  ASSERT_TRUE(registered);
  // rfind() with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(registered->rfind("registered " + name + " from ", 0), 0U) << *registered;

  // A left click in the tray.
  ASSERT_TRUE(call(name, "/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", {"10", "20"}));
  // "Check for Updates" chosen, then events the launcher must not hear of.
  ASSERT_TRUE(call(name, "/MenuBar", "com.canonical.dbusmenu.Event", {"2", "clicked", "<0>", "0"}));
  // A known id with another event type is accepted but leaves no click, while an unknown id makes
  // the call itself fail.
  EXPECT_TRUE(call(name, "/MenuBar", "com.canonical.dbusmenu.Event", {"2", "hovered", "<0>", "0"}));
  EXPECT_FALSE(call(name, "/MenuBar", "com.canonical.dbusmenu.Event", {"42", "clicked", "<0>", "0"}));
  // In a group one known id is enough for success: 8 is delivered, and the reply lists 99 as not
  // found.
  const auto group = call(name, "/MenuBar", "com.canonical.dbusmenu.EventGroup",
                          {"[(8, 'clicked', <0>, uint32 0), (99, 'clicked', <0>, uint32 0)]"});
  ASSERT_TRUE(group);
  EXPECT_EQ(*group, "([99],)\n");
  {
    std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.activations, 1);
    EXPECT_EQ(seen.clicks, (std::vector<std::int32_t>{2, 8}));
  }

  // Asks for the root's whole tree: parent 0, depth -1 for all levels, and an empty name list for
  // all properties.
  const auto layout = call(name, "/MenuBar", "com.canonical.dbusmenu.GetLayout", {"0", "-1", "@as []"});
  ASSERT_TRUE(layout);
  for (const char* label : {"'Show Palevo Launcher'", "'Check for Updates'", "'Visit brevant.ai'", "'Palevo on GitHub'",
                            "'Join the Palevo Discord'", "'Quit Palevo Launcher'"})
    EXPECT_NE(layout->find(label), std::string::npos) << label << " in " << *layout;
  std::size_t separators = 0;
  for (auto at = layout->find("'separator'"); at != std::string::npos; at = layout->find("'separator'", at + 1))
    ++separators;
  EXPECT_EQ(separators, 2U);
  for (int id = 1; id <= 8; ++id) EXPECT_NE(layout->find("(" + std::to_string(id) + ", {"), std::string::npos) << id;

  // A failed call becomes an empty string, so it shows up as a failed comparison instead of an
  // access to an empty optional.
  const auto props = [&](const char* property) {
    return call(name, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get",
                {"org.kde.StatusNotifierItem", property})
        .value_or("");
  };
  // The four parts are icon name, icon pixmaps, title and text; only the title is filled.
  EXPECT_EQ(props("ToolTip"), "(<('', @a(iiay) [], 'Palevo Launcher', '')>,)\n");
  EXPECT_EQ(props("ItemIsMenu"), "(<false>,)\n");
  EXPECT_EQ(props("Menu"), "(<objectpath '/MenuBar'>,)\n");
  // Width and height come first, then the bytes. With every byte 0x80, channel order plays no part
  // here.
  EXPECT_NE(props("IconPixmap").find("[(4, 4, [byte 0x80, 0x80"), std::string::npos) << props("IconPixmap");

  // The owner's changes reach the bus.
  (*item)->set_tooltip("Palevo Launcher – 1 update available");
  (*item)->set_label(2, "Nach Updates suchen");
  (*item)->set_label(0, "the menu itself");
  (*item)->set_label(9, "past the menu");
  (*item)->set_label(3, "not a label");  // a separator keeps none
  (*item)->set_label(8, "Beenden \xff");     // not UTF-8: mended, not refused
  // Read without waiting: a change has to be visible to the first call made after its setter
  // returns.
  EXPECT_NE(props("ToolTip").find("1 update available"), std::string::npos);
  const auto relabelled = call(name, "/MenuBar", "com.canonical.dbusmenu.GetLayout", {"2", "0", "@as ['label']"});
  ASSERT_TRUE(relabelled);
  EXPECT_NE(relabelled->find("'Nach Updates suchen'"), std::string::npos) << *relabelled;
  // Labels set for ids 0 and 9, on either side of the entries 1 to 8, must leave no trace.
  const auto whole = call(name, "/MenuBar", "com.canonical.dbusmenu.GetLayout", {"0", "-1", "@as []"}).value_or("");
  EXPECT_EQ(whole.find("the menu itself"), std::string::npos);
  EXPECT_EQ(whole.find("past the menu"), std::string::npos);
  // The stray 0xff comes back as EF BF BD, the UTF-8 form of the replacement character U+FFFD.
  EXPECT_NE(call(name, "/MenuBar", "com.canonical.dbusmenu.GetLayout", {"8", "0", "@as ['label']"}).value_or("").find("'Beenden \xef\xbf\xbd'"),
            std::string::npos);
  // The fallback contains the very text searched for, so a failed call fails this check too.
  EXPECT_EQ(call(name, "/MenuBar", "com.canonical.dbusmenu.GetLayout", {"3", "0", "@as []"}).value_or("not a label").find("not a label"),
            std::string::npos);
}

TEST_F(StatusItemBus, HidingReleasesTheNameAndShowingRegistersAgain) {
  start_watcher();
  Seen seen;
  auto item = StatusItem::start(menu_options(), recording(seen));
  ASSERT_TRUE(item) << item.error();
  // Takes the first registration line, so that the one read into `again` can only be a later one.
  ASSERT_TRUE(watcher_.line());
  const std::string name = (*item)->bus_name();
  const auto owned = [&] {
    return call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", {name})
        .value_or("");
  };
  EXPECT_EQ(owned(), "(true,)\n");
  ASSERT_TRUE((*item)->set_visible(false));
  EXPECT_FALSE((*item)->visible());
  // Asked straight after set_visible() returns, so the name must already be released by then.
  EXPECT_EQ(owned(), "(false,)\n");
  ASSERT_TRUE((*item)->set_visible(true));
  EXPECT_TRUE((*item)->visible());
  EXPECT_EQ(owned(), "(true,)\n");
  const auto again = watcher_.line();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->rfind("registered " + name, 0), 0U);
}

TEST_F(StatusItemBus, FailsWithoutAWatcherOrWithoutABus) {
  Seen seen;
  // The bus is up but start_watcher() was not called, which separates this error from the missing
  // bus below.
  auto item = StatusItem::start(menu_options(), recording(seen));
  ASSERT_FALSE(item);
  EXPECT_EQ(item.error(), "no StatusNotifierWatcher on the session bus");

  // Overrides the address from SetUp with a socket that does not exist.
  tovrin_test_support::ScopedEnv nowhere("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  auto unbused = StatusItem::start(menu_options(), recording(seen));
  ASSERT_FALSE(unbused);
  EXPECT_EQ(unbused.error().rfind("no session bus: ", 0), 0U) << unbused.error();
}

}  // namespace

}  // namespace status_item_test
