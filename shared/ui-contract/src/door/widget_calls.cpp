/*
 * Offers widgets plain functions over the runtime: focus, commands, repaints, input, edits,
 * accessibility and pictures. Many only forward to one runtime call; the ones with logic of their
 * own resolve and fire commands, bracket an outer edit and fetch pictures. State lives in the
 * context or in objects the caller passes in, apart from one static store description for
 * pictures. An edit begun with open_outer_edit is ended with close_outer_edit, using the gesture
 * number and the watch that the first call gave. Pictures either go straight into the shared store
 * or pass through a loader with a budget for each frame.
 */
#include "tovrin_ui_contract/widget_calls.hpp"
#include "tovrin_ui_contract/pictures.hpp"

#include <gui/context.hpp>
#include <gui/painter.hpp>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include <tovrin_behavior/part.hpp>
#include <tovrin_keymap/chord.hpp>
#include <tovrin_keymap/command.hpp>

#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/contract/steps/env.hpp"
#include "tovrin_ui_contract/primitives/text_adapter.hpp"
#include "tovrin_ui_contract/primitives/textures/loader.hpp"
#include "tovrin_ui_contract/primitives/textures/store.hpp"
#include "primitives/textures/thumbnails.hpp"
#include "tovrin_ui_contract/runtime/access/scope.hpp"
#include "tovrin_ui_contract/runtime/commands/board/publish.hpp"
#include "tovrin_ui_contract/runtime/commands/board/queue.hpp"
#include "tovrin_ui_contract/runtime/commands/records.hpp"
#include "tovrin_ui_contract/runtime/cursor.hpp"
#include "tovrin_ui_contract/runtime/edit.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/keys/claims.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "tovrin_ui_contract/runtime/keys/nodes.hpp"
#include "tovrin_ui_contract/runtime/toolkit/fonts.hpp"
#include "runtime/keys/route.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "runtime/theme/svg_tree.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"
#include "runtime/toolkit/style.hpp"
#include "tovrin_ui_contract/runtime/toolkit/textures.hpp"

