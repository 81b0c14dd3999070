// The row's parts, update and accessibility steps.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <fmt/format.h>

#include <tovrin_i18n/format.hpp>

#include "tovrin_ui_contract/contract/items/collection.hpp"
#include "tovrin_ui_contract/contract/overlay/popup_handle.hpp"
#include "tovrin_ui_contract/widget_source.hpp"
#include "tovrin_ui_widgets/list/row.hpp"
#include "list/row_place.hpp"
#include "list/words.hpp"

namespace tovrin_ui_widgets::list::row {

using namespace tovrin_ui_contract::widget;

namespace row_steps_local {

namespace pl = placement;
namespace access = tovrin_ui_contract::runtime::access;
using tovrin_behavior::part::PartKey;
using tovrin_behavior::sense::Sense;
using Flags = tovrin_theme::stateful::Flags;
using CommonLabel = Label;

// Passed as the layout width, it keeps a run on its natural line, so the measured width is the
// text's own and not the cell's.
constexpr float NO_LIMIT = std::numeric_limits<float>::infinity();

// The number beside a key means a different thing per key, and parts(), update() and access() must
// agree on it: TOGGLE, LINK, STATUS_ACTION, TRAILING_ICON and TRAILING_TEXT count positions in
// their row vectors, TEXT_CELL, CELL_TIP and STATUS take a column index, TRAILING takes the
// button's own key, and THUMB is 0 for the main thumbnail and i + 1 for extra i. A mismatch makes
// a lookup miss without an error.
constexpr PartKey TOGGLE{"toggle"};
constexpr PartKey TEXT_CELL{"text-cell"};
constexpr PartKey DISCLOSURE{"disclosure"};
constexpr PartKey PROGRESS{"progress"};
constexpr PartKey LINES{"lines"};
constexpr PartKey CELL_TIP{"cell-tip"};
constexpr PartKey STATUS{"status"};
constexpr PartKey STATUS_ACTION{"status-action"};
constexpr PartKey LINK{"link"};
constexpr PartKey TRAILING_ICON{"trailing-icon"};
constexpr PartKey TRAILING{"trailing"};
constexpr PartKey TRAILING_TEXT{"trailing-text"};
constexpr PartKey THUMB{"thumb"};
constexpr PartKey LEAD{"lead"};
// The two cell keys below name accessibility nodes only; parts() declares nothing under them, so
// access() has to supply their bounds itself.
constexpr PartKey TOGGLE_CELL{"toggle-cell"};
constexpr PartKey LABEL_CELL{"label-cell"};

PartRef at(PartKey key, std::size_t i) { return PartRef{key, static_cast<std::uint64_t>(i)}; }
PartRef bare(PartKey key) { return PartRef{key, std::nullopt}; }

// Joins the senses by OR of their bits; an empty list gives the default Sense.
Sense senses(std::initializer_list<Sense> all) {
  Sense out{};
  for (Sense s : all) out.bits |= s.bits;
  return out;
}

CommonLabel owned(std::string text) { return CommonLabel::shared(std::make_shared<const std::string>(std::move(text))); }

gui::Rect to_gui(const tovrin_behavior::geom::Rect& r) { return gui::Rect{{r.min.x, r.min.y}, {r.max.x, r.max.y}}; }

// A square of a side centred in the rectangle.
gui::Rect square_in(gui::Rect r, float side) {
  // The side is not clamped to the rectangle, so a small slot is overhung equally on both sides. A
  // centre of (50, 20) with side 16 gives x 42 to 58 and y 12 to 28.
  const gui::Pos2 c = r.center();
  return gui::Rect{{c.x - side / 2.0F, c.y - side / 2.0F}, {c.x + side / 2.0F, c.y + side / 2.0F}};
}

bool listed(std::span<const ColumnKey> keys, const ColumnKey& k) {
  return std::find(keys.begin(), keys.end(), k) != keys.end();
}

// The name template of a toggle cell.
const Label& toggle_template(const ToggleCell& cell, const words::ListWords& w) {
  // The result refers into the cell or into the word set, so both must outlive its use;
  // Scope::list keeps the word set alive. A kind that is neither Custom nor Lock falls through to
  // the visibility template.
  if (const auto* c = std::get_if<ToggleCell::Custom>(&cell.kind)) return c->name;
  if (std::holds_alternative<ToggleCell::Lock>(cell.kind)) return w.toggle_lock;
  return w.toggle_visibility;
}

struct Scope {
  // Held by reference while the list words are shared, so a Scope is meant to live within the step
  // that made it and not to be stored.
  const tovrin_i18n::words::Words& words;
  std::shared_ptr<const words::ListWords> list;
  std::string name;  // the row's label text
};

// The row menu's tip, "More (name)", with what it was made of.
struct KeptMoreTip {
  // The template, the words' generation and the name are the inputs of the kept text; a new input
  // to the tip needs a field here and a comparison in more_tip, or a stale tip stays.
  Label templ{};
  std::uint64_t words = 0;  // the words' generation
  std::string name;
  // Null until the first build, which is what forces that build.
  std::shared_ptr<const std::string> text;
};

// The row menu's tip, kept in the row's memory while its name and words stay: rows are built
// every pass, and the tip would be written and copied again with each.
CommonLabel more_tip(Cx<ListRow>& cx, const Scope& sc) {
  namespace memory = tovrin_ui_contract::runtime::memory;
  // Without a memory there is nowhere to keep the tip, so it is written anew for this call.
  if (cx.memory() == nullptr) return owned(show::named(sc.list->more, sc.words, sc.name));
  // The slot id derives from the row's id, so rows do not share a tip. The slot holds a null
  // pointer on first use and is filled on the next line.
  auto& kept = cx.memory()->slot<memory::TRANSIENT, std::shared_ptr<KeptMoreTip>>(cx.id().with("more_tip"));
  if (kept == nullptr) kept = std::make_shared<KeptMoreTip>();
  KeptMoreTip& k = *kept;
  // The cheap null test comes first, then the inputs. Renaming a row changes only the name, and
  // that alone rebuilds the text.
  if (!k.text || !(k.templ == sc.list->more) || k.words != sc.words.generation() || k.name != sc.name) {
    k.templ = sc.list->more;
    k.words = sc.words.generation();
    k.name = sc.name;
    // A new string replaces the old one instead of being edited in place, so a label handed out in
    // an earlier pass keeps the text it shares.
    k.text = std::make_shared<const std::string>(show::named(sc.list->more, sc.words, sc.name));
  }
  return CommonLabel::shared(k.text);
}

Scope scope_of(const RowModel& row, const Env& env) {
  const auto& words = env.words();
  return Scope{words, words.set<words::ListWords>(), row.label.text(words)};
}

// The row's places for this step: trailing widths measured in the environment's fonts.
pl::Placed place_row(const RowModel& row, const ListRowStyle& s, const Env& env, const gui::Context& ctx,
                     gui::Rect rect, bool rtl, const tovrin_i18n::words::Words& words) {
  // The inherited tokens and the direction are the same ones the real layouts in parts() use;
  // measuring with another look would give slots that do not fit their text.
  const RunLook look{env.inherited().tokens.get(), {}, {}, rtl};
  // The measurer is passed on as a non-owning function reference, so it must stay a named local
  // that lives through the widths call.
  auto width = [&](const pl::TextRun& run) { return run.layout(ctx, look, NO_LIMIT).width(); };
  return pl::place(row, s, pl::widths(row, words, width, s.small_icon), rect, rtl);
}

// Turns the part's activation into the optional that the steps test; a part that was not activated
// falls into the default branch and gives nullopt.
std::optional<Activation> activation_of(const Cx<ListRow>& cx, const PartRef& ref) {
  switch (cx.part_activated(ref)) {
    case PartActivation::Keyboard:
      return Activation::Keyboard;
    case PartActivation::Pointer:
      return Activation::Pointer;
    case PartActivation::Assistive:
      return Activation::Assistive;
    default: return std::nullopt;
  }
}

// Click count and modifiers of a pointer activation; one click and no keys otherwise.
std::pair<std::uint32_t, Mods> clicks_of(const Cx<ListRow>& cx, const PartRef& ref, Activation how) {
  if (how != Activation::Pointer) return {1, {}};
  const auto* r = cx.part(ref);
  if (r == nullptr) return {1, {}};
  // A pointer activation whose press carries a count of 0 is still reported as one click, so
  // listeners never see zero.
  return {std::max<std::uint32_t>(r->press.clicks, 1), r->press.mods};
}

// True only in the DragStarted phase and while the drag has not already ended. A true answer also
// proves that the part exists, which the trailing step of update() relies on when it reads the
// part's rectangle.
bool drag_began(const Cx<ListRow>& cx, const PartRef& ref) {
  const auto* r = cx.part(ref);
  return r != nullptr && r->press.phase == tovrin_ui_contract::runtime::sensing::Phase::DragStarted &&
         !r->press.drag_ended;
}

void start_drag(const Cx<ListRow>& cx, const Payload& payload, gui::Vec2 size) {
  tovrin_ui_contract::runtime::drag::DragPreview preview;
  preview.form = tovrin_ui_contract::runtime::drag::PreviewCard{std::nullopt, size};
  cx.start_drag_payload(payload, std::move(preview));
}

// Facts are found through inherited values, so what is found may belong to another row; the owner
// check turns those into null, and callers need to handle null only.
const RowFacts* own_facts(const Cx<ListRow>& cx) {
  const RowFacts* f = cx.env().inherited().values.find<RowFacts>();
  return f != nullptr && f->owner == cx.id() ? f : nullptr;
}

}  // namespace row_steps_local
using namespace row_steps_local;

// Feeds both the showing of hover-only buttons and the selected state of the row's cells in
// access(). A row without facts of its own counts as unmarked.
bool marked(const Cx<ListRow>& cx) {
  const RowFacts* f = own_facts(cx);
  return f != nullptr && f->hover_content;
}

// The id is the row id followed by "opener", "trailing" and the button key. hover_only_shown asks
// the popups about exactly this id, so a menu opened under another path would not keep its button
// shown.
gui::Id menu_opener(gui::Id row, std::uint16_t key) {
  return row.with("opener").with("trailing").with(static_cast<std::uint64_t>(key));
}

bool hover_only_shown(const RowModel& row, const Cx<ListRow>& cx, std::uint16_t key) {
  // Cheapest reasons first: a forced reveal, the mark from the collection, or the pointer over the
  // row.
  if (row.reveal || marked(cx) || cx.hovered()) return true;
  // A focused button stays shown without the pointer, otherwise keyboard focus would rest on
  // something invisible.
  if ((cx.part_state(at(TRAILING, key)).flags & Flags::FOCUSED) != 0) return true;
  // With its menu open the pointer may have left the row, and the button that opened the menu
  // still has to count as shown.
  return tovrin_ui_contract::contract::overlay::popups::opener_holds_open(cx.ctx(), menu_opener(cx.id(), key));
}

// Declares what can be hovered, pressed, dragged or focused. update() later finds these parts by
// the same key and number, so a part left out here simply produces no event there. It also writes
// the adopted facts into the model, which has to come before the placing that reads the model.
void ListRow::parts(PartsCx& p, Cx<ListRow>& cx) {
  RowModel& row = model;
  const auto& env = cx.env();
  const Scope sc = scope_of(row, env);

  // 1. Every row hands its toggle names to the header, spacers too.
  tovrin_ui_contract::contract::items::header::ToggleNames names;
  names.reserve(row.toggles.size());
  for (const ToggleCell& t : row.toggles) {
    // The last value tells the header that the toggle is mixed. A row without toggles still hands
    // over an empty list under its id.
    names.push_back({t.column, show::named(toggle_template(t, *sc.list), sc.words, sc.name), t.state == ToggleCell::Shown::Mixed});
  }
  tovrin_ui_contract::contract::items::header::put_toggle_names(cx.ctx(), cx.id(), std::move(names));

  // 2. Spacers and rule-only rows declare nothing.
  if (row.spacer || row.rule_only) return;

  // 3. Facts, hosted sizes, widths and places.
  pl::adopt_facts(row, env.inherited().values.find<RowFacts>(), cx.id());
  const ListRowStyle& s = cx.style();
  const bool rtl = p.mirrored();
  // Placing follows the adoption of the facts, so the slots reflect them. access() repeats the
  // same call on the model as it was left here.
  const pl::Placed placed = place_row(row, s, env, cx.ctx(), p.rect(), rtl, sc.words);

  // 4. Toggles.
  const bool glyphs = env.inherited().os == tovrin_host::target::Os::MacOs;
  // toggle_slots pairs each rectangle with its position in row.toggles, and that position, not the
  // slot's own order, numbers the part.
  for (const auto& [i, slot] : placed.toggle_slots) {
    const ToggleCell& cell = row.toggles[i];
    // A toggle with its own icon senses over the whole slot, the others over a centred square of
    // the small icon's side.
    const gui::Rect rect = cell.icon ? slot : square_in(slot, s.small_icon);
    std::optional<std::string> tip;
    const auto chord = std::find_if(row.column_chords.begin(), row.column_chords.end(),
                                    [&](const auto& c) { return c.first == cell.column; });
    if (chord != row.column_chords.end()) {
      // With a chord the tip is never empty: the cell's own tip is the base, or else its name.
      // Base "Lock" and chord text "L" give "Lock (L)". With neither a chord nor a tip, no tooltip
      // is attached.
      const std::string base =
          cell.tip ? cell.tip->text(sc.words) : show::named(toggle_template(cell, *sc.list), sc.words, sc.name);
      tip = fmt::format("{} ({})", base, chord->second.display_key_with(!glyphs, std::nullopt, false));
    } else if (cell.tip) {
      tip = cell.tip->text(sc.words);
    }
    Flags flags{cell.state == ToggleCell::Shown::Checked ? Flags::CHECKED : cell.state == ToggleCell::Shown::Mixed ? Flags::MIXED : 0U};
    bool held = false;
    // A plain press holds the toggles that follow the row; a keyed press holds the toggles of the
    // pressed column.
    if (row.pressed) {
      if (std::holds_alternative<RowPressed::Plain>(row.pressed->value)) {
        held = cell.follows_row;
      } else if (const auto* k = std::get_if<RowPressed::Keyed>(&row.pressed->value)) {
        // The pressed key is either a number or a string and is rebuilt as a ColumnKey so the two
        // can be compared. A numeric key 2 matches only a cell whose column equals
        // ColumnKey::index(2).
        const ColumnKey col = std::holds_alternative<std::uint32_t>(k->key) ? ColumnKey::index(std::get<std::uint32_t>(k->key))
                                                                          : ColumnKey::owned(std::get<std::string>(k->key));
        held = col == cell.column;
      }
    }
    auto b = p.part(at(TOGGLE, i), rect).sense(Sense::HOVER).flags(flags).held(held);
    if (tip) std::move(b).tooltip(owned(std::move(*tip)));
  }

  // 5. Wrapping editable text cells are selectable text.
  for (const auto& slot : placed.text_cell_slots) {
    const TextCell& cell = row.text_cells[slot.cell];
    // Step 9 skips cells by this same condition, so a cell is either selectable text or carries a
    // cell tip, never both. Change the two together.
    if (!cell.wrap || !listed(row.editable_columns, cell.column)) continue;
    p.selectable(at(TEXT_CELL, slot.column));
  }

  // 6. Disclosure.
  if (placed.disclosure_slot && !row.disclosure_hidden) {
    // A missing disclosure value reads as collapsed and gives the expand tip; update() ignores the
    // part in that case.
    const Label& tip = row.disclosure.value_or(false) ? sc.list->collapse_tip : sc.list->expand_tip;
    p.part(bare(DISCLOSURE), *placed.disclosure_slot).sense(Sense::CLICK).tooltip(tip);
  }

  // 7. Progress: the bottom band of the label slot.
  if (row.progress) {
    const gui::Rect l = placed.label_slot;
    // With a label slot from y 0 to 40 and a caption height of 14, the band is y 26 to 40.
    p.part(bare(PROGRESS), gui::Rect{{l.min.x, l.max.y - s.caption_height}, l.max}).sense(Sense::HOVER);
  }

  // 8. Cut lines carry their full text as a tooltip.
  if (row.lines && row.lines_wrap) {
    pl::TextRun run = pl::TextRun::with_role(pl::lines_run(*row.lines, sc.words), s.lines_role());
    // The row limit has to be set on the run before layout, since the tooltip depends on whether
    // this limit cuts the text.
    run.overflow = overflow::MAX_ROWS;
    run.max_rows = row.lines_max;
    const RunLook look{env.inherited().tokens.get(), {}, {}, rtl};
    const TextLayout laid = run.layout(cx.ctx(), look, placed.label_slot.width());
    if (laid.truncated) {
      const float h = laid.laid_out ? laid.laid_out->rect.height() : 0.0F;
      const gui::Rect sl = placed.label_slot;
      // The block is the label line, the caption if one is shown, the gap and the laid-out lines,
      // the stack that is centred in the slot.
      const float block = h + s.gap + (row.caption && !row.one_line ? s.caption_height : 0.0F) + s.line_height;
      // Progress takes a caption height off the bottom, so the stack is centred in what remains
      // above it.
      const float bottom = row.progress ? sl.max.y - s.caption_height : sl.max.y;
      const float y = sl.min.y + std::max((bottom - sl.min.y - block) / 2.0F, 0.0F) + s.line_height +
                      (row.caption && !row.one_line ? s.caption_height : 0.0F) + s.gap;
      p.part(bare(LINES), gui::Rect{{sl.min.x, y}, {sl.max.x, y + h}})
          .sense(Sense::HOVER)
          .tooltip(owned(pl::lines_text(*row.lines, sc.words)));
    }
  }

  // 9. Cell tips.
  for (const auto& slot : placed.text_cell_slots) {
    const TextCell& cell = row.text_cells[slot.cell];
    if (cell.wrap && listed(row.editable_columns, cell.column)) continue;
    const auto tip = std::find_if(row.cell_tips.begin(), row.cell_tips.end(),
                                  [&](const auto& t) { return t.first == cell.column; });
    if (tip == row.cell_tips.end()) continue;
    p.part(at(CELL_TIP, slot.column), slot.rect).sense(Sense::HOVER).tooltip(tip->second);
  }

  // 10. Status and its action.
  const RunLook look{env.inherited().tokens.get(), {}, {}, rtl};
  auto text_width = [&](const pl::TextRun& run) { return run.layout(cx.ctx(), look, NO_LIMIT).width(); };
  for (const auto& slot : placed.status_cell_slots) {
    const CellStatus& status = row.status_cells[slot.cell].status;
    auto action_width = [&](std::size_t) {
      return status.action ? text_width(pl::lead_run(status.action->text(sc.words), pl::TextRole::Body)) : 0.0F;
    };
    // Both measurers are locals held by reference inside StatusMeasurer, which is therefore built
    // for this one call and not kept.
    const pl::StatusSlots ss = pl::status_slots(row.status_cells, slot.cell, slot.rect, s, rtl, s.status_role(),
                                                sc.words, pl::StatusMeasurer{text_width, action_width});
    if (status.tip) {
      gui::Rect r = ss.text;
      // Widens the tip's area sideways over the icon and keeps the text's height. Taking min and
      // max covers both directions: an icon at 10 to 26 and text at 30 to 90 give 10 to 90, and
      // the mirrored order works the same way.
      if (ss.icon) r = gui::Rect{{std::min(r.min.x, ss.icon->min.x), r.min.y}, {std::max(r.max.x, ss.icon->max.x), r.max.y}};
      p.part(at(STATUS, slot.column), r).sense(Sense::HOVER).tooltip(*status.tip);
    }
    if (ss.action) {
      // Numbered by status cell and not by column, because update() walks status_cells by
      // position.
      p.part(at(STATUS_ACTION, slot.cell), *ss.action).sense(senses({Sense::CLICK, Sense::FOCUS})).held(true);
    }
  }

  // 11. Link badges.
  for (std::size_t i = 0; i < placed.thumb_slots.size() && i < row.thumbs.size(); ++i) {
    // A badge needs both a place and a link label; the loop stops at the shorter of the two lists,
    // so neither is read past its end.
    if (placed.thumb_slots[i].badge && row.thumbs[i].link) {
      p.part(at(LINK, i), *placed.thumb_slots[i].badge).sense(senses({Sense::CLICK, Sense::FOCUS})).held(true);
    }
  }

  // 12. Trailing items.
  for (std::size_t j = 0; j < row.trailing.size() && j < placed.trailing_slots.size(); ++j) {
    const auto& slot = placed.trailing_slots[j];
    // Items without room get no part, so they cannot be hovered or pressed, and update() sees no
    // activation for them.
    if (!slot.shown) continue;
    const Trailing& item = row.trailing[j];
    if (const auto* icon = std::get_if<trailing::Icon>(&item)) {
      p.part(at(TRAILING_ICON, j), square_in(slot.rect, s.small_icon))
          .sense(Sense::HOVER)
          .tooltip(icon->tip);
    } else if (const auto* b = std::get_if<trailing::Button>(&item)) {
      // A button that shows text senses over its full slot, an icon button over a centred icon
      // square.
      const gui::Rect r = std::holds_alternative<Label>(b->shows) ? slot.rect : square_in(slot.rect, s.small_icon);
      // Tested before the action, so a drag handle that also has an action still senses drags.
      if (row.is_drag_handle(b->key)) {
        p.part(at(TRAILING, b->key), r)
            .sense(senses({Sense::PICKS_ITEM, Sense::DRAG, Sense::CLICK}))
            .tooltip(b->label);
      } else if (b->action) {
        CommonLabel tip = b->key == MORE_KEY ? more_tip(cx, sc) : b->label;
        p.part(at(TRAILING, b->key), r).sense(senses({Sense::CLICK, Sense::FOCUS})).held(true).tooltip(std::move(tip));
      } else {
        p.part(at(TRAILING, b->key), r).sense(Sense::HOVER).tooltip(b->label);
      }
    } else if (const auto* t = std::get_if<trailing::Text>(&item); t != nullptr && t->tip) {
      p.part(at(TRAILING_TEXT, j), slot.rect).sense(Sense::HOVER).tooltip(*t->tip);
    }
  }

  // 13. Thumbnails.
  auto thumb_part = [&](std::size_t k, gui::Rect r, const RowDragSpot& spot, const ThumbTarget& target) {
    Sense sense = senses({Sense::PICKS_ITEM, Sense::CLICK});
    // Dragging is sensed only where the row has a payload for that spot; update() asks for the
    // same payload before it starts a drag.
    if (row.drag_payload(spot) != nullptr) sense.bits |= Sense::DRAG.bits;
    auto b = p.part(at(THUMB, k), r).sense(sense);
    const auto cursor = std::find_if(row.thumb_cursors.begin(), row.thumb_cursors.end(),
                                     [&](const auto& c) { return c.first == target; });
    if (cursor != row.thumb_cursors.end()) std::move(b).cursor(cursor->second);
  };
  if (placed.thumb_slot) thumb_part(0, *placed.thumb_slot, RowDragSpot{RowDragSpot::Main{}}, MainThumb{});
  // Extra i becomes part i + 1 because 0 is the main thumbnail. The third extra, i = 2, is part 3,
  // and update() turns it back into 2.
  for (std::size_t i = 0; i < placed.thumb_slots.size(); ++i) {
    thumb_part(i + 1, placed.thumb_slots[i].rect, RowDragSpot{RowDragSpot::Thumb{i}}, ExtraThumb{i});
  }

  // 14. The lead text.
  if (placed.lead_slot && row.lead_text) {
    const gui::Rect r = p.rect();
    // Takes its width from the lead slot but its height from the whole row, so a press above or
    // below the text still hits.
    p.part(bare(LEAD), gui::Rect{{placed.lead_slot->min.x, r.min.y}, {placed.lead_slot->max.x, r.max.y}})
        .sense(senses({Sense::PICKS_ITEM, Sense::CLICK}));
  }
}

// Turns the activations of the declared parts into results on the model. There is one event field,
// so when several steps fire in a pass the later step's event replaces the earlier one; disclosure
// changes and the menu request have fields of their own and survive beside it.
void ListRow::update(gui::Ui& /*ui*/, Cx<ListRow>& cx) {
  RowModel& row = model;
  if (row.spacer) return;
  const ListRowStyle& s = cx.style();

  // 1. Disclosure: an assistive expand or collapse toggles from the current state.
  if (row.disclosure) {
    const bool now = *row.disclosure;
    auto& intents = cx.intents();
    const auto taken = intents.take_access_where([](const tovrin_behavior::intent::AccessRequest& r) {
      const auto action = static_cast<gui::access::Action>(r.action);
      // The missing index matters: the disclosure is declared without a number, so a numbered part
      // is not taken for it.
      return r.part && r.part->key == DISCLOSURE && !r.part->index &&
             (action == gui::access::Action::Expand || action == gui::access::Action::Collapse);
    });
    if (taken) {
      // An assistive request has no modifier keys, so the second value, which otherwise carries
      // Alt, is false. Taking this branch skips the activation test, so one pass records one
      // change.
      row.disclosure_change.emplace(!now, false);
    } else if (activation_of(cx, bare(DISCLOSURE))) {
      const auto* r = cx.part(bare(DISCLOSURE));
      row.disclosure_change.emplace(!now, r != nullptr && r->press.mods.alt);
    }
  }

  // 2. Link badges.
  for (std::size_t j = 0; j < row.thumbs.size(); ++j) {
    // Reports the state being asked for, not the current one: a linked thumbnail sends false
    // together with its position.
    if (row.thumbs[j].link && activation_of(cx, at(LINK, j))) row.event = event::Link{!row.thumbs[j].linked, j};
  }

  // 3. Thumbnails: a drag from a drag spot, else an activation.
  const float h = s.thumb_height(row.thumb_size);
  // Runs up to and including the size, since part 0 is the main thumbnail; two extras mean parts
  // 0, 1 and 2.
  for (std::size_t i = 0; i <= row.thumbs.size(); ++i) {
    const PartRef ref = at(THUMB, i);
    if (cx.part(ref) == nullptr) continue;
    const RowDragSpot spot = i == 0 ? RowDragSpot{RowDragSpot::Main{}} : RowDragSpot{RowDragSpot::Thumb{i - 1}};
    const Payload* payload = row.drag_payload(spot);
    // The drag is tested first, so a press that became a drag is not reported as a click as well.
    if (payload != nullptr && drag_began(cx, ref)) {
      // The preview takes the thumbnail's shape: an aspect of 1.5 and a height of 40 give 60 by
      // 40.
      start_drag(cx, *payload, {row.thumb_aspect * h, h});
      row.event = event::DragStart{spot};
    } else if (const auto how = activation_of(cx, ref)) {
      const auto [clicks, mods] = clicks_of(cx, ref, *how);
      row.event = event::Thumb{clicks, mods, i == 0 ? std::nullopt : std::optional<std::size_t>(i - 1)};
    }
  }

  // 4. Status actions.
  for (std::size_t j = 0; j < row.status_cells.size(); ++j) {
    if (row.status_cells[j].status.action && activation_of(cx, at(STATUS_ACTION, j))) {
      row.event = event::StatusAction{row.status_cells[j].column};
    }
  }

  // 5. The lead text.
  if (row.lead_text) {
    if (const auto how = activation_of(cx, bare(LEAD))) {
      const auto [clicks, mods] = clicks_of(cx, bare(LEAD), *how);
      row.event = event::Lead{clicks, mods};
    }
  }

  // 6. Trailing buttons: drag handles drag, "more" asks for the menu, the others report.
  for (const Trailing& item : row.trailing) {
    const auto* b = std::get_if<trailing::Button>(&item);
    if (b == nullptr) continue;
    const PartRef ref = at(TRAILING, b->key);
    // A button with a payload is handled for dragging alone: the continue after this test also
    // drops its plain clicks.
    if (const Payload* payload = row.drag_payload(RowDragSpot{RowDragSpot::Trailing{b->key}})) {
      if (drag_began(cx, ref)) {
        // No null test is needed here, as drag_began is false for a missing part.
        const auto* r = cx.part(ref);
        start_drag(cx, *payload, {r->rect.max.x - r->rect.min.x, r->rect.max.y - r->rect.min.y});
        row.event = event::DragStart{RowDragSpot{RowDragSpot::Trailing{b->key}}};
      }
      continue;
    }
    const auto how = activation_of(cx, ref);
    if (!how) continue;
    if (b->key == MORE_KEY) {
      const auto* r = cx.part(ref);
      // The menu is requested through the button's rectangle instead of an event; a keyboard or
      // assistive activation without a part response leaves an empty rectangle, which still counts
      // as a request.
      row.menu_at = r != nullptr ? to_gui(r->rect) : empty_rect();
      continue;
    }
    const auto [clicks, mods] = clicks_of(cx, ref, *how);
    row.event = event::Trailing{*how, b->key, clicks, mods};
  }
}

// Describes the row to assistive technology from the model that parts() left behind; the facts are
// not adopted again here.
void ListRow::access(Access& a, Cx<ListRow>& cx) {
  const RowModel& row = model;
  // 1. A row hidden from assistive technology; 2. a spacer without a name.
  if (!row.accessible) {
    a.role = access::NoNode{};
    return;
  }
  if (row.spacer) {
    a.name.kind = access::Name::Hidden{};
    return;
  }
  const Scope sc = scope_of(row, cx.env());
  // An explicit row name replaces the label in the names of controls, while the label and toggle
  // cells keep the label text.
  const std::string name = row.row_name.value_or(sc.name);
  auto named = [&](const Label& templ) { return show::named(templ, sc.words, name); };

  // 3. Name.
  if (row.row_name) {
    a.name.kind = access::Name::Text{*row.row_name};
  } else if (row.caption) {
    a.name.kind = access::Name::Joined{{sc.name, row.caption->text(sc.words)}};
  }

  // 4. Description.
  std::vector<std::string> parts;
  if (row.clipped) parts.push_back(sc.list->clipped.text(sc.words));
  if (const auto description = cx.description()) parts.emplace_back(*description);
  if (row.lines && row.lines_wrap) parts.push_back(pl::lines_text(*row.lines, sc.words));
  if (row.progress) {
    // NaN has to be caught before the clamp, which would let it through to the rounding. Without a
    // formatter 0.456 becomes "46%" and 1.7 becomes "100%".
    const float v = std::isnan(*row.progress) ? 0.0F : std::clamp(*row.progress, 0.0F, 1.0F);
    const auto& format = cx.env().inherited().format;
    parts.push_back(format ? format->percent(0, static_cast<double>(v)) : fmt::format("{}%", std::lround(v * 100.0F)));
  }
  for (const Trailing& item : row.trailing) {
    if (const auto* t = std::get_if<trailing::Text>(&item); t != nullptr && t->tip) parts.push_back(t->tip->text(sc.words));
    if (const auto* i = std::get_if<trailing::Icon>(&item)) parts.push_back(i->tip.text(sc.words));
    // Drag handles get no node of their own in step 13, so their label is heard only through this
    // description.
    if (const auto* b = std::get_if<trailing::Button>(&item); b != nullptr && row.is_drag_handle(b->key)) {
      parts.push_back(b->label.text(sc.words));
    }
  }
  // With nothing to say the description stays untouched instead of becoming an empty string.
  if (!parts.empty()) {
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) joined += (i > 0 ? ", " : "") + parts[i];
    a.description = std::move(joined);
  }

