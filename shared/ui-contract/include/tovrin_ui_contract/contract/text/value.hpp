#pragma once
// The value half of a component's text: the resolver that turns what happened to the text this
// pass into value events, and the value operation that drops a stale edit when the bound value
// changed from outside.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_behavior/codec.hpp>
#include <tovrin_behavior/value.hpp>

#include "tovrin_ui_contract/primitives/text_adapter.hpp"

namespace tovrin_ui_contract::contract::text {

using primitives::text_adapter::SharedValue;
using primitives::text_adapter::SubmitMods;
using primitives::text_adapter::TextState;

struct TextEvent {
  enum class Kind : std::uint8_t { Propose, Commit, Cancel };
  Kind kind = Kind::Propose;
  SharedValue value{};  // Propose and Commit
  tovrin_behavior::value::CancelReason reason = tovrin_behavior::value::CancelReason::Rejected;  // Cancel
};

struct TextOutcome {
  enum class Kind : std::uint8_t { None, Committed };
  Kind kind = Kind::None;
  std::optional<std::string> pending{};
  std::vector<primitives::text_input::Completion> completions{};
  std::optional<primitives::text::TextLayout> layout{};
  std::array<std::uint32_t, 2> words{};
  bool typing = false;
};

struct Resolved {
  TextOutcome outcome{};
  std::vector<TextEvent> events{};
  SubmitMods submit_mods{};
  bool submitted = false;
  bool escaped = false;
  bool left_by_tab = false;
  bool tab_or_cut = false;
};

// The resolver's settings, captured when the component declares its text.
template <class V>
struct ResolverSettings {
  std::optional<std::size_t> max_chars{};
  V fallback{};
  bool escape_clears = false;
  std::array<std::uint32_t, 2> words{};
};

// (state, bound value or null, commit requested, Escape keeps the typed text) -> Resolved.
using Resolver = std::function<Resolved(TextState&, const SharedValue&, bool, bool)>;

// A number codec wrapped by a component's own rule (bounds, snapping, units written into the text):
// its reading and writing replace the codec's.
struct NumberRule {
  using Value = std::optional<double>;
  std::function<tovrin_behavior::codec::Parsed(std::string_view, std::optional<double>)> read{};
  std::function<std::string(std::optional<double>)> write{};

  tovrin_behavior::codec::Parsed parse_tagged(std::string_view text, std::optional<double> current) const {
    return read(text, current);
  }
  std::string format(std::optional<double> value) const { return write(value); }
};

Resolver resolver(tovrin_behavior::codec::PlainText codec, ResolverSettings<std::string> settings);
Resolver resolver(tovrin_behavior::codec::NumberCodec codec, ResolverSettings<std::optional<double>> settings);
Resolver resolver(NumberRule rule, ResolverSettings<std::optional<double>> settings);

// Drops the edit when the bound value differs from the one the text last saw.
struct ValueOps {
  std::function<void(TextState&, const SharedValue&)> apply{};

  template <class V>
  static ValueOps of();
  void operator()(TextState& state, const SharedValue& current) const {
    if (apply) apply(state, current);
  }
};

template <>
ValueOps ValueOps::of<std::string>();
template <>
ValueOps ValueOps::of<std::optional<double>>();

}  // namespace tovrin_ui_contract::contract::text
