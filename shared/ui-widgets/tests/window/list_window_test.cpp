// The list view in a real window, in the SDL runner under Xvfb with openbox. Thirty renamable rows
// in multiple selection mode: xdotool clicks, Shift-clicks and Ctrl-clicks rows, double-clicks one
// to activate it, moves down with an arrow key, renames that row with F2, typed text and Enter, then turns the wheel. A list with a
// sortable header: a click on a header cell sorts, and a real press, move and release reorders a
// row. The app keeps what the list reports and where its rows are.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui_sdl/runner.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <tovrin_quit/quit.hpp>
#include <tovrin_ui_widgets/list/row.hpp>
#include <tovrin_ui_widgets/list/view.hpp>

#include "window_fixture.hpp"
#include "wm_session.hpp"

namespace list_window_test {
namespace {

using namespace std::chrono_literals;
namespace view = tovrin_ui_widgets::list::view;
namespace row = tovrin_ui_widgets::list::row;
namespace contract = tovrin_ui_contract::contract;
namespace cols = contract::collection::columns;
using ListT = view::List<std::size_t>;
using Event = contract::collection::events::CollectionEvent<std::size_t, row::RowEvent>;
using RenameEdit = tovrin_behavior::value::EditEvent<contract::collection::events::Rename<std::size_t>>;

const std::string TITLE = "tovrin list view";
constexpr int SHOWN = 10;

struct Names final : view::ItemSource<std::size_t> {
  std::vector<std::string> names;
  Names() {
    for (int i = 0; i < 30; ++i) names.push_back("item " + std::to_string(i));
  }
  std::size_t len() const override { return names.size(); }
  std::size_t key(std::size_t i) const override { return i; }
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    if (k >= names.size()) return std::nullopt;
    return k;
  }
  std::optional<view::ItemText> text(std::size_t i) const override { return view::ItemText::lent(names[i]); }
};

// Longer than a double click may last, in seconds.
constexpr double SLOW = 0.4;

struct Seen {
  std::atomic<bool> shown{false};
  std::atomic<int> passes{0};
  // While `hold` is set, a pass waits in the app until the driver lets it go, as a pass on a loaded
  // machine takes long; the passes after it see the toolkit's clock moved on by `SLOW`, as that long
  // pass would have left it. `later` moves the clock on as much once, for the next pass.
  std::mutex hold_mutex;
  std::condition_variable held;
  bool hold = false;     // under `hold_mutex`
  bool holding = false;  // under `hold_mutex`
  std::atomic<bool> later{false};
  std::mutex mutex;
  std::optional<gui::Pos2> pointer{};
  gui::Rect list{};
  std::map<std::size_t, gui::Rect> rows{};  // the rows shown, by key
  std::vector<std::size_t> selected{};
  std::vector<std::size_t> activated{};
  std::vector<std::string> renames{};  // "begin K", "commit K TEXT", "cancel K"
  std::vector<std::uint32_t> sorted{};  // the keys of the columns a header click sorted
  std::vector<std::string> reorders{};  // "K... to INDEX"
};

cols::ColumnSpec column(std::uint32_t key, std::string_view title, float width) {
  cols::ColumnSpec c;
  c.key = cols::ColumnKey::index(key);
  c.title = contract::props::Label::text(title);
  c.width_kind = cols::ColumnSpec::FIXED;
  c.width_value = width;
  c.sortable = true;
  return c;
}

class ListApp final : public gui_sdl::App {
 public:
  ListApp(Seen& seen, bool header) : seen_(seen), header_(header) {}

