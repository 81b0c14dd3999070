#pragma once
// Remembered state: the open state of collapsible bodies and the placement of movable ones, kept in
// kind-3 slots under an id made from a save key alone (so every widget that names the key shares
// the value) and mirrored into the host's "remembered" settings section. A value is read from the
// host the first time any widget takes it and stored back whenever a run changed its saved form.
//
// Also the press-ended test of surface-press slots and sub-ids of table columns.

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "tovrin_ui_contract/runtime/memory/open_state.hpp"
#include "tovrin_ui_contract/runtime/memory/shown_placement.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

namespace tovrin_behavior::columns {
class ColumnKey;
}  // namespace tovrin_behavior::columns

namespace tovrin_ui_contract::runtime::memory {

// The slot of a value the framework keeps for a component whose binding holds none.
template <class V>
struct KeptValue {
  std::shared_ptr<const V> value{};
};

// The value types a kept binding with a save key remembers in the host's section: those a TOML
// value holds as it is. The memory module instantiates `load_saved` and `remembered_slot` for the
// kept value of each.
template <class V>
concept Rememberable = std::same_as<V, bool> || std::same_as<V, std::int32_t> || std::same_as<V, std::int64_t> ||
                       std::same_as<V, float> || std::same_as<V, double> || std::same_as<V, std::string>;

// The name of a remembered value, independent of where its widget stands.
class SaveKey {
 public:
  // `text` must live as long as the program (a literal).
  static SaveKey named(std::string_view text) { return SaveKey(text); }
  static SaveKey owned(std::string text) { return SaveKey(std::move(text)); }

  std::string_view text() const {
    return std::visit([](const auto& t) { return std::string_view(t); }, text_);
  }

 private:
  explicit SaveKey(std::string_view t) : text_(t) {}
  explicit SaveKey(std::string t) : text_(std::move(t)) {}
  std::variant<std::string_view, std::string> text_;
};

// The memory id of the value a save key names.
gui::Id memory_id(std::string_view save_key);

// Makes sure memory holds the kind-3 value of the save key, reading the host's section only when
// it does not. Without a host nothing is put into memory.
template <class T>
void load_saved(const gui::Context& ctx, std::string_view save_key);

// The remembered slot of the save key in the run's stage: loaded on first use and, in a writable
// stage with a host, linked to the host's section so that write-back stores what the run changed.
template <class T>
T& remembered_slot(MemoryStage& stage, const SaveKey& save_key);

// The forget-when test of a surface's press slot (kind 1, an optional point): true once no press
// position is held; false for a held position and for any other value.
bool press_ended(const gui::Boxed& value);

// The child id of `parent` for a table column: an index and a name with the same text differ; a
// static and an owned name with the same text are one column.
gui::Id sub(gui::Id parent, const tovrin_behavior::columns::ColumnKey& key);

extern template void load_saved<open_state::OpenState>(const gui::Context&, std::string_view);
extern template void load_saved<shown_placement::Placement>(const gui::Context&, std::string_view);
extern template open_state::OpenState& remembered_slot<open_state::OpenState>(MemoryStage&, const SaveKey&);
extern template shown_placement::Placement& remembered_slot<shown_placement::Placement>(
    MemoryStage&, const SaveKey&);

}  // namespace tovrin_ui_contract::runtime::memory
