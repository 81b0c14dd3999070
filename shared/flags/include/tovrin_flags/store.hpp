#pragma once
// Loading the flags from the flags file and the environment.

#include <string>
#include <variant>

#include "tovrin_flags/flags.hpp"

namespace tovrin_flags::store {

// Why the flags file was not used.
struct FlagError {
  struct Message {
    std::string text;
  };
  struct Io {
    int error_number;
  };
  std::variant<Message, Io> reason;

  std::string to_string() const;
};

// Reads the file at default_path() and TOVRIN_FLAGS. Never fails.
Flags load();

}  // namespace tovrin_flags::store
