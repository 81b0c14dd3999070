#pragma once
// The input method as a viewport's output tells the platform about it: who owns it, where its
// candidate window goes, the text around the caret, resets the platform must acknowledge by
// identity, and the input-context changes that the platform is told once each.

#include <cstdint>
#include <optional>
#include <string>

#include "gui/geometry.hpp"
#include "gui/id.hpp"

namespace gui {

class Context;
struct ImeOutput;
struct ImeReset;

// Names one reset request: unique within a context, so an acknowledgement matches its request.
struct ImeResetId {
  std::uint64_t context = 0;  // tells contexts apart
  std::uint64_t serial = 0;   // counts this context's requests, from 1
  friend constexpr bool operator==(ImeResetId, ImeResetId) = default;
  friend constexpr auto operator<=>(ImeResetId, ImeResetId) = default;
};

// The text around the caret, with the caret and the selection's anchor as byte offsets into it.
struct ImeSurrounding {
  std::string text{};
  std::size_t cursor = 0;
  std::size_t anchor = 0;
  friend bool operator==(const ImeSurrounding&, const ImeSurrounding&) = default;
};

// What the platform's input context should now be.
struct ImeContext {
  Id owner{};
  bool secret = false;     // a password field: no learning, no suggestions, no surrounding text
  bool multiline = false;  // Enter may belong to the text
  friend bool operator==(const ImeContext&, const ImeContext&) = default;
};

// What an input-method engine above the toolkit tells the host at the end of a pass: the owner,
// its caret and input rectangles, the widget whose input method must be reset and whether the
// platform's marked text is to be discarded.
struct ImeHost {
  Id owner{};
  std::optional<Rect> caret{};
  std::optional<Rect> input{};
  Id reset_target{};
  bool discard = false;
  friend bool operator==(const ImeHost&, const ImeHost&) = default;
};

// A change of the input context: a new one, or none when no widget takes text any more.
struct ImeContextUpdate {
  std::optional<ImeContext> context{};
  friend bool operator==(const ImeContextUpdate&, const ImeContextUpdate&) = default;
};

// Follows what the platform was told of the input context, so that it hears of each change once.
class ImeContextTracker {
 public:
  // The update that brings the platform from what it was last told to `now`; none when nothing
  // changed. What is returned counts as told.
  std::optional<ImeContextUpdate> observe(const std::optional<ImeContext>& now);
  const std::optional<ImeContext>& told() const { return told_; }
  friend bool operator==(const ImeContextTracker&, const ImeContextTracker&) = default;

 private:
  std::optional<ImeContext> told_{};
  bool started_ = false;
};

namespace ime {

// A fresh reset identity of the context.
ImeResetId new_reset_id(const Context& ctx);
// Asks the platform, through the viewport's output of this pass, to reset the input method of
// `widget`; returns the identity the acknowledgement will carry.
ImeResetId request_reset(const Context& ctx, ViewportId viewport, Id widget);
// Records a reset with a known identity (asked for elsewhere) in the viewport's output.
void record_reset(const Context& ctx, ViewportId viewport, ImeReset reset);
// The reset asked for in this pass of the viewport, if any.
std::optional<ImeReset> pending_reset(const Context& ctx, ViewportId viewport);

// The viewport's input-method output of this pass: read, replace, or remove.
std::optional<ImeOutput> output(const Context& ctx, ViewportId viewport);
void set_output(const Context& ctx, ViewportId viewport, std::optional<ImeOutput> output);

// Tells the platform what the input context of the viewport is now (none: no widget takes text),
// through the tracker kept for the viewport; returns the update written into the viewport's
// input-method output, if there was a change to tell and an output to carry it.
std::optional<ImeContextUpdate> observe_context(const Context& ctx, ViewportId viewport,
                                                const std::optional<ImeContext>& now);

}  // namespace ime

}  // namespace gui