  // 5. Role.
  if (row.depth) {
    // A row with a depth is a tree item even if it is also a card; with neither, the role is left
    // as it was.
    a.role = Role::TreeItem;
  } else if (row.card) {
    a.role = Role::ListBoxOption;
  }

  // 6. Progress.
  if (row.progress) {
    SubNode& n = a.node(bare(PROGRESS), Role::ProgressIndicator);
    n.name.kind = access::Name::Text{sc.name};
  }

  // 7. Disclosure.
  if (row.disclosure && !row.rule_only) {
    // Set on the row itself even when the disclosure button is hidden, so the state is still
    // announced.
    a.expanded = *row.disclosure;
    if (!row.disclosure_hidden) {
      SubNode& n = a.node(bare(DISCLOSURE), Role::Button);
      n.name.kind = access::Name::Text{named(*row.disclosure ? sc.list->collapse : sc.list->expand)};
      // Its state, so that readers offer to expand and collapse it.
      n.expanded = *row.disclosure;
    }
  }

  const std::uint32_t selected = marked(cx) ? access::state::SELECTED : 0U;
  auto cell_node = [&](PartRef part, std::string text, std::optional<std::size_t> column) -> SubNode& {
    SubNode& n = a.node(part, Role::Cell);
    n.name.kind = access::Name::Text{std::move(text)};
    // May be empty: toggle cells are reported even if their column is not among the row's columns,
    // unlike text and status cells.
    n.column_index = column;
    n.states = selected;
    return n;
  };

