/*
 * Carries one of four sizing requests in a variant, two of them with measurements, and writes the
 * active one as text for fmt.
 */
#pragma once

#include <variant>

#include <fmt/format.h>

namespace tovrin_behavior::sizing {

// The room proposed to a child when it is measured.
struct Proposal {
  struct Ideal { friend bool operator==(Ideal, Ideal) = default; };
  struct Min { friend bool operator==(Min, Min) = default; };
  struct Width { float width = 0.0F; friend bool operator==(Width, Width) = default; };
  struct Size { float width = 0.0F; float height = 0.0F; friend bool operator==(Size, Size) = default; };
  // Ideal comes first, so a default-built Proposal is Ideal. Equality compares the alternative
  // before its numbers: Width 0 differs from Min.
  std::variant<Ideal, Min, Width, Size> kind;
  friend bool operator==(const Proposal&, const Proposal&) = default;
};

}  // namespace tovrin_behavior::sizing

template <>
struct fmt::formatter<tovrin_behavior::sizing::Proposal> : fmt::formatter<std::string_view> {
  auto format(const tovrin_behavior::sizing::Proposal& p, format_context& ctx) const {
    using P = tovrin_behavior::sizing::Proposal;
    if (const auto* w = std::get_if<P::Width>(&p.kind)) return fmt::format_to(ctx.out(), "Width({})", w->width);
    if (const auto* s = std::get_if<P::Size>(&p.kind)) return fmt::format_to(ctx.out(), "Size({}, {})", s->width, s->height);
    // Min is what remains after the other three are ruled out; a further alternative would print
    // as Min unless it gets its own branch.
    return fmt::format_to(ctx.out(), "{}", std::holds_alternative<P::Ideal>(p.kind) ? "Ideal" : "Min");
  }
};
