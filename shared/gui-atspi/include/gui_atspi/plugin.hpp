#pragma once
// A toolkit plug-in that carries each pass's accessibility tree to the bus and the bus's requests
// into the next pass. Added after every plug-in that edits the output, so the bus sees the final tree.
// A context whose input is read by an earlier plug-in (a UI framework's) takes the requests through
// a `RequestsPlugin` added before that one, so a request reaches it as a press would.

#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include <gui/id.hpp>
#include <gui/plugin.hpp>

#include <gui_atspi/bridge.hpp>

namespace gui_atspi {

class BridgePlugin final : public gui::Plugin {
 public:
  // `requests_taken`: a `RequestsPlugin` of the same bridge hands the requests in.
  explicit BridgePlugin(std::shared_ptr<Bridge> bridge, bool requests_taken = false)
      : bridge_(std::move(bridge)), requests_taken_(requests_taken) {}
  std::string_view debug_name() const override { return "gui_atspi.bridge"; }
  void input_hook(const gui::Context& ctx, gui::RawInput& input) override;
  void output_hook(const gui::Context& ctx, gui::FullOutput& output) override;

 private:
  std::shared_ptr<Bridge> bridge_;
  bool requests_taken_ = false;
  // The viewports of the passes under way, innermost last: a window's pass runs inside the pass of
  // the window that shows it.
  std::vector<gui::ViewportId> passes_;
  // The windows on the bus that another window shows, by the window that shows them: one its
  // parent stops showing was closed, and its tree leaves the bus with it.
  std::map<gui::ViewportId, gui::ViewportId> parents_;
  void forget(gui::ViewportId viewport);
};

// The bus's requests into each pass's input, ahead of the plug-ins added after it.
class RequestsPlugin final : public gui::Plugin {
 public:
  explicit RequestsPlugin(std::shared_ptr<Bridge> bridge) : bridge_(std::move(bridge)) {}
  std::string_view debug_name() const override { return "gui_atspi.requests"; }
  void input_hook(const gui::Context& ctx, gui::RawInput& input) override;

 private:
  std::shared_ptr<Bridge> bridge_;
};

}  // namespace gui_atspi
