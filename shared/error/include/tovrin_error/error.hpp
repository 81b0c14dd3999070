#pragma once
// A failure: a kind the caller can branch on, and the sentence the user is shown as the error's
// display text. Each module names its own kinds.

#include <iosfwd>
#include <string>
#include <utility>

namespace tovrin_error {

template <class Kind>
struct Error {
  Kind kind{};
  std::string text;  // the user-facing sentence

  Error() = default;
  Error(Kind k, std::string sentence) : kind(k), text(std::move(sentence)) {}

  const std::string& message() const { return text; }

  // Two failures are equal when kind and sentence are; a failure is never equal to a bare sentence:
  // callers branch on the kind.
  bool operator==(const Error&) const = default;
  // Defined only where a stream is written to: this header stays free of <ostream>.
  friend std::ostream& operator<<(std::ostream& out, const Error& e) { return out << e.text; }
};

}  // namespace tovrin_error