  // The cells have no part of their own to take bounds from: each reports its place in the row.
  const bool rtl = cx.env() && right_to_left(cx.env());
  const pl::Placed placed = place_row(row, cx.style(), cx.env(), cx.ctx(), cx.rect(), rtl, sc.words);
  // Searches by the stored position, because a toggle may have no slot; its cell then reports no
  // bounds.
  auto toggle_at = [&](std::size_t i) -> std::optional<gui::Rect> {
    for (const auto& [index, r] : placed.toggle_slots) {
      if (index == i) return r;
    }
    return std::nullopt;
  };

  // 8. Label cell.
  if (const auto c = pl::label_column(row, row.columns)) cell_node(bare(LABEL_CELL), sc.name, *c).bounds = placed.label_area;

  // 9. Toggle cells and their toggles. A toggle of a column the collection's header declares is
  // the collection's to report (with its checked state and chord); the row reports only its cell.
  for (std::size_t i = 0; i < row.toggles.size(); ++i) {
    const ToggleCell& t = row.toggles[i];
    cell_node(at(TOGGLE_CELL, i), sc.name, pl::column_index(row.columns, t.column)).bounds = toggle_at(i);
    // The cell above is already added at this point; skipping only the toggle avoids announcing it
    // twice.
    if (tovrin_ui_contract::contract::items::header::reports_toggle(cx.env(), cx.id(), t.column)) continue;
    SubNode& n = a.node(at(TOGGLE, i), t.follows_row ? Role::CheckBox : Role::Button);
    n.name.kind = access::Name::Text{named(toggle_template(t, *sc.list))};
    n.parent_part = at(TOGGLE_CELL, i);
  }

