#pragma once
// The runtime's one door to the toolkit's pass discard: every part of the framework that wants the
// pass run again names a reason (`Rerun`) and calls `request_discard`, which logs it, records it once
// per pass in the current viewport's `Asked` (read by layout memory in the next pass) and asks the
// toolkit to discard the pass.

#include <gui/id.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::sizing {

// Why a pass asks to be run again. `Input` and `App` carry a text that lives as long as the program.
class Rerun {
 public:
  struct Layout {};
  struct Edit {};
  struct HeldUpdate {};
  struct Input {
    std::string_view text;
    consteval explicit Input(std::string_view t) : text(t) {}
  };
  struct App {
    std::string_view text;
    consteval explicit App(std::string_view t) : text(t) {}
  };

  enum class Kind : std::uint8_t { Layout, Edit, HeldUpdate, Input, App };

  constexpr Rerun(Layout) : kind_(Kind::Layout) {}
  constexpr Rerun(Edit) : kind_(Kind::Edit) {}
  constexpr Rerun(HeldUpdate) : kind_(Kind::HeldUpdate) {}
  constexpr Rerun(Input input) : kind_(Kind::Input), carried_(input.text) {}
  constexpr Rerun(App app) : kind_(Kind::App), carried_(app.text) {}

  constexpr Kind kind() const { return kind_; }
  // The text handed to the toolkit.
  constexpr std::string_view text() const {
    switch (kind_) {
      case Kind::Layout: return "tovrin_ui: layout memory changed";
      case Kind::Edit: return "tovrin_ui: an edit changed the value";
      case Kind::HeldUpdate: return "tovrin_ui: an update is held for the next pass";
      case Kind::Input:
      case Kind::App: return carried_;
    }
    return {};
  }

  // The same reason: one variant and, for the carrying ones, the same text byte for byte.
  friend constexpr bool operator==(const Rerun& a, const Rerun& b) {
    return a.kind_ == b.kind_ && a.carried_ == b.carried_;
  }

 private:
  Kind kind_;
  std::string_view carried_{};
};

// The reasons asked in one pass of one viewport, each once, in the order first asked.
struct Asked {
  std::vector<Rerun> reasons{};
  std::uint64_t pass = 0;
};

// Logs the request, records the reason for the current pass of the current viewport, and asks the
// toolkit to discard the pass; every call reaches the toolkit, also with a reason already recorded.
void request_discard(const gui::Context& ctx, Rerun reason);
// The memory id of the current viewport's `Asked` (a temporary value of the toolkit's memory).
gui::Id asked_id(const gui::Context& ctx);
// Whether the current viewport's `Asked` was made in `pass` and lists `reason` and nothing else;
// read in place, without copying the record.
bool asked_only(const gui::Context& ctx, std::uint64_t pass, Rerun reason);

}  // namespace tovrin_ui_contract::runtime::toolkit::sizing

// The debug form: the variant's name, and the carried text in parentheses and double quotes.
template <>
struct fmt::formatter<tovrin_ui_contract::runtime::toolkit::sizing::Rerun> : fmt::formatter<std::string_view> {
  auto format(const tovrin_ui_contract::runtime::toolkit::sizing::Rerun& r, format_context& ctx) const {
    using Kind = tovrin_ui_contract::runtime::toolkit::sizing::Rerun::Kind;
    switch (r.kind()) {
      case Kind::Layout: return fmt::format_to(ctx.out(), "Layout");
      case Kind::Edit: return fmt::format_to(ctx.out(), "Edit");
      case Kind::HeldUpdate: return fmt::format_to(ctx.out(), "HeldUpdate");
      case Kind::Input: return fmt::format_to(ctx.out(), "Input(\"{}\")", r.text());
      case Kind::App: return fmt::format_to(ctx.out(), "App(\"{}\")", r.text());
    }
    return ctx.out();
  }
};
