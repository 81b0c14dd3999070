#pragma once
// Scopes: the parts of the UI in which a binding applies, and how near each is to the focus.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrin_keymap::scope {

// The root scope: always in force and always known.
inline constexpr std::string_view APPLICATION = "Application";

// 1 to 64 bytes, already trimmed, no control character and no ":".
class Scope {
 public:
  static std::optional<Scope> make(std::string_view name);
  static Scope application() { return Scope(std::string(APPLICATION)); }

  const std::string& name() const { return name_; }
  bool operator==(const Scope&) const = default;
  bool operator==(std::string_view other) const { return name_ == other; }

 private:
  explicit Scope(std::string name) : name_(std::move(name)) {}
  std::string name_;
};

// A scope named by a text that lives as long as the program (a name `Scope::make` accepts), as
// command chains and scope registrations carry it: copying copies a view, comparing compares texts.
class CommandScope {
 public:
  constexpr explicit CommandScope(std::string_view static_name) : name_(static_name) {}
  static constexpr CommandScope application() { return CommandScope(APPLICATION); }

  constexpr std::string_view name() const { return name_; }
  friend constexpr bool operator==(CommandScope a, CommandScope b) { return a.name_ == b.name_; }

 private:
  std::string_view name_;
};

// What a lookup is made from; borrowed for one call.
struct Site {
  std::span<const std::string> active;  // context scopes active now
  std::optional<std::string_view> panel;  // the panel holding the focus
  bool typing = false;                    // a text entry holds the focus
};

// Smaller is nearer to the focus.
using Rank = std::uint8_t;

struct Scopes {
  std::vector<std::string> panels;
  std::vector<std::string> contexts;  // in force only while a site lists them as active
  std::vector<std::pair<std::string, std::string>> shared;  // panels whose bindings also apply in each other
  bool fallback = false;  // a binding of any other scope still applies, at the lowest rank

  Scopes with_panel(std::string_view name) &&;
  Scopes with_context(std::string_view name) &&;

  bool knows(std::string_view name) const;
  bool is_context(std::string_view name) const;
  bool shares(std::string_view a, std::string_view b) const;
  std::optional<Rank> rank_nested(std::string_view name, const Site& site, std::span<const std::string> further) const;
};

}  // namespace tovrin_keymap::scope
