/*
 * Follows log records on their way to the file: Guarded filters them, Tee repairs invalid UTF-8
 * and hides credentials, and Sink holds the lines back until Logs::open gives it a file.
 * Redaction, line format and filter are tested alone first, then rotation, the limits on buffer
 * and file, failures to open or write, and the records left by a crash. The installed sink and the
 * token belong to the whole process, so a test that sets them puts them back or runs in a child
 * process.
 */
#include "logging.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <atomic>
#include <cstdio>
#include <csignal>
#include <stdexcept>
#include <thread>

#include <tovrin_test_support/test_support.hpp>

namespace logging_test {

namespace lg = palevo_launcher_app::logging;
using tovrin_log::Level;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;

namespace {

// Log files are checked as an operator would, with grep.
int grep_count(const std::string& pattern, const std::filesystem::path& file) {
  // Option -F takes the pattern literally, so "[REDACTED]" is not a set of letters, and "--"
  // allows a pattern that begins with a dash. The pattern stands in single quotes and must not
  // contain one. The count is of lines, so two hits on one line count once.
  const std::string command = "grep -c -F -- '" + pattern + "' '" + file.string() + "' 2>/dev/null";
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return -1;
  // A missing file makes grep print no number, which leaves -1. An expected 0 thus also proves
  // that the file is there.
  int count = -1;
  if (std::fscanf(p, "%d", &count) != 1) count = -1;
  ::pclose(p);
  return count;
}

// Lines count from 0, and the text must have at least n line ends. For "one\ntwo\n" and n = 1 the
// loop moves to offset 4, and the result is "two" without its line end.
std::string line_of(const std::string& text, int n) {
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) at = text.find('\n', at) + 1;
  return text.substr(at, text.find('\n', at) - at);
}

class ScopedSink {
 public:
  // Installs the sink for one scope. set_sink hands back the one it replaced, which the destructor
  // installs again, also when a failed ASSERT leaves the test early.
  explicit ScopedSink(std::shared_ptr<tovrin_log::Sink> sink) : old_(tovrin_log::set_sink(std::move(sink))) {}
  ~ScopedSink() { tovrin_log::set_sink(old_); }

 private:
  std::shared_ptr<tovrin_log::Sink> old_;
};

// Puts a chain together for tests that log through tovrin_log. Its Tee is not told to copy lines
// to standard error, so the sink alone shows what came through.
std::shared_ptr<lg::Guarded> guarded(const std::shared_ptr<lg::Sink>& sink, std::string_view filter = lg::DEFAULT_FILTER) {
  auto f = lg::Filter::parse(filter);
  f.cap_wire();
  return std::make_shared<lg::Guarded>(f, lg::Tee(sink, false), false);
}

TEST(Redaction, BearerCredentials) {
  // The word matches in any case, also at the end of a longer word, but needs a plain space after
  // it; a tab does not do. Further blanks are skipped, a line end is not. The token then runs to
  // the next whitespace or quote, so commas and semicolons belong to it: "a,b;c" becomes one mark.
  // An empty token gets a mark too.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Authorization: Bearer abc.def", "Authorization: Bearer [REDACTED]"},
      {"authorization: BEARER abc next", "authorization: BEARER [REDACTED] next"},
      {"x bEaReR abc", "x bEaReR [REDACTED]"},
      {"Bearer  two spaces", "Bearer  [REDACTED] spaces"},
      {"h=\"Bearer tok\" end", "h=\"Bearer [REDACTED]\" end"},
      {"h='Bearer tok'", "h='Bearer [REDACTED]'"},
      {"ends with bearer", "ends with bearer"},
      {"ends with bearer ", "ends with bearer [REDACTED]"},
      {"Bearer\ttab", "Bearer\ttab"},
      {"Bearer a, Bearer b", "Bearer [REDACTED] Bearer [REDACTED]"},
      {"Bearer a,b;c", "Bearer [REDACTED]"},
      {"xbearer next word", "xbearer [REDACTED] word"},
      {"Bearer \nnext", "Bearer [REDACTED]\nnext"},
      {"Bearer \xc2\xa0tok rest", "Bearer \xc2\xa0[REDACTED] rest"},
      {"Bearer t\xe2\x80\x83rest", "Bearer [REDACTED]\xe2\x80\x83rest"},
      {"Bearer caf\xc3\xa9 x", "Bearer [REDACTED] x"},
      // A cut sequence does not swallow the quote that ends the token.
      {"h=\"Bearer t\xc3\" end", "h=\"Bearer [REDACTED]\" end"},
      {"no credentials", "no credentials"},
  };
  for (const auto& c : cases) EXPECT_EQ(lg::redact(c.in), c.out) << c.in;
}

