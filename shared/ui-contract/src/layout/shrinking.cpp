// The shrinking row: measuring lets every child report its widths, decides once which keep their
// width, shrink or drop, and keeps one decision per child; showing applies the kept decisions.

#include <cmath>
#include <limits>

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include "tovrin_ui_contract/layout/body.hpp"
#include "layout/child_ui.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "runtime/env/kept.hpp"
#include "tovrin_ui_contract/runtime/env/values.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::layout::body {

using runtime::env::Env;
using runtime::env::Restore;
namespace lm = runtime::layout_memory;

namespace {
constexpr float SHRINK_INF = std::numeric_limits<float>::infinity();

// What one measuring pass knows about the row before its children report. shrink_decide turns it
// into the ShrinkRow that shrink_or_drop works on.
struct ShrinkFacts {
  gui::Id row{};
  float room = 0.0F;
  float gap = 0.0F;
  bool last_first = false;
  bool drop_yielding = false;
  // How much narrower than its natural width the row has to become; none means that no such limit
  // applies.
  std::optional<float> shortfall{};
};

// The site of a row's children's scope, one per mode, kept from pass to pass.
constexpr std::uint64_t SHRINK_SITE_SALT = runtime::type_id::fnv1a("layout.shrinking.scope");

// The environment the children run under, which tells them through the mode whether to report,
// give their least width or apply a decision. Besides `env`, the lambda depends on the row, the
// mode and the probe flag, and `edit` lists those same three.
Env shrink_children_env(const gui::Context& ctx, const Env& env, facts::ShrinkMode mode, gui::Id row, bool probe) {
  const auto m = static_cast<std::uint64_t>(mode);
  const runtime::env::kept::Edit edit{row.value(), m, probe ? 1U : 0U, 0};
  return runtime::env::kept::copy_of(ctx, row.with(SHRINK_SITE_SALT).with(m).value(), env, edit, [&] {
    Env copy = env;
    facts::Scoped& s = copy.local_mut();
    facts::set_shrink(s, mode, row);
    // This row's shortfall is cleared for its children, so that a shrinking row nested inside does
    // not take it for its own.
    facts::set_shortfall(s, std::nullopt);
    // A probing run asks for least sizes and presents the row as scrolling. A shrinking row nested
    // inside then keeps its yielding children, because run_shrinking sets drop_yielding to false
    // where it scrolls.
    if (probe) {
      facts::set_scrolls(s, Axis::Horizontal, true);
      facts::set_least_size(s, true);
    }
    return copy;
  });
}

// Decides the row and keeps one decision per child; whether a child's width moved by 0.5 or more.
bool shrink_decide(const gui::Context& ctx, const ShrinkFacts& f, const std::vector<Reported>& reports, float fixed) {
  float naturals = 0.0F;
  for (const Reported& r : reports) naturals += r.natural;
  // The shortfall becomes an upper bound on the whole row: naturals of 300 with 20 fixed and a
  // shortfall of 50 give a limit of 270.
  const float limit = f.shortfall ? naturals + fixed - *f.shortfall : SHRINK_INF;
  std::vector<Decision> decisions;
  // With neither bound finite there is nothing to fit into, so each child keeps its natural width.
  if (std::isfinite(f.room) || std::isfinite(limit)) {
    std::vector<ShrinkInput> inputs;
    inputs.reserve(reports.size());
    for (const Reported& r : reports) inputs.push_back({r.natural, r.floor, r.least, r.yields, r.priority});
    decisions = shrink_or_drop(inputs, ShrinkRow{fixed, f.gap, f.room, limit, f.last_first, f.drop_yielding});
  } else {
    for (const Reported& r : reports) decisions.push_back({r.natural, false, false});
  }
  bool rerun = false;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    // shrink_or_drop answers for dropped children too, so decisions and reports share one index.
    const Decision& d = decisions[i];
    lm::emit(ctx, shrink_key(f.row, reports[i].child),
             lm::Shrunk{lm::Measured{{f.room, d.width}, {0.0F, 0.0F}, 0},
                        lm::ShrinkGiven{d.dropped, d.shrunk}});
    // `used` is the width the child took in the reporting run. A difference of half a unit or more
    // means that run's layout no longer matches the decision.
    if (std::fabs(d.width - reports[i].used) >= 0.5F) rerun = true;
  }
  return rerun;
}

