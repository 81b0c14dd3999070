#pragma once
// One launcher per user account: the first one holds a loopback port, later ones ask it to show
// its window (or, when newer, to quit), after both sides prove they know the account's token.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "palevo_launcher_core/version.hpp"
#include "tovrin_error/error.hpp"

namespace palevo_launcher_native::single_instance {

using palevo_launcher_core::version::Version;

inline constexpr std::uint16_t PORT = 47413;
inline constexpr std::size_t MAX_LINE = 256;
inline constexpr std::chrono::seconds READ_DEADLINE{1};
inline constexpr std::chrono::seconds PORT_WAIT{10};

enum class Request { Show, Quit };

// Filled once by the entry when its event loop exists; the listener calls it after each request.
class WakeSlot {
 public:
  void set(std::function<void()> waker);
  void wake() const;

 private:
  mutable std::mutex mutex_;
  std::function<void()> waker_;
};

struct ChannelState;

// The receiving side of the listener's requests. Dropping it stops the listener and frees the port.
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<ChannelState> state);
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept;
  ~Receiver() { stop(); }

  std::optional<Request> try_recv();
  // Waits up to `timeout` for a request.
  std::optional<Request> recv_for(std::chrono::milliseconds timeout);
  // Whether a listener feeds this receiver.
  bool listening() const;

 private:
  void stop();
  std::shared_ptr<ChannelState> state_;
};

enum class Role { Server, Client };

enum class Outcome { OlderUnproven, OlderProven, Shown, Silent, Unproven };

struct ClaimOptions {
  std::uint16_t port = PORT;
  // The launcher's own version; the build's when none.
  std::optional<Version> version;
  // Where the token lives; HOME when none.
  std::optional<std::filesystem::path> home;
  std::chrono::milliseconds port_wait = PORT_WAIT;
};

// Nothing: this launcher must end. Otherwise the receiver (which may never deliver anything).
std::optional<Receiver> claim(std::shared_ptr<WakeSlot> slot, const ClaimOptions& options = {});

enum class ErrorKind {
  System,    // the system refused the socket, the bind or the connection
  TimedOut,  // the holder did not take the connection in time
  Send,      // the holder stopped reading
};
using Error = tovrin_error::Error<ErrorKind>;

// A bound, listening socket on 127.0.0.1:port, or the system's error.
[[nodiscard]] std::expected<int, Error> bind_listener(std::uint16_t port);
Receiver listen(int socket, const Version& version, std::optional<std::string> token, std::shared_ptr<WakeSlot> slot);

[[nodiscard]] std::expected<Outcome, Error> ask_once(std::uint16_t port, const Version& version,
                                                    const std::optional<std::string>& token, bool with_nonce);
Outcome verdict(std::string_view line, const Version& version, bool proven);
bool holder_proves_itself(std::uint16_t port, const std::optional<Version>& version,
                          const std::optional<std::string>& token);
bool server_proved(std::string_view challenge_rest, const std::string& token, const std::string& own_nonce);
std::string compute_proof(Role role, std::string_view token, std::string_view client_nonce,
                          std::string_view server_nonce);
std::optional<std::string> fresh_secret();
std::string read_message(int connection);

// The account's token: read, or made when missing, empty, or readable by others.
std::optional<std::string> instance_token(const std::optional<std::filesystem::path>& home);
std::filesystem::path token_path(const std::filesystem::path& home);

// The build's version.
Version own_version();

inline constexpr std::string_view ENDING_MESSAGE =
    "Palevo Launcher: another launcher already holds this account's instance port and was asked to show its "
    "window; exiting.\n";

}  // namespace palevo_launcher_native::single_instance
