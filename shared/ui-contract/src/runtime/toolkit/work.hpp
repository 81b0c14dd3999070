#pragma once
// The context's one executor for work off the frame (the toolkit's gui/work.hpp), made when the
// framework is installed and handed to the toolkit, so that the fonts' checks, the document faces,
// the pictures and whatever else a component starts off the frame share it: its lanes run on the
// context's job service (runtime/env/host.hpp), and a task's result leaves the pass it lands in
// unsettled and asks for another.

#include <memory>

#include <gui/work.hpp>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::work {

// Before the first pass, before anything takes the context's executor.
void install(const gui::Context& ctx);
// The context's executor: the framework's once installed.
std::shared_ptr<gui::work::Executor> executor(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::toolkit::work
