#pragma once
// The charstrings of a CFF or CFF2 table, walked as FreeType runs them: operands and operators
// counted, subroutine calls followed with enough of the operand stack to know which subroutine is
// called, hint masks skipped by the stems declared before them, accented characters' two parts run
// too. Nothing is drawn: a walk stops at the budget.

#include "tables.hpp"

#include <memory>

namespace tovrin_glyph_work::cost::charstrings {

class Program {
 public:
  // None when the table's structure cannot be read, or reading its DICTs takes more than `steps`.
  static std::unique_ptr<Program> open(Source& source, bool cff2, tables::Steps& steps);
  virtual ~Program() = default;
  virtual std::uint32_t glyph_count() const = 0;
  // The operators and operands run by a load of `glyph`; no more than one past the budget is counted.
  virtual Cost glyph(std::uint32_t glyph, const Budget& budget, tables::Steps& steps) = 0;
};

}  // namespace tovrin_glyph_work::cost::charstrings
