#pragma once
// A measuring draft's ids: the pass's occurrence counts and claimed ids as they were before the
// draft, put back when the draft is undone so that running the same children again claims no id
// twice. The copies live in storage kept by nesting depth, so a steady pass allocates nothing.

#include <cstddef>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::contract::steps::id {

// Saves on construction; nested drafts end in the reverse order they began.
class DraftIds {
 public:
  explicit DraftIds(const gui::Context& ctx);
  ~DraftIds();
  DraftIds(const DraftIds&) = delete;
  DraftIds& operator=(const DraftIds&) = delete;

  // Puts the saved counts and claims back into the pass.
  void put_back() const;

 private:
  const gui::Context& ctx_;
  std::size_t depth_;
};

}  // namespace tovrin_ui_contract::contract::steps::id
