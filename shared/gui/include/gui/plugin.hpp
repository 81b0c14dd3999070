#pragma once
// Plug-ins extend a context from outside: the toolkit calls every plug-in's hooks at fixed points of
// each pass, in the order the plug-ins were added. Within one pass the order is: input hook (before
// the toolkit reads the raw input), begin-pass hook, the application's ui, end-pass hook, output
// hook (on the pass's full output, before it joins the frame's output).

#include <string_view>

namespace gui {

class Context;
struct RawInput;
struct FullOutput;

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view debug_name() const = 0;
  // Once, when the plug-in joins a context.
  virtual void setup(const Context& /*ctx*/) {}
  virtual void on_begin_pass(const Context& /*ctx*/) {}
  virtual void on_end_pass(const Context& /*ctx*/) {}
  // May rewrite the pass's raw input: drop, add or change events.
  virtual void input_hook(const Context& /*ctx*/, RawInput& /*input*/) {}
  // May rewrite the pass's full output.
  virtual void output_hook(const Context& /*ctx*/, FullOutput& /*output*/) {}
};

}  // namespace gui