TEST(Redaction, TheTokenValueWhereverItStands) {
  // Values in this list are hidden wherever they stand, and as often as they occur.
  const std::vector<std::string> token{"ghp_0123456789"};
  EXPECT_EQ(lg::redact("url https://x@host/?access_token=ghp_0123456789&a=ghp_0123456789", token),
            "url https://x@host/?access_token=[REDACTED]&a=[REDACTED]");
  // The word before the value is not "Bearer" here, so knowing the value is what hides it.
  EXPECT_EQ(lg::redact("Authorization: token ghp_0123456789", token), "Authorization: token [REDACTED]");
  EXPECT_EQ(lg::redact("nothing here", token), "nothing here");
}

TEST(LineFormat, TimeLevelTargetAndIndentedContinuations) {
  // The 999 milliseconds are there to show that the time is cut to the second, not rounded up to
  // 09:30:01.
  const auto when = std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + std::chrono::hours{9} +
                    std::chrono::minutes{30} + std::chrono::milliseconds{999};
  // Levels are padded to five characters, so WARN is followed by two spaces and ERROR by one.
  EXPECT_EQ(lg::format_line({Level::Warn, "palevo_launcher", "one"}, when, false),
            "[2025-03-01T09:30:00Z WARN  palevo_launcher] one\n");
  // The further lines of a record are indented, so a line that starts with a bracketed time begins
  // a new record.
  EXPECT_EQ(lg::format_line({Level::Error, "a::b", "one\ntwo\nthree"}, when, false),
            "[2025-03-01T09:30:00Z ERROR a::b] one\n    two\n    three\n");
  // With colour on, the escape codes enclose the level and its padding and nothing else.
  EXPECT_EQ(lg::format_line({Level::Info, "t", "m"}, when, true), "[2025-03-01T09:30:00Z \x1b[32mINFO \x1b[0m t] m\n");
}

TEST(Filter, DirectivesMatchTheMostSpecificPrefix) {
  // The default lets the launcher's own records through from Info, and those of other targets from
  // Warn.
  const auto def = lg::Filter::parse(lg::DEFAULT_FILTER);
  EXPECT_TRUE(def.enabled(Level::Info, "palevo_launcher"));
  EXPECT_TRUE(def.enabled(Level::Info, "palevo_launcher::settings_file"));
  EXPECT_FALSE(def.enabled(Level::Debug, "palevo_launcher"));
  EXPECT_TRUE(def.enabled(Level::Warn, "gui::storage"));
  EXPECT_FALSE(def.enabled(Level::Info, "gui::storage"));
  EXPECT_EQ(def.max_level(), lg::LevelFilter::Info);

  // The longest matching target decides: gui::storage=error wins over gui=debug, so a warning from
  // storage is refused. The blank after the comma does no harm, nor does the entry with an unknown
  // level.
  const auto custom = lg::Filter::parse("gui=debug, gui::storage=error,palevo_launcher=off,bogus=loud");
  EXPECT_TRUE(custom.enabled(Level::Debug, "gui::context"));
  EXPECT_FALSE(custom.enabled(Level::Warn, "gui::storage"));
  EXPECT_FALSE(custom.enabled(Level::Error, "palevo_launcher"));
  EXPECT_FALSE(custom.enabled(Level::Error, "other"));  // no directive matches
  // A target without a level lets everything through, down to Trace.
  EXPECT_TRUE(lg::Filter::parse("gui").enabled(Level::Trace, "gui::x"));
  // Without one usable directive the filter falls back to errors from every target, so a mistyped
  // setting does not silence the log.
  for (const char* empty : {"", " , ", "=info"}) {
    const auto f = lg::Filter::parse(empty);
    EXPECT_TRUE(f.enabled(Level::Error, "anything")) << empty;
    EXPECT_FALSE(f.enabled(Level::Warn, "anything")) << empty;
  }
}