  void raw_input_hook(const gui::Context&, gui::RawInput& input) override {
    if (seen_.later.exchange(false)) late_ += SLOW;
    if (input.time) *input.time += late_;
  }

  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      ListT list;
      list = std::move(list).id(gui::Id::make("list_window.list"));
      list.props.selection_mode = contract::items::CollectionProps::SELECT_MULTIPLE;
      list.props.max_rows = SHOWN;
      if (header_) {
        list.props.show_header = true;
        list.props.columns = {column(1, "Name", 160.0F), column(2, "Size", 80.0F)};
        list.props.reorder =
            std::make_shared<const std::function<bool(std::uint64_t)>>([](std::uint64_t) { return true; });
      } else {
        list.props.renamable = true;
      }
      std::vector<std::pair<std::size_t, gui::Id>> shown;
      const auto out = std::move(list).show_items(ui, items_, [&](const std::size_t& k, contract::cx::item::ItemCx& item) {
        shown.emplace_back(k, item.row);
        return row::ListRow(view::Label::shared(items_.names[k]));
      });
      std::lock_guard lock(seen_.mutex);
      seen_.pointer = ctx.input([](const gui::InputState& in) { return in.pointer.hover_pos(); });
      seen_.list = out.rect();
      seen_.rows.clear();
      for (const auto& [k, id] : shown) {
        if (const auto placed = ctx.widget_rect(id)) seen_.rows[k] = placed->rect;
      }
      for (const auto& e : out.events()) {
        if (const auto* s = e.as<Event::SelectionChanged>()) {
          seen_.selected = s->now.keys;
        } else if (const auto* a = e.as<Event::Activated>()) {
          seen_.activated.push_back(a->key);
        } else if (const auto* rn = e.as<Event::RenameEdit>()) {
          if (const auto* b = std::get_if<RenameEdit::Begin>(&rn->edit.kind)) {
            seen_.renames.push_back("begin " + std::to_string(b->start->key));
          } else if (const auto* c = std::get_if<RenameEdit::Commit>(&rn->edit.kind)) {
            seen_.renames.push_back("commit " + std::to_string(c->value->key) + " " + c->value->text);
            items_.names[c->value->key] = c->value->text;
          } else if (std::holds_alternative<RenameEdit::Cancel>(rn->edit.kind)) {
            seen_.renames.push_back("cancel");
          }
        } else if (const auto* c = e.as<Event::Column>()) {
          if (const auto* sorted = std::get_if<contract::collection::events::ColumnEvent::Sorted>(&c->event.kind)) {
            seen_.sorted.push_back(sorted->key == cols::ColumnKey::index(1) ? 1U : 2U);
          }
        } else if (const auto* r = e.as<Event::Reorder>()) {
          using Edit = tovrin_behavior::value::EditEvent<contract::collection::events::ReorderMove<std::size_t>>;
          if (const auto* set = std::get_if<Edit::Set>(&r->edit.kind)) {
            std::string w;
            for (const auto k : set->value->keys) w += std::to_string(k) + " ";
            seen_.reorders.push_back(w + "to " + std::to_string(set->value->index));
          }
        }
      }
    });
    ctx.request_repaint_after(50ms);
    ++seen_.passes;
    {
      std::unique_lock lock(seen_.hold_mutex);
      if (seen_.hold) {
        seen_.holding = true;
        seen_.held.notify_all();
        seen_.held.wait(lock, [&] { return !seen_.hold; });
        seen_.holding = false;
        late_ += SLOW;
      }
    }
    seen_.shown = true;
  }

 private:
  Seen& seen_;
  bool header_;
  Names items_;
  double late_ = 0.0;  // seconds the toolkit's clock is moved on
};

// Runs the app in a window while `drive` works it from another thread; the failure it names, or
// none.
std::string run_window(Seen& seen, bool header, const std::function<std::string(const gui_sdl_test::Hand&)>& drive) {
  gui_sdl_test::WmSession session;
  if (!session.ok()) return session.error();
  // The runtime routes keys to the focused list.
  widgets_window::TestWindow window(TITLE, "tovrin-list-view", {320, 320}, true);
  if (!window.ready) return "the runtime did not install";
  std::string failure;
  std::thread driver([&] {
    const auto fail = [&](std::string why) {
      failure = std::move(why);
      tovrin_quit::terminate_later();
    };
    if (!gui_sdl_test::wait_for([&] { return seen.shown.load(); })) return fail("the window never showed");
    const std::optional<std::string> found = session.focus_window(TITLE);
    if (!found) return fail("no window found");
    failure = drive(gui_sdl_test::Hand(session.display(), *found, *window.watch));
    tovrin_quit::terminate_later();
  });
  auto result = gui_sdl::run(TITLE, std::move(window.options), window.ctx, gui_sdl::Waker{},
                             [&seen, header](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               return std::make_unique<ListApp>(seen, header);
                             });
  driver.join();
  session.stop_wm();
  if (!result) return result.error().message;
  return failure;
}

