/*
 * Checks the notification calls against a mock server on a private bus. The fixture points this
 * process at that bus, start() launches the mock with the wanted behaviour, and the tests compare
 * what show() returned with the call log the mock wrote. The caller tells show() whether the body
 * is to be escaped, so the tests cover both forms as well as servers that fail.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <tovrin_test_support/test_support.hpp>
#include <tovrin_test_support/wait.hpp>

#include "private_bus.hpp"
#include "tovrin_platform/notifications.hpp"

namespace notifications_test {

namespace {

using namespace tovrin_platform::notifications;

TEST(NotificationMarkup, EscapesWhatAMarkupReaderWouldTakeForTags) {
  EXPECT_EQ(escape_markup("Tovrin Paint <v2.0.0-beta> & more"), "Tovrin Paint &lt;v2.0.0-beta&gt; &amp; more");
  // Quotes stay as they are: only "&", "<" and ">" are replaced.
  EXPECT_EQ(escape_markup("plain 'text' \"quoted\""), "plain 'text' \"quoted\"");
}

// python3-dbusmock's notification daemon on a private bus, logging every call it takes.
class NotificationServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(bus_.address().empty());
    env_.emplace("DBUS_SESSION_BUS_ADDRESS", bus_.address());
  }
  void start(const std::vector<std::string>& extra) {
    std::vector<std::string> argv{"/usr/bin/python3", "-m", "dbusmock", "--session", "-l", log_path()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    server_ = private_bus::Child::start(argv, {bus_.env()});
    // Polls the bus until the name has an owner, since a call sent earlier would find no server.
    const auto owner = tovrin_test_support::wait_until(
        [&] {
          return private_bus::run(bus_, {"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                                         "--object-path", "/org/freedesktop/DBus", "--method",
                                         "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.Notifications"});
        },
        [](const auto& answer) { return answer == "(true,)\n"; });
    // FAIL() leaves only start(), not the test, which is why callers wrap start() in
    // ASSERT_NO_FATAL_FAILURE.
    if (!owner) FAIL() << "dbusmock did not start: the bus answered " << owner.last.value_or("nothing");
  }
  std::string log_path() const { return (dir_ / "calls.log").string(); }
  std::string log() const { return tovrin_test_support::read_file(dir_ / "calls.log"); }

  private_bus::Bus bus_;
  std::optional<tovrin_test_support::ScopedEnv> env_;
  tovrin_test_support::TempDir dir_;
  private_bus::Child server_;
};

// The body contains "<", ">" and "&", so its escaped and plain forms differ in the log.
const Message MESSAGE{"Palevo Launcher", "Updates available", "Tovrin Paint <v2.0.0> & Tovrin Cut",
                      "ai.brevant.palevo-launcher"};

TEST_F(NotificationServer, AMarkupServerGetsAnEscapedBodyWithTheDesktopEntry) {
  ASSERT_NO_FATAL_FAILURE(start({"-t", "notification_daemon"}));
  const auto caps = capabilities();
  ASSERT_TRUE(caps) << caps.error();
  EXPECT_NE(std::find(caps->begin(), caps->end(), "body-markup"), caps->end());
  const auto id = show(MESSAGE, true);
  ASSERT_TRUE(id) << id.error();
  EXPECT_GT(*id, 0U);
  const std::string calls = log();
  // The 0 and the empty string between the names are Notify's replaces_id and app_icon: a new
  // notification without an icon.
  EXPECT_NE(calls.find("Notify \"Palevo Launcher\" 0 \"\" \"Updates available\" "
                       "\"Tovrin Paint &lt;v2.0.0&gt; &amp; Tovrin Cut\""),
            std::string::npos)
      << calls;
  EXPECT_NE(calls.find("\"desktop-entry\": \"ai.brevant.palevo-launcher\""), std::string::npos) << calls;
}

TEST_F(NotificationServer, APlainTextServerGetsTheBodyAsItIs) {
  // The JSON parameter cuts the mock's capabilities down to "body", so "body-markup" is absent.
  ASSERT_NO_FATAL_FAILURE(start({"-t", "notification_daemon", "-p", R"({"capabilities": "body"})"}));
  const auto caps = capabilities();
  ASSERT_TRUE(caps);
  EXPECT_EQ(*caps, std::vector<std::string>{"body"});
  ASSERT_TRUE(show(MESSAGE, false));
  EXPECT_NE(log().find("\"Tovrin Paint <v2.0.0> & Tovrin Cut\""), std::string::npos) << log();
}

TEST_F(NotificationServer, ABrokenServerOrNoneIsAnErrorNotACrash) {
  // The name is owned, but nothing behind it answers the calls.
  ASSERT_NO_FATAL_FAILURE(start({"org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                 "org.freedesktop.Notifications"}));
  EXPECT_FALSE(capabilities());
  const auto broken = show(MESSAGE, false);
  ASSERT_FALSE(broken);
  EXPECT_FALSE(broken.error().empty());
  // Now the name has no owner at all, a different failure from an owner that does not handle the
  // call.
  server_.stop();
  EXPECT_FALSE(show(MESSAGE, false));
  // Text that isn't UTF-8 still goes out, mended.
  ASSERT_NO_FATAL_FAILURE(start({"-t", "notification_daemon"}));
  // The byte 0xff never occurs in UTF-8, and 0xc3 opens a two-byte sequence that the string ends
  // too early. The desktop entry is left empty as well.
  const Message odd{"Palevo Launcher", "bad \xff byte", "body \xc3", ""};
  EXPECT_TRUE(show(odd, true));
}

}  // namespace

}  // namespace notifications_test