namespace tovrin_ui_contract::widget {

// Asks for focus on the id as a whole; the overload below names a part inside it as the stop.
bool request_focus(const gui::Context& ctx, gui::Id id) {
  return runtime::focus::request(ctx, runtime::focus::policy::bare(id));
}

bool request_focus(const gui::Context& ctx, gui::Id id, const tovrin_behavior::part::PartRef& part) {
  return runtime::focus::request(ctx, runtime::focus::policy::stop(id, part));
}

// Only the id is handed on. A caller that needs to know which part inside it has focus cannot tell
// from this.
std::optional<gui::Id> focused_stop(const gui::Context& ctx) {
  const auto stop = runtime::focus::focused_stop(ctx);
  if (!stop) return std::nullopt;
  return stop->id;
}

bool keyboard_in_menu(const gui::Context& ctx) { return runtime::focus::keyboard_in_menu(ctx); }

bool overlay_opening(const gui::Context& ctx, gui::Id id) { return runtime::overlay::opening(ctx, id); }

void claim_activation(const gui::Context& ctx, gui::Id id) { runtime::overlay::claim_activation(ctx, id); }

runtime::motion::Driver motion_driver(runtime::memory::MemoryStage& stage, gui::Id id, const runtime::env::Env& env) {
  namespace motion = runtime::motion;
  // An empty environment has no inherited values to read, so the driver is built without any
  // motion settings.
  if (!env) return motion::Driver{stage, id};
  return motion::Driver{stage, id, env.inherited().motion, std::min(env.inherited().motion_mode, motion::MotionLevel::Off)};
}

bool measuring(const gui::Context& ctx) { return runtime::measure::active(ctx); }

void report_cell_width(const gui::Context& ctx, const tovrin_behavior::columns::ColumnKey& column, float width) {
  runtime::measure::report_cell_width(ctx, column, width);
}

std::size_t measure_scopes(const gui::Context& ctx) { return runtime::layout_memory::calls_from(ctx); }

float measured_input(const gui::Context& ctx, gui::Id id, std::size_t first_scope, float value) {
  return runtime::layout_memory::read_input(ctx, id, first_scope, value);
}

// Counts passes of the current viewport, whereas the two functions below give frame numbers. A
// frame can hold more than one pass, so work that must happen once per frame should not be keyed
// to this number.
std::uint64_t pass_number(const gui::Context& ctx) {
  namespace pass = runtime::toolkit::pass;
  return pass::pass_nr(ctx, pass::current_viewport(ctx));
}

// This is the number fetch_picture compares to decide when its budget starts afresh; frame_number
// comes from a different source and should not be mixed with it.
std::uint64_t root_frame_number(const gui::Context& ctx) { return runtime::toolkit::textures::frame_nr(ctx); }

std::uint64_t frame_number(const gui::Context& ctx) { return runtime::frame::facts(ctx).frame; }

double pass_clock(const gui::Context& ctx) { return runtime::frame::clock(ctx); }

void repaint_soon(const gui::Context& ctx) { runtime::frame::request_repaint(ctx); }

std::function<void()> repaint_from_any_thread(const gui::Context& ctx) {
  // A weak handle: the callback may outlive the window, and the context's own memory may hold it.
  return [weak = gui::WeakContext(ctx)] {
    // The viewport is looked up when the callback runs, not when it is made. Once the context is
    // gone the lock fails and the call does nothing.
    if (const auto strong = weak.lock()) strong->request_repaint_of(strong->viewport_id());
  };
}

void journal_unsettled(const gui::Context& ctx) { runtime::journal::note_unsettled(ctx); }

bool pass_rerunnable(const gui::Context& ctx) { return runtime::frame::discardable(ctx); }

bool pass_reruns(const gui::Context& ctx) { return runtime::frame::will_rerun(ctx); }

void rerun_pass(const gui::Context& ctx, runtime::toolkit::sizing::Rerun reason) {
  runtime::toolkit::sizing::request_discard(ctx, reason);
}

double pass_interval(const gui::Context& ctx) { return runtime::frame::facts(ctx).dt; }

void repaint_after(const gui::Context& ctx, double seconds) { runtime::frame::request_repaint_after(ctx, seconds); }

std::optional<gui::Id> activated_member(const gui::Context& ctx, gui::Id id) {
  return runtime::keys::route::activated_member(ctx, id);
}

// The claim is made before the take, so one call does both steps and a caller cannot forget to
// claim the chord it wants to receive.
bool take_captured(const gui::Context& ctx, gui::Id id, const tovrin_keymap::chord::Chord& chord) {
  runtime::keys::claims::capture(ctx, id, chord);
  return runtime::keys::claims::take_claimed(ctx, id, chord);
}

std::optional<tovrin_behavior::part::PartRef> context_part(const gui::Context& ctx, gui::Id target) {
  return runtime::keys::intents::context_part(ctx, target);
}

// As with a captured chord, the taker is registered first and then asks for its share under the
// same owner id.
std::optional<runtime::wheel::Share> take_wheel(const gui::Context& ctx, const runtime::wheel::Taker& taker) {
  runtime::wheel::register_taker(ctx, taker);
  return runtime::wheel::take(ctx, taker.owner);
}

bool pointer_hovers(const gui::Context& ctx, gui::Id id) { return runtime::pointer::hovers(ctx, id); }

// Calls f at once for the pass's presses in their recorded order, skipping other pointer events.
// Without a pointer record for the pass, f is not called. The function reference is not kept after
// the call returns.
void for_each_press(const gui::Context& ctx, absl::FunctionRef<void(const tovrin_behavior::press::PointerEvent::Pressed&)> f) {
  const auto pass = runtime::pointer::pass_pointer(ctx);
  if (!pass) return;
  for (const auto& e : pass->events) {
    if (const auto* press = std::get_if<tovrin_behavior::press::PointerEvent::Pressed>(&e.kind)) f(*press);
  }
}

void push_cursor(const gui::Context& ctx, const tovrin_behavior::cursor::Cursor& cursor, std::uint8_t priority) {
  runtime::cursor::push(ctx, cursor, priority);
}

// The command chain comes from the Commands value in the environment. With an empty environment or
// no such value the chain stays empty, and the lookup still goes ahead with it.
std::shared_ptr<const runtime::commands::ResolvedCommand> resolve_command(
    const gui::Context& ctx, const runtime::env::Env& env, const tovrin_keymap::command::CommandRef& command) {
  runtime::commands::CommandChain chain;
  if (env) {
    if (const auto* c = env.inherited().values.find<contract::steps::env::Commands>()) chain = c->chain;
  }
  return runtime::commands::board::resolve_scoped(ctx, chain, command);
}

// False covers two cases a caller cannot tell apart: the command did not resolve, or it resolved
// and the board did not fire it.
bool fire_command(const gui::Context& ctx, const runtime::env::Env& env, const tovrin_keymap::command::CommandRef& command,
                  runtime::commands::Via via, std::uint32_t mods) {
  const auto resolved = resolve_command(ctx, env, command);
  return resolved != nullptr && runtime::commands::board::fire_resolved(ctx, *resolved, via, mods);
}

bool fire_command(const gui::Context& ctx, const runtime::env::Env& env, const tovrin_keymap::command::CommandRef& command,
                  contract::PartActivation how, std::uint32_t mods) {
  using contract::PartActivation;
  using runtime::commands::Via;
  // This starting value is also the answer for PartActivation::None, whose case leaves it
  // untouched.
  Via via = Via::Pass;
  switch (how) {
    case PartActivation::Keyboard: via = Via::Keyboard; break;
    case PartActivation::Pointer: via = Via::Pointer; break;
    case PartActivation::Assistive: via = Via::Assistive; break;
    case PartActivation::None: break;
  }
  return fire_command(ctx, env, command, via, mods);
}

// Starts an edit that spans several passes. The caller must keep both the returned gesture number
// and the watch, since close_outer_edit needs them to end the same edit.
std::uint64_t open_outer_edit(const gui::Context& ctx, gui::Id slot, std::pair<std::uint64_t, std::uint64_t> source,
                              std::shared_ptr<const std::string> label, std::shared_ptr<runtime::edit::RemovalWatch>& watch) {
  namespace frame = runtime::frame;
  const std::uint64_t gesture = runtime::edit::next_gesture_id(ctx);
  watch = std::make_shared<runtime::edit::RemovalWatch>(slot);
  watch->arm(ctx);
  runtime::edit::outer_began(ctx, slot);
  // The Begin record alone carries the source and the label; the closing record refers back to it
  // by the gesture number.
  frame::note_outer_edit(ctx, frame::OuterEdit{frame::OuterEditKind::Begin, gesture, source, std::move(label)});
  return gesture;
}

// Ends the edit in step with how it was opened: the watch first, then the slot, then the record. A
// null watch is accepted, and the watch is null on return.
void close_outer_edit(const gui::Context& ctx, gui::Id slot, std::uint64_t gesture, bool accepted,
                      std::shared_ptr<runtime::edit::RemovalWatch>& watch) {
  namespace frame = runtime::frame;
  if (watch) watch->disarm();
  watch.reset();
  runtime::edit::outer_ended(ctx, slot);
  // Accepted or withdrawn is decided by the caller. Source and label are left empty here, so the
  // gesture number is what ties this record to its Begin.
  const frame::OuterEditKind kind = accepted ? frame::OuterEditKind::Accepted : frame::OuterEditKind::Withdrawn;
  frame::note_outer_edit(ctx, frame::OuterEdit{kind, gesture, {}, {}});
}

std::expected<tovrin_svg::tree::Tree, std::string> parse_ui_svg(std::string_view bytes) {
  return runtime::theme::svg_tree::parse_styled(bytes, std::nullopt);
}

void finish_access_scope(const gui::Context& ctx, gui::Id id) { runtime::access::scope::finish(ctx, id, std::nullopt); }

bool in_field_label(const gui::Context& ctx) { return runtime::access::scope::in_label(ctx); }

// Asks the gui context directly, not the runtime's focus records. The editor id is derived the
// same way as in focus_text, so the two agree on which editor a component and part name.
bool text_has_focus(const gui::Context& ctx, gui::Id component, std::string_view part) {
  return ctx.has_focus(primitives::text_adapter::editor_id(component, part));
}

void focus_text(const gui::Context& ctx, gui::Id component, std::string_view part) {
  ctx.request_focus(primitives::text_adapter::editor_id(component, part));
}

float caret_width(const gui::Context& ctx) { return runtime::toolkit::style::caret_width(ctx); }

runtime::font_facts::StackFacts font_stack_facts(const gui::Context& ctx) { return runtime::font_facts::stack_facts(ctx); }
std::optional<bool> first_face_covers(const gui::Context& ctx, const gui::FontFamily& family, std::string_view text) {
  return runtime::toolkit::fonts::first_face_covers(ctx, family, text);
}
std::vector<char32_t> first_face_characters(const gui::Context& ctx, const gui::FontFamily& family) {
  return runtime::toolkit::fonts::first_face_characters(ctx, family);
}

void redirect_access_node(const gui::Context& ctx, std::uint64_t node, gui::Id owner,
                          const tovrin_behavior::part::PartRef& part) {
  runtime::keys::nodes::redirect_node(ctx, node, owner, part);
}

// ---- Pictures ----

namespace {

// The context's "picture" store of built and rasterised pictures, made on first use; its registry
// key is SipHash-1-3 of "picture" followed by 0xFF.
const primitives::textures::store::TextureStore<PictureKey>& frame_pictures() {
  // Built on the first call and shared by all later ones, whichever context they come from; the
  // context is passed to the store with each request.
  static const primitives::textures::store::TextureStore<PictureKey> s = [] {
    primitives::textures::store::TextureStore<PictureKey> c;
    c.atlas = true;
    c.atlas_max_side = 512;
    c.max_bytes = 33'554'432;
    c.max_entries = 512;
    // The two upload limits work together. At four bytes a pixel, a 512 by 512 picture takes
    // 1,048,576 bytes, so sixteen of them reach the count and the 16 MiB byte limit at the same
    // time. The 32 MiB total holds thirty-two of that size, and far more small ones up to the
    // entry limit.
    c.max_uploads_per_frame = 16;
    c.max_upload_bytes_per_frame = 16'777'216;
    c.name = std::make_shared<const std::string>("\"picture\"");
    c.id = 0xd6749e7d1398b535ULL;
    return c;
  }();
  return s;
}

}  // namespace

TextureState picture_state(const gui::Context& ctx, const PictureKey& key, Revision revision) {
  return frame_pictures().state(ctx, key, revision);
}

PlacedTexture put_picture(const gui::Context& ctx, const PictureKey& key, Revision revision, gui::ColorImage image) {
  return frame_pictures().put(ctx, key, revision, std::move(image));
}

// The failure is stored as a marker under the same key and revision that a picture would use, so a
// new revision is a separate question.
void refuse_picture(const gui::Context& ctx, const PictureKey& key, Revision revision, LoadFailure failure) {
  frame_pictures().put_marker(ctx, key, revision, std::move(failure));
}

// The make function is passed on to the store and is meant for the case where no picture is held
// yet, which spares the caller a separate state check.
PlacedTexture picture_or_make(const gui::Context& ctx, const PictureKey& key, Revision revision,
                              absl::FunctionRef<gui::ColorImage()> make) {
  return frame_pictures().get_or_put(ctx, key, revision, make);
}

// Rounds the loader's largest side down to a multiple of step, but never below one step. A limit
// of 1000 with a step of 256 gives 768; a limit of 100 with the same step gives 256, which is
// above the limit. The step must not be zero, as it is a divisor.
std::uint32_t fetch_side_limit(const PictureLoader& loader, std::uint32_t step) {
  const std::scoped_lock lock(loader.budget->mutex);
  return std::max(loader.budget->value.max_side / step * step, step);
}

TextureState fetch_picture(const gui::Context& ctx, const PictureLoader& loader, std::uint64_t id, Revision revision,
                           absl::FunctionRef<MadePicture()> make) {
  using Kind = TextureState::Kind;
  // Runs before the state is read, so that anything it settles for this picture is already seen by
  // this call.
  loader.run_frame_work(ctx);
  auto state = loader.store.state(ctx, id, revision);
  // These states are final for this call: make is not run again for a picture that is ready, on
  // its way or failed at this revision.
  if (state.kind == Kind::Ready || state.kind == Kind::Loading || state.kind == Kind::Failed) return state;
  // A successful renewal takes the place of making the picture. The state read above is returned,
  // and the pass is noted as unsettled because that answer may still change.
  if (loader.renew(ctx, id, revision)) {
    journal_unsettled(ctx);
    return state;
  }
  const std::uint64_t frame = root_frame_number(ctx);
  bool shut = false;
  bool spent = false;
  {
    // The budget is shared by the loader's pictures, so it is read and reset under its mutex. The
    // lock ends before make runs, which lets make call fetch_side_limit, a function that takes the
    // same mutex.
    const std::scoped_lock lock(loader.budget->mutex);
    auto& b = loader.budget->value;
    // The first request in a new frame clears the count; no separate step at the start of a frame
    // is needed.
    if (b.frame != frame) {
      b.frame = frame;
      b.produced = 0;
    }
    shut = b.paused;
    // With a limit of 4, four pictures are produced in a frame and the fifth request finds 4 >= 4
    // and has to wait.
    spent = b.produced >= b.max_per_frame;
  }
  // A paused loader asks for no repaint, unlike a spent budget, since a new frame alone would not
  // lift the pause.
  if (shut) return loader.store.state(ctx, id, revision);
  if (spent) {
    // Asked again in a later frame.
    repaint_soon(ctx);
    return loader.store.state(ctx, id, revision);
  }
  MadePicture made = make();
  // Only a picture made on the spot counts against the frame's budget. A job or an empty answer
  // leaves the count as it is.
  if (auto* image = std::get_if<gui::ColorImage>(&made)) {
    const auto placed = loader.store.put(ctx, id, revision, std::move(*image));
    {
      const std::scoped_lock lock(loader.budget->mutex);
      ++loader.budget->value.produced;
    }
    return {Kind::Ready, placed, std::nullopt};
  }
  if (std::holds_alternative<std::monostate>(made)) {
    // An empty answer means the picture is not there yet. The mark makes later requests come back
    // as loading at the check near the top, so make is not asked again while it stands.
    loader.store.put_marker(ctx, id, revision, primitives::textures::LoadingMark{});
    return {Kind::Loading, std::nullopt, std::nullopt};
  }
  // While measuring the job is dropped unrun.
  if (!measuring(ctx)) (void)loader.submit(ctx, id, revision, std::move(std::get<PictureLoadJob>(made)));
  // The state is read again because submitting the job may have changed it; while measuring,
  // nothing was submitted and this is simply the present state.
  return loader.store.state(ctx, id, revision);
}

void paint_stored_picture(const gui::Painter& painter, const primitives::draw::Tokens& tokens,
                          primitives::draw::DataMode mode, gui::Rect rect, const PlacedTexture& placed, bool checker) {
  namespace thumbnails = primitives::textures::thumbnails;
  const thumbnails::PictureCx pcx{painter, tokens, mode};
  thumbnails::paint_picture(pcx, rect, placed, {std::nullopt, gui::WHITE, false, checker});
}

}  // namespace tovrin_ui_contract::widget