// Runs the children under the Apply mode in a scope of the real ui. It serves both the showing
// pass and the last run of a measuring pass.
void shrink_final(gui::Ui& ui, const Env& env, gui::Id row, Body children) {
  gui::UiBuilder b;
  b.layout = ui.layout();
  ui.scope_builder(std::move(b), [&](gui::Ui& c) {
    Restore guard(c.ctx(), Env::install_for(c, shrink_children_env(c.ctx(), env, facts::ShrinkMode::Apply, row, false)));
    children(c);
  });
}
}  // namespace

// While measuring, the children may run up to three times: to report, to find missing least widths
// and to apply the decision. The body must therefore bear being run repeatedly within one pass.
// When showing, it runs once.
void run_shrinking(gui::Ui& ui, gui::Id row, Body children) {
  const gui::Context& ctx = ui.ctx();
  const Env env = Env::of(ui);
  if (!runtime::measure::active(ctx)) {
    shrink_final(ui, env, row, children);
    return;
  }
  ShrinkFacts f;
  f.row = row;
  const bool scrolls = facts::scrolls(*env, Axis::Horizontal);
  if (scrolls) {
    const auto visible = view_room(ui, Axis::Horizontal);
    f.room = visible ? *visible : flow_room(ui).width;
  } else {
    f.room = flow_room(ui).width;
  }
  f.gap = ui.spacing().item_spacing.x;
  f.last_first = env.get<runtime::env::values::InBar>().value;
  f.drop_yielding = !scrolls;
  f.shortfall = facts::shortfall(*env);

  // Taken before any child runs, so that put_back() lets a repeated run start from the same ids;
  // drop() is for when the reporting run stands.
  IdSnapshot ids(ui);
  open_shrink(ctx, row);
  auto reporting = laid_out_ui(ui, ui.layout());
  {
    Restore guard(ctx, Env::install_for(reporting, shrink_children_env(ctx, env, facts::ShrinkMode::Report, row, false)));
    children(reporting);
  }
  // Closed after the children have run and their environment is restored. No reports at all counts
  // as an empty list, which makes the whole measured width fixed.
  std::vector<Reported> reports = close_shrink(ctx, row).value_or(std::vector<Reported>{});
  float placed = 0.0F;
  float naturals = 0.0F;
  bool unknown = false;
  for (const Reported& r : reports) {
    placed += r.used;
    naturals += r.natural;
    unknown = unknown || r.least_missing;
  }
  // Whatever the reporting children did not take, such as the gaps, cannot shrink. A run 320 wide
  // whose children used 100 and 180 leaves 40 fixed.
  const float fixed = reporting.min_rect().width() - placed;
  const float overflow = naturals + fixed - f.room;
  // The extra run is made only when its answer can matter: the row overflows a finite room and at
  // least one child could not tell its least width.
  const bool probe = overflow >= 0.5F && std::isfinite(f.room) && !reports.empty() && unknown;
  if (overflow >= 0.5F) set_shortfall(ctx, row, overflow);

  if (!probe) {
    // If no width moved, the reporting run already shows the decided row and is placed as it is,
    // which saves a second run.
    if (!shrink_decide(ctx, f, reports, fixed)) {
      ids.drop();
      place_measured(ui, reporting.min_rect());
      return;
    }
    ids.put_back();
    shrink_final(ui, env, row, children);
    return;
  }

  ids.put_back();
  open_least(ctx, row);
  {
    IdSnapshot probe_ids(ui);
    lm::probing(ctx, [&] {
      lm::draft(
          ctx,
          [&] {
            // This ui is never placed. Its children run only to leave their least widths for
            // close_least.
            auto least = laid_out_ui(ui, ui.layout());
            Restore guard(ctx, Env::install_for(least, shrink_children_env(ctx, env, facts::ShrinkMode::Least, row, true)));
            children(least);
          },
          [] { return false; });
    });
  }
  const auto probed = close_least(ctx, row);
  if (probed) {
    // The probe fills in the floor only for children that lacked a least width; what the others
    // reported stays. A natural of 200 with a probed 90 gets a floor of 90.
    for (Reported& r : reports) {
      if (!r.least_missing) continue;
      const auto it = probed->find(r.child);
      // fmin: a NaN natural width leaves the probed one.
      if (it != probed->end()) r.floor = std::fmin(r.natural, it->second);
    }
  }
  // The answer is not needed here: the reporting run was given up when its ids were put back, so
  // the final run happens either way.
  shrink_decide(ctx, f, reports, fixed);
  shrink_final(ui, env, row, children);
}

}  // namespace tovrin_ui_contract::layout::body