TEST(Filter, TheWireIsCappedAtDebugAndItsTraceNeverPasses) {
  auto all = lg::Filter::parse("trace,palevo_launcher::http::wire=trace");
  // The cap must also beat a directive that asks for the wire's trace by its full name.
  all.cap_wire();
  EXPECT_TRUE(all.enabled(Level::Debug, lg::WIRE_TARGET));
  EXPECT_FALSE(all.enabled(Level::Trace, lg::WIRE_TARGET));
  // The cap can lower a level but not raise it: under "warn" the wire stays at Warn.
  auto quiet = lg::Filter::parse("warn");
  quiet.cap_wire();
  EXPECT_FALSE(quiet.enabled(Level::Info, lg::WIRE_TARGET));

  auto sink = std::make_shared<lg::Sink>();
  // This filter is not capped, so the refusals below come from Guarded itself, which holds back
  // the wire's trace whatever the filter allows.
  lg::Guarded g(lg::Filter::parse("trace"), lg::Tee(sink, false), false);
  EXPECT_FALSE(g.enabled(Level::Trace, "palevo_launcher::http::wire"));
  EXPECT_FALSE(g.enabled(Level::Trace, "palevo_launcher::http::wire::tls"));
  // A target that merely starts with the same letters is not part of the wire; the match has to
  // end at the name's end or at "::".
  EXPECT_TRUE(g.enabled(Level::Trace, "palevo_launcher::http::wirex"));
  EXPECT_TRUE(g.enabled(Level::Debug, "palevo_launcher::http::wire"));
  // write is called without asking enabled first and must still drop the record, so it makes the
  // check itself.
  g.write({Level::Trace, "palevo_launcher::http::wire", "-> GET"});
  EXPECT_TRUE(sink->early.empty());
}

TEST(Tee, InvalidUtf8IsReplacedAndTheWholeInputCounts) {
  auto sink = std::make_shared<lg::Sink>();
  lg::Tee tee(sink, false);
  // The literal is split because a hex escape would otherwise take the following "b" or "c" as
  // another digit. It holds one byte that is invalid anywhere and one sequence cut short.
  const std::string bytes = "a\xff" "b\xe2\x82" "c\n";
  // The result counts the bytes handed in, 7 here, and not the 10 bytes kept after each bad
  // sequence became a three-byte replacement character.
  EXPECT_EQ(tee.write(bytes), bytes.size());
  ASSERT_EQ(sink->early.size(), 1U);
  EXPECT_EQ(sink->early[0], "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\n");
}

TEST(Tee, WritesRedactedLinesToStandardError) {
  auto sink = std::make_shared<lg::Sink>();
  lg::Tee tee(sink, true);
  testing::internal::CaptureStderr();
  tee.write("Authorization: Bearer s3cr3t\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Authorization: Bearer [REDACTED]\n");
}

class LogFile : public ::testing::Test {
 protected:
  std::filesystem::path logs() const { return dir_.path() / "data" / "logs"; }
  // Plays one start of the launcher: a record before the file is open, the opening, a record after
  // it. Each call has a sink of its own, and the installed one is put back on return, so calls in
  // a row act like separate runs in the same folder.
  std::optional<std::filesystem::path> start(const std::string& marker, std::uint64_t cap = lg::FILE_CAP) {
    auto sink = std::make_shared<lg::Sink>(cap);
    ScopedSink scoped(guarded(sink));
    tovrin_log::info("palevo_launcher", "{} before", marker);
    lg::Logs logs(sink);
    auto file = logs.open(dir_.path() / "data", "9.9.9");
    tovrin_log::info("palevo_launcher", "{} after", marker);
    return file;
  }
  TempDir dir_;
};