using gui_sdl_test::wait_for;
using Keys = std::vector<std::size_t>;

template <class F>
auto locked(Seen& seen, F read) {
  std::lock_guard lock(seen.mutex);
  return read();
}

// Waits for `n` more passes of the app.
bool passes_after(Seen& seen, int n) {
  const int from = seen.passes.load();
  return wait_for([&] { return seen.passes.load() >= from + n; });
}

// Moves the pointer onto row `k` as the app last placed it, near its leading end, and waits until
// a pass at rest has seen it there; why not, when the row is not shown or the move was not taken.
std::optional<std::string> move_to_row(Seen& seen, const gui_sdl_test::Hand& hand, std::size_t k, float along = 0.5F) {
  const auto r = locked(seen, [&]() -> std::optional<gui::Rect> {
    const auto it = seen.rows.find(k);
    if (it == seen.rows.end()) return std::nullopt;
    return it->second;
  });
  if (!r) return "row " + std::to_string(k) + " not shown";
  return hand.move(std::floor(r->min.x + 40.0F), std::floor(r->min.y + along * r->height()));
}

// Holds the app's next pass until `while_held` has run, then lets it go.
std::optional<std::string> with_a_pass_held(Seen& seen, const std::function<void()>& while_held) {
  std::unique_lock lock(seen.hold_mutex);
  seen.hold = true;
  const bool holding = seen.held.wait_for(lock, 20s, [&] { return seen.holding; });
  if (holding) {
    lock.unlock();
    while_held();
    lock.lock();
  }
  seen.hold = false;
  seen.held.notify_all();
  if (!holding) return "no pass held";
  return std::nullopt;
}

TEST(ListWindow, XdotoolClicksChooseActivateRenameAndTheWheelScrolls) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  Seen seen;
  const std::string failure = run_window(seen, false, [&](const gui_sdl_test::Hand& hand) -> std::string {
    if (!wait_for([&] { return locked(seen, [&] { return seen.rows.size() >= SHOWN; }); })) return "no rows placed";
    const auto click_row = [&](std::size_t k, const char* held = nullptr) -> std::optional<std::string> {
      if (auto why = move_to_row(seen, hand, k)) return why;
      if (held != nullptr) hand.xdo({"keydown", held});
      auto clicked = hand.click();
      if (held != nullptr) hand.xdo({"keyup", held});
      return clicked;
    };
    const auto chosen = [&](const Keys& want) -> std::optional<std::string> {
      const auto seen_keys = tovrin_test_support::wait_until(
          [&] { return locked(seen, [&] { return seen.selected; }); }, [&](const Keys& now) { return now == want; });
      if (seen_keys) return std::nullopt;
      std::string keys;
      for (const auto k : seen_keys.last) keys += " " + std::to_string(k);
      return "the chosen rows are" + keys;
    };
    if (auto why = click_row(2)) return *why;
    if (auto why = chosen({2})) return "a click did not choose row 2: " + *why;
    if (auto why = click_row(5, "shift")) return *why;
    if (auto why = chosen({2, 3, 4, 5})) return "Shift-click did not choose the range: " + *why;
    if (auto why = click_row(3, "ctrl")) return *why;
    if (auto why = chosen({2, 4, 5})) return "Ctrl-click did not drop row 3: " + *why;
    if (auto why = move_to_row(seen, hand, 6)) return *why;
    // The double click comes while a pass is slow, for longer than a double click may last: both
    // of its clicks reach the next pass together.
    if (auto why = with_a_pass_held(seen, [&] { hand.xdo({"click", "--repeat", "2", "--delay", "40", "1"}); })) {
      return *why;
    }
    if (!wait_for([&] { return locked(seen, [&] { return !seen.activated.empty(); }); })) return "no activation";
    if (auto why = hand.key("Down")) return *why;
    if (auto why = chosen({7})) return "Down did not move the choice to row 7: " + *why;
    if (auto why = hand.key("F2")) return *why;
    if (!wait_for([&] { return locked(seen, [&] { return !seen.renames.empty(); }); })) return "F2 began no rename";
    // The editor takes the keyboard in the passes after the rename began.
    if (!passes_after(seen, 3)) return "no passes after F2";
    if (auto why = hand.type("renamed")) return *why;
    if (auto why = hand.key("Return")) return *why;
    if (!wait_for([&] { return locked(seen, [&] { return seen.renames.size() >= 2; }); }))
      return "Enter committed nothing";
    // Wheel steps down over the rows: the first rows scroll out of view.
    if (auto why = move_to_row(seen, hand, 4)) return *why;
    if (auto why = hand.wheel(5, 3)) return *why;
    if (!wait_for([&] { return locked(seen, [&] { return !seen.rows.empty() && !seen.rows.contains(0); }); })) {
      return "the wheel did not scroll the rows";
    }
    return {};
  });
  ASSERT_TRUE(failure.empty()) << failure;
  std::lock_guard lock(seen.mutex);
  EXPECT_EQ(seen.activated, (Keys{6}));
  EXPECT_EQ(seen.renames, (std::vector<std::string>{"begin 7", "commit 7 renamed"}));
}