  // 10. Text cells.
  for (std::size_t i = 0; i < row.text_cells.size(); ++i) {
    const TextCell& t = row.text_cells[i];
    const auto c = pl::column_index(row.columns, t.column);
    if (!c) continue;
    SubNode& n = cell_node(at(TEXT_CELL, *c), t.text.text(sc.words), *c);
    // A cell that was given no slot keeps its node and text, only without bounds.
    for (const auto& slot : placed.text_cell_slots) {
      if (slot.cell == i) n.bounds = slot.rect;
    }
    const auto tip = std::find_if(row.cell_tips.begin(), row.cell_tips.end(),
                                  [&](const auto& e) { return e.first == t.column; });
    if (tip != row.cell_tips.end()) n.description = tip->second.text(sc.words);
  }

  // 11. Status cells and their actions.
  for (std::size_t s = 0; s < row.status_cells.size(); ++s) {
    const StatusCell& cell = row.status_cells[s];
    const auto c = pl::column_index(row.columns, cell.column);
    if (!c) continue;
    SubNode& n = cell_node(at(STATUS, *c), cell.status.text.text(sc.words), *c);
    if (cell.status.tip) n.description = cell.status.tip->text(sc.words);
    if (cell.status.action) {
      // Its own number is the status cell, its parent's the column: cell 0 in column 3 is
      // STATUS_ACTION 0 under STATUS 3.
      SubNode& act = a.node(at(STATUS_ACTION, s), Role::Link);
      act.name.kind = access::Name::Text{cell.status.action->text(sc.words)};
      act.parent_part = at(STATUS, *c);
    }
  }