TEST_F(LogFile, EarlyLinesComeFirstThenTheVersionLine) {
  auto file = start("run1");
  ASSERT_EQ(file, logs() / "palevo-launcher.log");
  const std::string text = read_file(*file);
  // The record logged before opening must come first, ahead of the version line that open writes.
  EXPECT_NE(line_of(text, 0).find("INFO  palevo_launcher] run1 before"), std::string::npos) << text;
  EXPECT_NE(line_of(text, 1).find("] Palevo Launcher 9.9.9, log file " + file->string()), std::string::npos) << text;
  EXPECT_NE(line_of(text, 2).find("run1 after"), std::string::npos) << text;
  // The permissions are compared as a whole, so any right for group or others fails the check.
  EXPECT_EQ(std::filesystem::status(*file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(LogFile, EachStartRotatesAndTheFourthDropsTheOldest) {
  // After four starts run4 is in the current file, run3 in .1 and run2 in .2, while run1 is gone.
  for (const char* run : {"run1", "run2", "run3", "run4"}) ASSERT_TRUE(start(run).has_value());
  EXPECT_EQ(grep_count("run4 before", logs() / "palevo-launcher.log"), 1);
  EXPECT_EQ(grep_count("run3 before", logs() / "palevo-launcher.1.log"), 1);
  EXPECT_EQ(grep_count("run2 before", logs() / "palevo-launcher.2.log"), 1);
  EXPECT_EQ(grep_count("run1", logs() / "palevo-launcher.2.log"), 0);
  // Counting the entries makes sure that no further numbered file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(logs()), std::filesystem::directory_iterator()), 3);
}

TEST_F(LogFile, CredentialsNeverReachTheFile) {
  auto sink = std::make_shared<lg::Sink>();
  ScopedSink scoped(guarded(sink));
  // Set before the first record. The token holds for the whole process, so it is cleared again
  // before the checks.
  lg::set_token("ghp_TOPSECRET42");
  tovrin_log::warn("palevo_launcher", "request failed: Authorization: Bearer ghp_TOPSECRET42");
  lg::Logs logs(sink);
  auto file = logs.open(dir_.path() / "data", "1");
  ASSERT_TRUE(file.has_value());
  // The first record reached the file out of the buffer, this one goes there directly, so both
  // ways are covered. It also carries a second credential that is not the known token and is found
  // by the word before it.
  tovrin_log::warn("palevo_launcher", "url https://api.example/?t=ghp_TOPSECRET42 and bearer ghp_other");
  lg::set_token(std::nullopt);
  EXPECT_EQ(grep_count("ghp_TOPSECRET42", *file), 0);
  EXPECT_EQ(grep_count("ghp_other", *file), 0);
  // Two lines, not two marks: the second record contains two of them.
  EXPECT_EQ(grep_count("[REDACTED]", *file), 2);
}

TEST_F(LogFile, MoreThan512EarlyLinesAreCountedInTheFile) {
  auto sink = std::make_shared<lg::Sink>();
  lg::Tee tee(sink, false);
  for (int i = 0; i < 513; ++i) tee.write(fmt::format("early {}\n", i));
  lg::Logs logs(sink);
  ScopedSink scoped(guarded(sink));
  auto file = logs.open(dir_.path() / "data", "1");
  ASSERT_TRUE(file.has_value());
  const std::string text = read_file(*file);
  EXPECT_EQ(line_of(text, 0), "early 0");
  EXPECT_EQ(line_of(text, 511), "early 511");
  EXPECT_EQ(line_of(text, 512), "1 earlier log lines were dropped before the log file was opened");
  EXPECT_EQ(grep_count("early 512", *file), 0);
}

TEST_F(LogFile, ABlockedLogsFolderLeavesStandardErrorOnly) {
  // An ordinary file stands where the folder should be, so the folder cannot be made.
  dir_.write("data/logs", "a file where the folder belongs");
  auto sink = std::make_shared<lg::Sink>();
  auto g = std::make_shared<lg::Guarded>(lg::Filter::parse(lg::DEFAULT_FILTER), lg::Tee(sink, true), false);
  ScopedSink scoped(g);
  // Logged before the capture begins, so the captured text holds just what open reports.
  tovrin_log::warn("palevo_launcher", "buffered");
  lg::Logs handle(sink);
  testing::internal::CaptureStderr();
  EXPECT_EQ(handle.open(dir_.path() / "data", "1"), std::nullopt);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("WARN  palevo_launcher] no log file: " + logs().string() + ": "), std::string::npos) << err;
  // Giving up closes the sink and empties its buffer, so the launcher does not go on collecting
  // lines that have nowhere to go.
  EXPECT_TRUE(sink->closed);
  EXPECT_TRUE(sink->early.empty());
  // The file in the way must be left as it was.
  EXPECT_EQ(read_file(dir_.path() / "data" / "logs"), "a file where the folder belongs");
}

TEST_F(LogFile, NoDataFolderGivesTheFileUp) {
  auto sink = std::make_shared<lg::Sink>();
  lg::Logs logs(sink);
  // The folder can also arrive as an error. The outcome is the same as for a folder that cannot be
  // made: no path, and a closed sink.
  EXPECT_EQ(logs.open(std::unexpected(std::string("no home folder")), "1"), std::nullopt);
  EXPECT_TRUE(sink->closed);
}

TEST_F(LogFile, ALineBeyondTheCapIsReplacedByTheCapLine) {
  // With a cap of 100 the first line takes 61 bytes. The second would make it 122, so it is left
  // out as a whole and the cap line takes its place, although that line itself runs past 100.
  auto sink = std::make_shared<lg::Sink>(100);
  lg::Tee tee(sink, false);
  tee.write(std::string(60, 'a') + "\n");
  tee.write(std::string(60, 'b') + "\n");  // the first after the buffered ones, and too long
  lg::Logs logs(sink);
  auto file = logs.open(dir_.path() / "data", "1");
  ASSERT_TRUE(file.has_value());
  // This short line would still have fitted by size, but after the cap line the file takes nothing
  // more.
  tee.write("later\n");
  EXPECT_EQ(read_file(*file), std::string(60, 'a') +
                                  "\nlog file reached 100 bytes; later records go to standard error only\n");
}

TEST(Sink, AWriteErrorGivesTheFileUpSilently) {
  auto sink = std::make_shared<lg::Sink>();
  // This device can be opened, yet every write to it fails as on a full disk.
  sink->fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(sink->fd, 0);
  lg::Tee tee(sink, false);
  // The full length is reported even though the write failed, so whoever logs does not notice the
  // error.
  EXPECT_EQ(tee.write("one\n"), 4U);
  EXPECT_TRUE(sink->closed);
  // The descriptor is reset as well, so it cannot be used again, and the next line is neither
  // written nor buffered.
  EXPECT_EQ(sink->fd, -1);
  EXPECT_EQ(tee.write("two\n"), 4U);
  EXPECT_TRUE(sink->early.empty());
}

TEST_F(LogFile, LinesFromManyThreadsAreNeitherLostNorDoubledWhileTheFileOpens) {
  auto sink = std::make_shared<lg::Sink>();
  lg::Tee tee(sink, false);
  // Holds the threads back until all four exist, so that their writes overlap with each other and
  // with the opening.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < 300; ++i) tee.write(fmt::format("thread-line {} {}\n", t, i));
    });
  }
  go = true;
  lg::Logs logs(sink);
  auto file = logs.open(dir_.path() / "data", "1");
  // Joined before the ASSERT, which may return: destroying a thread that was not joined would end
  // the process.
  for (auto& t : threads) t.join();
  ASSERT_TRUE(file.has_value());
  const std::string text = read_file(*file);
  std::uint64_t dropped = 0;
  // More than 512 lines may arrive before the file is open, so a dropped count is possible but not
  // certain. The number starts after the line end before the phrase, and stoull stops at the blank
  // behind it.
  if (auto at = text.find(" earlier log lines were dropped"); at != std::string::npos) {
    dropped = std::stoull(text.substr(text.rfind('\n', at) + 1));
  }
  // Four threads with 300 lines each make 1200. A line lost without being counted, or written
  // twice, would change the sum.
  EXPECT_EQ(static_cast<std::uint64_t>(grep_count("thread-line", *file)) + dropped, 1200U);
  for (int t = 0; t < 4; ++t) {
    std::size_t last = 0;
    for (int i = 0; i < 300; ++i) {  // each thread's lines in order, once each
      const auto at = text.find(fmt::format("thread-line {} {}\n", t, i));
      if (at == std::string::npos) continue;
      EXPECT_GE(at, last);
      last = at;
    }
  }
}