TEST(ListWindow, AHeaderClickSortsAndARealDragReordersARow) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  Seen seen;
  const std::string failure = run_window(seen, true, [&](const gui_sdl_test::Hand& hand) -> std::string {
    if (!wait_for([&] { return locked(seen, [&] { return seen.rows.size() >= SHOWN; }); })) return "no rows placed";
    // The header cell of "Name" sits above the first row, at the list's leading edge.
    const auto [list, first] = locked(seen, [&] { return std::pair{seen.list, seen.rows.at(0)}; });
    if (auto why = hand.move(std::floor(list.min.x + 60.0F), std::floor((list.min.y + first.min.y) / 2.0F)))
      return *why;
    if (auto why = hand.click()) return *why;
    if (!wait_for([&] { return locked(seen, [&] { return !seen.sorted.empty(); }); }))
      return "the header click sorted nothing";
    // Row 1 pressed, moved in steps into the upper part of row 4, and released there; the press
    // comes later than a double click with the header click could, by the window's clock.
    const auto before = hand.watch().now();
    seen.later = true;
    if (auto why = hand.watch().rest_after(before, "the pass that moves the clock on")) return *why;
    if (auto why = move_to_row(seen, hand, 1)) return *why;
    if (auto why = hand.press()) return *why;
    const auto to = locked(seen, [&] { return seen.rows.at(4); });
    const auto from = locked(seen, [&] { return seen.rows.at(1); });
    const float x = std::floor(from.min.x + 40.0F);
    for (int i = 1; i <= 6; ++i) {
      const float y = from.center().y + (to.min.y + 0.2F * to.height() - from.center().y) * static_cast<float>(i) / 6.0F;
      if (auto why = hand.move(x, std::floor(y))) return "a step of the drag: " + *why;
    }
    // A pass over the last place finds the drop spot.
    if (!passes_after(seen, 2)) return "no passes over the drop spot";
    if (auto why = hand.release()) return *why;
    if (!wait_for([&] { return locked(seen, [&] { return !seen.reorders.empty(); }); }))
      return "the drag reordered nothing";
    return {};
  });
  ASSERT_TRUE(failure.empty()) << failure;
  std::lock_guard lock(seen.mutex);
  EXPECT_EQ(seen.sorted, (std::vector<std::uint32_t>{1}));
  // Before row 4, which is index 3 once row 1 is taken out.
  EXPECT_EQ(seen.reorders, (std::vector<std::string>{"1 to 3"}));
}

}  // namespace
}  // namespace list_window_test
