#pragma once
// Values edited by controls.

#include <variant>

namespace tovrin_behavior::value {

// The verdict of checking a value.
template <class V, class Message>
struct Validity {
  struct Valid { friend bool operator==(const Valid&, const Valid&) = default; };
  struct Corrected { V value; friend bool operator==(const Corrected&, const Corrected&) = default; };
  // Accepted, with a message.
  struct Warned { Message message; friend bool operator==(const Warned&, const Warned&) = default; };
  struct Rejected { Message message; friend bool operator==(const Rejected&, const Rejected&) = default; };
  // Accepted, with a message.
  struct Noted { Message message; friend bool operator==(const Noted&, const Noted&) = default; };

  std::variant<Valid, Corrected, Warned, Rejected, Noted> kind;

  bool accepts() const { return !std::holds_alternative<Rejected>(kind); }
  friend bool operator==(const Validity&, const Validity&) = default;
};

}  // namespace tovrin_behavior::value