TEST(PanicHook, AnUncaughtExceptionIsWrittenIntoTheLog) {
  TempDir dir;
  const auto file = dir.path() / "data" / "logs" / "palevo-launcher.log";
  // The exception leaves a thread's function, which ends the process through std::terminate and
  // never reaches join. The child writes into the parent's folder, so the parent can read the
  // record afterwards.
  EXPECT_DEATH(
      {
        auto sink = std::make_shared<lg::Sink>();
        tovrin_log::set_sink(std::make_shared<lg::Guarded>(lg::Filter::parse(lg::DEFAULT_FILTER), lg::Tee(sink, true), false));
        lg::Logs(sink).open(dir.path() / "data", "1");
        lg::install_panic_hook();
        std::thread([] { throw std::runtime_error("the index is gone"); }).join();
      },
      "internal error: uncaught exception: the index is gone");
  // The count of 1 means that the crash is recorded, and recorded once.
  EXPECT_EQ(grep_count("ERROR palevo_launcher::logging] internal error: uncaught exception: the index is gone", file), 1);
}

TEST(PanicHook, AFatalSignalIsWrittenIntoTheLog) {
  TempDir dir;
  const auto file = dir.path() / "data" / "logs" / "palevo-launcher.log";
  // The Tee from guarded is not set to write to standard error, yet the message is expected there,
  // so a fatal signal is reported there separately from the log file.
  EXPECT_DEATH(
      {
        auto sink = std::make_shared<lg::Sink>();
        tovrin_log::set_sink(guarded(sink));
        lg::Logs(sink).open(dir.path() / "data", "1");
        lg::install_panic_hook();
        std::raise(SIGFPE);
      },
      "internal error: fatal signal SIGFPE");
  EXPECT_EQ(grep_count("ERROR palevo_launcher::logging] internal error: fatal signal SIGFPE", file), 1);
}