  // 12. Link badges.
  for (std::size_t k = 0; k < row.thumbs.size(); ++k) {
    if (!row.thumbs[k].link) continue;
    SubNode& n = a.node(at(LINK, k), Role::Button);
    n.name.kind = access::Name::Text{named(*row.thumbs[k].link)};
  }

  // 13. Trailing icons and buttons.
  for (std::size_t p = 0; p < row.trailing.size(); ++p) {
    const Trailing& item = row.trailing[p];
    if (const auto* i = std::get_if<trailing::Icon>(&item)) {
      SubNode& n = a.node(at(TRAILING_ICON, p), Role::Image);
      n.name.kind = access::Name::Text{i->tip.text(sc.words)};
    } else if (const auto* b = std::get_if<trailing::Button>(&item)) {
      if (row.is_drag_handle(b->key)) continue;
      // Uses the shared visibility test, so a button hidden until hover is not announced while it
      // is hidden.
      if (b->hover_only && !hover_only_shown(row, cx, b->key)) continue;
      SubNode& n = a.node(at(TRAILING, b->key), Role::Button);
      // The menu button's name includes the row's, so that the same button on different rows can
      // be told apart by ear.
      n.name.kind = access::Name::Text{b->key == MORE_KEY ? named(sc.list->more) : b->label.text(sc.words)};
    }
  }
}

}  // namespace tovrin_ui_widgets::list::row
