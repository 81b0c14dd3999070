#pragma once
// The failures of the nightly pipeline, from the profile's checks through the transaction
// that puts a build in place: a kind a caller acts on, and the sentence the user is shown.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "tovrin_error/error.hpp"

namespace palevo_launcher_native::nightly_profile {

enum class ErrorKind {
  Unavailable,  // no profile, adapter, format or home folder for this app and platform
  Unsafe,       // a path, name or file isn't plain, private and inside its own folders; it was left alone
  Mismatch,     // the build isn't exactly the release, target, identity or signature it claims to be
  Busy,         // another change holds the app's storage, or the app is running
  Changed,      // something changed or disappeared underfoot; what was there was preserved for recovery
  Damaged,      // a journal, manifest, record or archive is unreadable, malformed or over its limit
  System,       // the system refused a file operation or a tool failed
  Download,     // the build or release could not be fetched or its download isn't the published one
  Install,      // the platform's install steps refused or failed
  Cancelled,    // the user stopped it
  Paused,       // the user paused it, or its download stopped making progress
};
using Error = tovrin_error::Error<ErrorKind>;

template <typename T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> failed(ErrorKind kind, std::string_view sentence) {
  return std::unexpected(Error(kind, std::string(sentence)));
}

// A fixed sentence of the pipeline and the kind of failure it always reports.
struct Refusal {
  ErrorKind kind;
  std::string_view text;
};

inline std::unexpected<Error> failed(const Refusal& refusal) { return failed(refusal.kind, refusal.text); }
// The sentence with what follows it, such as the system's reason.
inline std::unexpected<Error> failed(const Refusal& refusal, std::string_view rest) {
  std::string sentence(refusal.text);
  sentence += rest;
  return std::unexpected(Error(refusal.kind, std::move(sentence)));
}

// The system's refusal of a file operation, as "<reason> (os error <code>)", optionally after the path.
std::string os_text(int code);
std::unexpected<Error> os_failed(int code);
std::unexpected<Error> os_failed(const std::filesystem::path& path, int code);

}  // namespace palevo_launcher_native::nightly_profile
