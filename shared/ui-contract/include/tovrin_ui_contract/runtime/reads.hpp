#pragma once
// Reads noted earlier in the pass: what a component read (`BindKey`), so that a later writer of the
// same value in the pass can tell.

#include <absl/container/inlined_vector.h>
#include <absl/functional/function_ref.h>
#include <absl/hash/hash.h>
#include <gui/id.hpp>
#include <tovrin_behavior/sizing.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::runtime::reads {

namespace key {
// A bound value held at a place.
struct Place {
  std::uint64_t place = 0;
  type_id::TypeId value_type{};
  friend bool operator==(const Place&, const Place&) = default;
};
// A bound value occupying [start, start + size) bytes inside a tracked owner.
struct Tracked {
  std::uint64_t owner = 0;
  std::uint64_t start = 0;
  std::uint64_t size = 0;
  type_id::TypeId value_type{};
  friend bool operator==(const Tracked&, const Tracked&) = default;
};
// The value in the reading component's own memory record.
struct Record {
  gui::Id widget{};
  friend bool operator==(const Record&, const Record&) = default;
};
// A value kept in widget memory under a save key (the id made from it).
struct Kept {
  gui::Id widget{};
  friend bool operator==(const Kept&, const Kept&) = default;
};
// A saved value of widget memory.
struct Saved {
  gui::Id widget{};
  friend bool operator==(const Saved&, const Saved&) = default;
};
// A command's state on the command board.
struct Command {
  std::uint32_t command = 0;
  std::optional<gui::Id> scope{};
  friend bool operator==(const Command&, const Command&) = default;
};
// The command board's state of the focused edit.
struct FocusedEdit {
  std::uint32_t edit = 0;
  friend bool operator==(const FocusedEdit&, const FocusedEdit&) = default;
};
}  // namespace key

// What was read; the variant's index is the key's tag. Equal when tag and every field are.
using BindKey = std::variant<key::Place, key::Tracked, key::Record, key::Kept, key::Saved, key::Command, key::FocusedEdit>;

// Hashes a key whole with absl's per-process seeded hash.
struct BindKeyHash {
  std::size_t operator()(const BindKey& k) const noexcept;
};

// One measurement a reader took while reading. Floats compare as numbers: a NaN equals nothing.
struct Sample {
  tovrin_behavior::sizing::Proposal proposal{};
  std::optional<float> room{};
  std::array<float, 2> took{};
  friend bool operator==(const Sample&, const Sample&) = default;
};
using Samples = absl::InlinedVector<Sample, 2>;

// Readers that are no component use this id.
inline constexpr gui::Id NO_READER = gui::Id::from_hash(~std::uint64_t{0});

struct Read {
  BindKey key;
  gui::Id reader{};
  bool measuring = false;
  std::vector<gui::Id> runs{};  // the measuring runs open at the read, outermost first
  Samples samples{};
  friend bool operator==(const Read&, const Read&) = default;
};

// The reads of one viewport in one pass, in noting order.
struct Reads {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::PassReads;
  std::vector<Read> list{};
};
// The measuring runs open in one viewport and pass, outermost first.
struct Runs {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::PassRuns;
  std::vector<gui::Id> list{};
};

struct EarlierReads {
  Samples samples{};    // the asking reader's own, distinct, in the order first met
  bool others = false;  // another reader read a matching key
  bool measured = false;  // one of the asking reader's reads was made while measuring
  friend bool operator==(const EarlierReads&, const EarlierReads&) = default;
};

// Whether a noted read matches an asked key: overlapping ranges of one tracked owner, else equal.
bool matches(const BindKey& asked, const BindKey& read);

void note(const gui::Context& ctx, const BindKey& key, gui::Id reader, bool measuring, Samples samples);
EarlierReads earlier(const gui::Context& ctx, const BindKey& key, gui::Id reader);

namespace detail {
void push_run(const gui::Context& ctx, gui::Id run, std::size_t& length);
void pop_run(const gui::Context& ctx, std::size_t length);
}  // namespace detail

// Runs the body as a measuring run named by `run`; runs nest.
template <class F>
decltype(auto) measuring(const gui::Context& ctx, gui::Id run, F&& body) {
  std::size_t length = 0;
  detail::push_run(ctx, run, length);
  struct Pop {
    const gui::Context& ctx;
    std::size_t length;
    ~Pop() { detail::pop_run(ctx, length); }
  } pop{ctx, length};
  return std::forward<F>(body)();
}

// The stores of the current viewport and pass, emptied at their first use in a pass.
void with(const gui::Context& ctx, absl::FunctionRef<void(std::vector<Read>&)> f);
void with_runs(const gui::Context& ctx, absl::FunctionRef<void(std::vector<gui::Id>&)> f);

// A read noted while measuring: layout memory keeps it with the measure, so serving that measure
// in a later pass notes the read there too.
class MeasuredRead final : public layout_memory::Contribution {
 public:
  MeasuredRead(BindKey key, gui::Id reader, std::vector<gui::Id> runs, Samples samples)
      : key_(std::move(key)), reader_(reader), runs_(std::move(runs)), samples_(std::move(samples)) {}
  void apply(const gui::Context& ctx) const override;
  std::optional<std::pair<std::uint64_t, float>> report() const override { return std::nullopt; }
  layout_memory::UndoFn undo(const gui::Context& ctx) const override;

  // The recorded runs rebased on the current stack.
  static std::vector<gui::Id> rebase(const std::vector<gui::Id>& current, const std::vector<gui::Id>& recorded);

 private:
  BindKey key_;
  gui::Id reader_;
  std::vector<gui::Id> runs_;
  Samples samples_;
};

}  // namespace tovrin_ui_contract::runtime::reads

