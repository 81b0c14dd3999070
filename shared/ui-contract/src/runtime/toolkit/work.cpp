#include "runtime/toolkit/work.hpp"

#include <gui/context.hpp>

#include "tovrin_ui_contract/runtime/env/host.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"

namespace tovrin_ui_contract::runtime::toolkit::work {

void install(const gui::Context& ctx) {
  gui::work::set_executor(ctx, std::make_shared<gui::work::Executor>(gui::work::Executor::Options{
                                   .spawn = env::job_lanes(ctx),
                                   .waker =
                                       [weak = gui::WeakContext(ctx)] {
                                         if (const auto live = weak.lock()) {
                                           journal::note_unsettled(*live);
                                           gui::work::repaint(*live);
                                         }
                                       },
                               }));
}

std::shared_ptr<gui::work::Executor> executor(const gui::Context& ctx) { return gui::work::executor(ctx); }

}  // namespace tovrin_ui_contract::runtime::toolkit::work
