#pragma once
// The font store's HTTP client: one GET with a size cap, cancel and progress, a loopback rule,
// and a short memory of preview-service origins that recently failed.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "tovrin_font_store/threads.hpp"

namespace tovrin_font_store::http {

// A shared cancel flag; copies share one flag.
class Cancel {
 public:
  void set() const { flag_->store(true); }
  bool is_set() const { return flag_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

struct FetchError {
  enum class Kind { Cancelled, TooLarge, Failed };
  Kind kind;
  std::uint64_t cap = 0;  // TooLarge
  std::string text;       // Failed
  std::string message() const;
  bool operator==(const FetchError&) const = default;
};

using Bytes = std::string;
using Result = std::expected<Bytes, FetchError>;
using ProgressFn = std::function<void(std::uint64_t)>;

// The origin key of an address: lowercased scheme, "://", lowercased authority.
std::string service_origin(std::string_view url);

// Whether a request goes to the loopback agent (plain http, no proxy, no redirects): when it may,
// and the address is loopback as `tovrin_transport::url::is_loopback` reads it.
bool is_loopback_http(std::string_view url, bool allow_loopback_http);

inline constexpr std::uint64_t SERVICE_DOWN_MS = 60'000;
inline constexpr const char* USER_AGENT = "tovrin-font-store/0.1.0";

// Test seams: the trusted certificate authorities and the wall clock in milliseconds since the epoch;
// and where its owner has the client's fetches, and the work of what is made with the client, run
// (threads of their own when none).
struct Options {
  std::string ca_file;
  std::function<std::uint64_t()> now_ms;
  threads::Start start;
};

}  // namespace tovrin_font_store::http

namespace tovrin_font_store::preview {

// How the preview service fetches subsets.
class Fetch {
 public:
  virtual ~Fetch() = default;
  virtual http::Result get(std::string_view url, std::uint64_t max_bytes, const http::Cancel& cancel) const = 0;
};

}  // namespace tovrin_font_store::preview

namespace tovrin_font_store::http {

struct Agent {
  bool https_only = false;
  bool loopback = false;
  std::chrono::milliseconds connect{0};
  std::chrono::milliseconds response{0};
  std::chrono::milliseconds total{0};
  std::string ca_file;
};

class Client : public preview::Fetch {
 public:
  static Client build(std::chrono::milliseconds connect, std::chrono::milliseconds response,
                      std::chrono::milliseconds total, bool https_only, Options options = {});
  // A client with its own time limits that keeps this one's https rule and trust settings and shares its
  // service-down memory.
  Client with_limits(std::chrono::milliseconds connect, std::chrono::milliseconds response,
                     std::chrono::milliseconds total) const;

  Result request(std::string_view url, std::uint64_t max_bytes, const Cancel& cancel, const ProgressFn& progress,
                 bool allow_loopback_http) const;
  Result get_from_service(std::string_view url, std::uint64_t max_bytes, const Cancel& cancel,
                          const ProgressFn& progress) const;
  Result get(std::string_view url, std::uint64_t max_bytes, const Cancel& cancel) const override;

  bool service_is_down(std::string_view url) const;
  void mark_service_down(std::string_view url) const;
  bool https_only() const { return https_only_; }
  // Where the client's fetches run, and the work of what its owner makes with it.
  const threads::Start& start() const { return start_; }

 private:
  struct Down {
    std::mutex mutex;
    std::map<std::string, std::uint64_t> until;
  };
  Client() = default;
  std::uint64_t now_ms() const;

  std::shared_ptr<const Agent> agent_;
  std::shared_ptr<const Agent> loopback_agent_;
  std::shared_ptr<Down> down_;
  bool https_only_ = true;
  std::string ca_file_;
  std::function<std::uint64_t()> clock_;
  threads::Start start_;
};

}  // namespace tovrin_font_store::http