// The code host's token set for the launcher never reaches the log file, also where it stands
// without "Bearer" in front of it.
TEST(Install, TheTokenFromTheEnvironmentIsRedactedWhereverItStands) {
  TempDir dir;
  const auto file = dir.path() / "data" / "logs" / "palevo-launcher.log";
  // The variable and the installed logging stay inside the child. _Exit runs no destructors, so
  // the folder remains for the parent, and the record must already be in the file by then. The
  // blanks around the token must be trimmed, or the bare value in the message would not match.
  EXPECT_EXIT(
      {
        ::setenv("PALEVO_LAUNCHER_GITHUB_TOKEN", "  ghp_BARE1234567  ", 1);
        auto logs = lg::install();
        if (!logs || !logs->open(dir.path() / "data", "1")) std::_Exit(1);
        tovrin_log::warn("palevo_launcher", "GitHub echoed the credential ghp_BARE1234567 in its error");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(grep_count("ghp_BARE1234567", file), 0);
  EXPECT_EQ(grep_count("GitHub echoed the credential [REDACTED] in its error", file), 1);
}

TEST(Install, OnlyTheFirstInstallationKeepsAHandle) {
  // The first call must be the first in this process. The test above installs in a child and so
  // does not count; a test that installed in this process earlier would leave first empty.
  auto before = tovrin_log::sink();
  auto first = lg::install();
  auto second = lg::install();
  // Put back before the checks, together with the terminate handler, so later tests do not log or
  // end through the launcher's own.
  tovrin_log::set_sink(before);
  std::set_terminate(nullptr);
  EXPECT_TRUE(first.has_value());
  EXPECT_FALSE(second.has_value());
}

}  // namespace

}  // namespace logging_test
