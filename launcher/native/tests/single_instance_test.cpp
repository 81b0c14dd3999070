/*
 * Tests the single-instance service over real loopback sockets, first inside one process and then
 * between processes. A Holder test puts the listener on a port and speaks to it through dial, say
 * and rest_of, reading what the listener tells its owner from the receiver. The Handshake tests
 * turn this round: Impostor plays a foreign program on the port while ask_once and claim judge it.
 * The TwoLaunchers tests start the peer program twice with one port and one home, so both sides
 * read the same token, and compare the event files the two processes leave.
 */
#include "palevo_launcher_native/host/single_instance.hpp"

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>
#include <tovrin_test_support/wait.hpp>

#include "palevo_launcher_native/host/process.hpp"
#include "tovrin_log/log.hpp"
#include "tovrin_test_support/test_support.hpp"

extern char** environ;

namespace single_instance_test {


namespace fs = std::filesystem;
using namespace palevo_launcher_native::single_instance;
using namespace std::chrono_literals;
using palevo_launcher_core::version::parse;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;

namespace {

const std::string TOKEN(64, 'a');

// Binding with port 0 makes the kernel choose an unused port, and getsockname reads back which
// one. The socket is closed before returning, so the number is not reserved: callers bind it
// themselves right away, or use it as a port where nothing listens.
std::uint16_t free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// Connects to the loopback port and hands the descriptor to the caller, who must close it or pass
// it to rest_of. The 3 s receive timeout keeps a test from hanging when the other side neither
// answers nor closes.
int dial(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  timeval tv{3, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

// MSG_NOSIGNAL matters because the other side may already have closed: without it the write would
// raise SIGPIPE and end the whole test process. The result is dropped since such a failed send is
// expected here.
void say(int fd, std::string_view bytes) { (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

// Everything the other side sends until it closes.
std::string rest_of(int fd) {
  // The loop ends on an orderly close and on an error alike, so dial's 3 s timeout also returns
  // what came so far. The descriptor is closed here and must not be used afterwards.
  std::string out;
  char buffer[512];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

class Holder : public ::testing::Test {
 protected:
  // The callback goes into the slot before listen starts, so even the first request finds it
  // there. Passing no token makes a holder that has none.
  void start(const std::string& version = "1.2.0", std::optional<std::string> token = TOKEN) {
    auto socket = bind_listener(port);
    ASSERT_TRUE(socket) << socket.error();
    slot->set([this] { ++wakes; });
    receiver.emplace(listen(*socket, *parse(version), std::move(token), slot));
  }
  // Waits up to 3 s for one request and takes it from the receiver; an empty result means none
  // came. start() must have run, because the optional receiver is dereferenced unchecked.
  std::optional<Request> next() { return receiver->recv_for(3s); }

  std::uint16_t port = free_port();
  std::shared_ptr<WakeSlot> slot = std::make_shared<WakeSlot>();
  std::atomic<int> wakes{0};
  // Declared last so that it is destroyed first: the slot's callback increments wakes through
  // this, and the listener has to be gone before that counter is.
  std::optional<Receiver> receiver;
};

// A client that runs the handshake by hand, with its own proof.
std::string handshake(std::uint16_t port, const std::string& version, const std::string& token,
                      const std::string& nonce, bool send_auth, std::string* challenge = nullptr) {
  int fd = dial(port);
  say(fd, "palevo-launcher:hello " + version + " " + nonce + "\n");
  // Reading one byte at a time stops exactly at the newline, so whatever the listener sends next
  // stays in the socket for rest_of.
  std::string got;
  char c;
  while (::recv(fd, &c, 1, 0) == 1 && c != '\n') got += c;
  if (challenge) *challenge = got;
  const std::string prefix = "palevo-launcher:challenge ";
  if (got.rfind(prefix, 0) == 0 && send_auth) {
    // The prefix is 26 characters long and the next 64 are the listener's nonce. The client's
    // proof covers both nonces, so it can only be computed after the challenge has arrived.
    auto server_nonce = got.substr(prefix.size(), 64);
    say(fd, "palevo-launcher:auth " + compute_proof(Role::Client, token, nonce, server_nonce) + "\n");
  }
  return got + "\n" + rest_of(fd);
}

TEST_F(Holder, AnswersHellosAndTellsTheShell) {
  start("1.2.0");
  const std::string nonce(64, 'c');
  struct Case {
    std::string version;
    std::string token;
    bool auth;
    Request expected;
  };
  // Against a 1.2.0 holder, Quit needs both a higher version and a valid proof. Dropping the proof
  // or making it with another token turns 1.3.0 into a plain Show, and so does an equal or lower
  // version; 1.2.0-rc.1 sorts before 1.2.0.
  const Case cases[] = {
      {"1.3.0", TOKEN, true, Request::Quit},
      {"1.3.0", TOKEN, false, Request::Show},
      {"1.3.0", std::string(64, 'b'), true, Request::Show},
      {"1.2.0", TOKEN, true, Request::Show},
      {"1.1.9", TOKEN, true, Request::Show},
      {"1.2.0-rc.1", TOKEN, true, Request::Show},
  };
  for (const auto& c : cases) {
    std::string challenge;
    auto answer = handshake(port, c.version, c.token, nonce, c.auth, &challenge);
    ASSERT_EQ(challenge.rfind("palevo-launcher:challenge ", 0), 0u) << challenge;
    // The text after the 26-character prefix must check out with the holder's token and fail with
    // a different one, so a client can tell whose launcher answered.
    EXPECT_TRUE(server_proved(challenge.substr(26), TOKEN, nonce));
    EXPECT_FALSE(server_proved(challenge.substr(26), std::string(64, 'b'), nonce));
    EXPECT_NE(answer.find("palevo-launcher:running 1.2.0\n"), std::string::npos) << answer;
    EXPECT_EQ(next(), c.expected) << c.version << (c.auth ? " with auth" : "");
  }
  // Each of the six cases wakes the shell once. Polling gives the last callback time to run, and
  // comparing with exactly 6 also catches a wake too many seen by then.
  EXPECT_EQ(tovrin_test_support::wait_until([&] { return wakes.load(); }, [](int n) { return n >= 6; }).last, 6);
}

TEST_F(Holder, PlainLinesAndHostilePeers) {
  start();
  // A hello without a nonce: only the running line.
  int fd = dial(port);
  say(fd, "palevo-launcher:hello 9.0.0\n");
  EXPECT_EQ(rest_of(fd), "palevo-launcher:running 1.2.0\n");
  EXPECT_EQ(next(), Request::Show);

  struct Case {
    std::string bytes;
    bool shows;
  };
  // A show line may end in a carriage return but not in spaces, and nothing may come before the
  // word. The line with 300 spaces is 320 characters, past the 256 the listener reads.
  const Case cases[] = {
      {"palevo-launcher:show\n", true},
      {"palevo-launcher:show\r\n", true},
      {"palevo-launcher:show  \n", false},
      {" palevo-launcher:hello 1.0.0\n", false},
      {"palevo-launcher:hello \n", false},
      {"palevo-launcher:hello\xff 1.0.0\n", false},
      {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", false},
      {"palevo-launcher:show" + std::string(300, ' ') + "\n", false},
      {"", false},
  };
  for (const auto& c : cases) {
    fd = dial(port);
    say(fd, c.bytes);
    // With nothing to send, closing the sending half gives the listener an end of input at once
    // instead of leaving it to wait for its deadline.
    if (c.bytes.empty()) ::shutdown(fd, SHUT_WR);
    // No reply is expected in any case, not even for an accepted show line; only the request on
    // the receiver tells the two kinds apart.
    EXPECT_EQ(rest_of(fd), "") << c.bytes;
    if (c.shows) {
      EXPECT_EQ(next(), Request::Show) << c.bytes;
    }
  }
  EXPECT_FALSE(receiver->recv_for(200ms)) << "only the two show lines asked for anything";

  // A line cut at 256 bytes: what counts is its beginning.
  fd = dial(port);
  // The greeting takes 27 characters, so the cut at 256 leaves 229 spaces and the x is never seen.
  // The version still parses with those trailing blanks.
  say(fd, "palevo-launcher:hello 1.0.0" + std::string(400, ' ') + "x\n");
  EXPECT_EQ(rest_of(fd), "palevo-launcher:running 1.2.0\n");
  EXPECT_EQ(next(), Request::Show);
}

TEST_F(Holder, SlowAndSilentPeersDoNotHoldTheListener) {
  start();
  std::atomic<bool> stop{false};
  // Set once the slow peer is connected, so the main thread can queue the silent one behind it and
  // the order of the two is certain.
  std::atomic<bool> dialled{false};
  // Drips a byte every 100 ms for as long as it is allowed to.
  std::thread slow([&] {
    int fd = dial(port);
    dialled = true;
    // Forty drips of 100 ms last about 4 s, longer than the 2.8 s allowed below, so the slow peer
    // can't end the wait by finishing early.
    for (int i = 0; i < 40 && !stop; ++i) {
      say(fd, "p");
      std::this_thread::sleep_for(100ms);
    }
    ::close(fd);
  });
  // The slow peer first, then the silent one.
  tovrin_test_support::wait_until([&] { return dialled.load(); }, [](bool d) { return d; });
  int silent = dial(port);
  // Two bad peers are ahead of the show line when the clock starts. At one second each they cost 2
  // s, which leaves 800 ms to spare under the limit.
  const auto begin = std::chrono::steady_clock::now();
  int fd = dial(port);
  say(fd, "palevo-launcher:show\n");
  EXPECT_EQ(next(), Request::Show);
  // Each bad peer costs the listener at most its one-second deadline.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 2800ms);
  ::close(fd);
  ::close(silent);
  // Must come before the join, which would otherwise wait for the remaining drips.
  stop = true;
  slow.join();
}

TEST_F(Holder, DroppingTheReceiverFreesThePort) {
  start();
  // Assigning over a listening receiver stops its listener too.
  const auto other_port = free_port();
  auto other = bind_listener(other_port);
  ASSERT_TRUE(other);
  *receiver = listen(*other, *parse("1.0.0"), TOKEN, nullptr);
  EXPECT_TRUE(receiver->listening());
  // Binding the first port again only succeeds if the assignment really closed the old listener,
  // not merely detached it.
  auto freed = bind_listener(port);
  ASSERT_TRUE(freed) << freed.error();
  ::close(*freed);
  receiver.reset();
  auto again = bind_listener(other_port);
  ASSERT_TRUE(again) << again.error();
  ::close(*again);
}

TEST(Handshake, ProofsAndVerdicts) {
  // A proof is 64 lowercase hex digits and the same for the same input. Role and nonce order both
  // change it, so a listener's proof can't be sent back as a client's.
  const auto a = compute_proof(Role::Server, TOKEN, "c", "s");
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(a, compute_proof(Role::Server, TOKEN, "c", "s"));
  EXPECT_NE(a, compute_proof(Role::Client, TOKEN, "c", "s"));
  EXPECT_NE(a, compute_proof(Role::Server, TOKEN, "s", "c"));
  auto nonce = fresh_secret();
  ASSERT_TRUE(nonce);
  EXPECT_EQ(nonce->size(), 64u);
  EXPECT_NE(nonce, fresh_secret());

  const auto own = *parse("1.2.0");
  struct Case {
    std::string line;
    bool proven;
    Outcome expected;
  };
  // A proof only matters together with the version. An older holder is OlderProven or
  // OlderUnproven; one that is equal, newer or unreadable as a version is Shown when proven and
  // Unproven otherwise. Blanks around the line are ignored, and an empty line is Silent even with
  // proven set.
  const Case cases[] = {
      {"", true, Outcome::Silent},
      {"palevo-launcher:running 1.1.0", false, Outcome::OlderUnproven},
      {"  palevo-launcher:running 1.1.0  ", true, Outcome::OlderProven},
      {"palevo-launcher:running 1.2.0", true, Outcome::Shown},
      {"palevo-launcher:running 1.2.0", false, Outcome::Unproven},
      {"palevo-launcher:running 1.2.0-rc.1", false, Outcome::OlderUnproven},
      {"palevo-launcher:running 2.0.0", false, Outcome::Unproven},
      {"palevo-launcher:running nonsense", true, Outcome::Shown},
      {"palevo-launcher:running nonsense", false, Outcome::Unproven},
      {"palevo-launcher:running\xff 1.0.0", false, Outcome::Unproven},
  };
  for (const auto& c : cases) EXPECT_EQ(verdict(c.line, own, c.proven), c.expected) << c.line;
}

// A program holding the port that is not our launcher.
class Impostor {
 public:
  explicit Impostor(std::function<void(int)> answer) : port(free_port()) {
    auto bound = bind_listener(port);
    EXPECT_TRUE(bound);
    socket_ = *bound;
    thread_ = std::thread([this, answer = std::move(answer)] {
      while (true) {
        int fd = ::accept(socket_, nullptr, nullptr);
        // accept fails once the destructor has shut the socket down, which is the loop's only way
        // out.
        if (fd < 0) return;
        answer(fd);
        ::close(fd);
      }
    });
  }
  // The shutdown makes a blocked accept fail so that the join can return. The descriptor is closed
  // only after the join, because the thread uses it until then.
  ~Impostor() {
    ::shutdown(socket_, SHUT_RDWR);
    thread_.join();
    ::close(socket_);
  }
  std::uint16_t port;

 private:
  int socket_ = -1;
  std::thread thread_;
};

TEST(Handshake, AskingWhatHoldsThePort) {
  const auto own = *parse("1.2.0");
  // Closing without a byte counts as Silent, while any foreign text counts as Unproven.
  Impostor silent([](int) {});
  EXPECT_EQ(ask_once(silent.port, own, TOKEN, true), Outcome::Silent);
  Impostor web([](int fd) { say(fd, "HTTP/1.1 400 Bad Request\r\n"); });
  EXPECT_EQ(ask_once(web.port, own, TOKEN, true), Outcome::Unproven);
  Impostor old_unproven([](int fd) { say(fd, "palevo-launcher:running 1.0.0\n"); });
  EXPECT_EQ(ask_once(old_unproven.port, own, TOKEN, true), Outcome::OlderUnproven);
  // The shape of the challenge is right but its proof is made up. A false proof makes even an
  // older version Unproven, where the same running line with no challenge at all gave
  // OlderUnproven.
  Impostor forged([](int fd) { say(fd, "palevo-launcher:challenge " + std::string(64, '1') + " " +
                                           std::string(64, '2') + "\npalevo-launcher:running 1.0.0\n"); });
  EXPECT_EQ(ask_once(forged.port, own, TOKEN, true), Outcome::Unproven);
  EXPECT_FALSE(holder_proves_itself(forged.port, own, TOKEN));

  // With nobody listening there is no outcome at all, which is different from Silent, where
  // somebody accepted the connection.
  const auto closed = free_port();
  EXPECT_FALSE(ask_once(closed, own, TOKEN, true));
}

TEST(Handshake, RealHoldersByVersionAndAccount) {
  struct Case {
    std::string holder_version;
    std::string holder_token;
    std::optional<std::string> our_token;
    Outcome expected;
    Request holder_gets;
  };
  const Case cases[] = {
      {"1.2.0", TOKEN, TOKEN, Outcome::Shown, Request::Show},
      {"1.3.0", TOKEN, TOKEN, Outcome::Shown, Request::Show},
      {"1.1.0", TOKEN, TOKEN, Outcome::OlderProven, Request::Quit},
      // Another account's launcher: its challenge fails our check, and our silence shows it.
      {"1.2.0", std::string(64, 'f'), TOKEN, Outcome::Unproven, Request::Show},
      {"1.2.0", TOKEN, std::nullopt, Outcome::Unproven, Request::Show},
  };
  for (const auto& c : cases) {
    const auto port = free_port();
    auto socket = bind_listener(port);
    ASSERT_TRUE(socket);
    auto holder = listen(*socket, *parse(c.holder_version), c.holder_token, nullptr);
    EXPECT_EQ(ask_once(port, *parse("1.2.0"), c.our_token, true), c.expected) << c.holder_version;
    EXPECT_EQ(holder.recv_for(3000ms), c.holder_gets) << c.holder_version;
    // Only equal tokens on both sides count as proof. Having no token of our own can never confirm
    // a holder, even when the holder has one.
    EXPECT_EQ(holder_proves_itself(port, *parse("1.2.0"), c.our_token),
              c.our_token && c.holder_token == *c.our_token);
  }
}

TEST(Token, OwnerOnlyFileMadeOnceAndTrustedOnlyThen) {
  tovrin_test_support::TempDir home;
  const auto path = token_path(home.path());
  auto made = instance_token(home.path());
  ASSERT_TRUE(made);
  EXPECT_EQ(made->size(), 64u);
  EXPECT_EQ(read_file(path), *made);
  struct ::stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(instance_token(home.path()), made) << "read back, not made again";

  home.write("Library/Application Support/Palevo Launcher/.instance-token", "  secret-of-mine \n");
  // The mode is set again after the rewrite so that the content alone decides this step: the token
  // is returned without the blanks around it.
  fs::permissions(path, fs::perms(0600));
  EXPECT_EQ(instance_token(home.path()), "secret-of-mine");

  // A file holding only blanks counts as having no token, so a new one of 64 characters is made.
  home.write("Library/Application Support/Palevo Launcher/.instance-token", " \n\t");
  auto replaced = instance_token(home.path());
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->size(), 64u);

  // Readable by others: a new token takes its place, owner-only.
  home.write("Library/Application Support/Palevo Launcher/.instance-token", "leaked");
  fs::permissions(path, fs::perms(0644));
  auto fresh = instance_token(home.path());
  ASSERT_TRUE(fresh);
  EXPECT_NE(*fresh, "leaked");
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A link in its place is not read through and is replaced.
  const auto elsewhere = home.write("elsewhere", "linked-secret");
  // The target gets owner-only permissions, so the link itself is the only reason left to refuse
  // it. The target's text must stay as it was, which shows the new token was not written through
  // the link.
  fs::permissions(elsewhere, fs::perms(0600));
  fs::remove(path);
  fs::create_symlink(elsewhere, path);
  auto unlinked = instance_token(home.path());
  ASSERT_TRUE(unlinked);
  EXPECT_NE(*unlinked, "linked-secret");
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(read_file(elsewhere), "linked-secret");
}

TEST(Claim, StartsAnywayBesideSomethingElse) {
  // Held in an optional so that the capture can be ended after the warnings are copied and before
  // they are compared.
  std::optional<tovrin_test_support::LogCapture> log{std::in_place};
  tovrin_test_support::TempDir home;
  Impostor silent([](int) {});
  auto receiver = claim(std::make_shared<WakeSlot>(), {.port = silent.port, .version = parse("1.0.0"),
                                                       .home = home.path()});
  ASSERT_TRUE(receiver);
  // When something else keeps the port, claim still returns a receiver, but one that doesn't
  // listen and never has a request. An empty result from claim means the program should end, as
  // the peer program does.
  EXPECT_FALSE(receiver->listening());
  EXPECT_FALSE(receiver->try_recv());
  Impostor chatty([](int fd) { say(fd, "hello there\n"); });
  auto beside = claim(nullptr, {.port = chatty.port, .version = parse("1.0.0"), .home = home.path()});
  ASSERT_TRUE(beside);
  EXPECT_FALSE(beside->listening());
  const auto warnings = log->messages(tovrin_log::Level::Warn);
  log.reset();
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                "an older Palevo Launcher is running and can't be asked to quit; starting anyway",
                "something on the launcher's port didn't prove it is this account's Palevo Launcher; starting anyway"}));
}

// --- Two processes of the peer program.

struct Peer {
  pid_t pid = -1;
  Peer(std::vector<std::string> args) {
    // The program path becomes argv[0]. raw points into the strings of args, so args must not
    // change between here and the spawn, and the list has to end with a null pointer.
    args.insert(args.begin(), tovrin_test_support::test_path("palevo_single_instance_peer").string());
    std::vector<char*> raw;
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    EXPECT_EQ(::posix_spawn(&pid, raw[0], nullptr, nullptr, raw.data(), environ), 0);
  }
  // A busy peer ignores quit requests and would run for up to 600 rounds of 100 ms, so it is
  // killed; waitpid then collects the ended child.
  ~Peer() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

// A file that doesn't exist yet reads as empty, since the peer creates it with its first event.
// The last text seen is returned even when the wait runs out, so a failed comparison shows how far
// the peer got.
std::string wait_for_text(const fs::path& file, std::string_view text) {
  return tovrin_test_support::wait_until([&] { return fs::exists(file) ? read_file(file) : std::string(); },
                                         [&](const std::string& seen) { return seen.find(text) != std::string::npos; })
      .last;
}

class TwoLaunchers : public ::testing::Test {
 protected:
  // Runs the second peer to its end, for at most 30 s. It shares port and home with the first but
  // writes its events to its own file.
  std::expected<palevo_launcher_native::process::RunOutput, palevo_launcher_native::process::Error> second(
      const std::string& version, const std::string& mode, const std::string& wait_ms) {
    return palevo_launcher_native::process::run_with_output(
        tovrin_test_support::test_path("palevo_single_instance_peer").string(), {std::to_string(port), version, home.path().string(), (dir / "second").string(), mode,
                               wait_ms},
        30s);
  }
  std::uint16_t port = free_port();
  TempDir home;
  TempDir dir;
};

TEST_F(TwoLaunchers, TheSecondAsksTheFirstToShowItself) {
  Peer first({std::to_string(port), "1.2.0", home.path().string(), (dir / "first").string(), "hold"});
  // Waiting for this line makes sure the first process owns the port before the second one tries.
  ASSERT_EQ(wait_for_text(dir / "first", "holding"), "holding\n");
  auto run = second("1.2.0", "once", "10000");
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->stderr_text, ENDING_MESSAGE);
  EXPECT_EQ(read_file(dir / "second"), "ended\n");
  EXPECT_EQ(wait_for_text(dir / "first", "show"), "holding\nshow\n");
}

TEST_F(TwoLaunchers, ANewerLauncherTakesThePortOver) {
  Peer first({std::to_string(port), "1.2.0", home.path().string(), (dir / "first").string(), "hold"});
  ASSERT_EQ(wait_for_text(dir / "first", "holding"), "holding\n");
  auto run = second("1.3.0", "once", "10000");
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(read_file(dir / "second"), "holding\n");
  // No polling is needed: the first peer notes "quit" before it exits, and the second can hold the
  // port only after that exit has freed it.
  EXPECT_EQ(read_file(dir / "first"), "holding\nquit\n");
}

TEST_F(TwoLaunchers, ABusyHolderIsProbedAndShown) {
  Peer first({std::to_string(port), "1.2.0", home.path().string(), (dir / "first").string(), "busy"});
  ASSERT_EQ(wait_for_text(dir / "first", "holding"), "holding\n");
  // The holder notes the quit request but stays. After its 500 ms wait for the port the second
  // gives up and ends, and the holder is asked to show itself instead, hence quit before show.
  auto run = second("1.3.0", "once", "500");
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->stderr_text, ENDING_MESSAGE);
  EXPECT_EQ(read_file(dir / "second"), "ended\n");
  EXPECT_EQ(wait_for_text(dir / "first", "show"), "holding\nquit\nshow\n");
}

}  // namespace

}  // namespace single_instance_test
