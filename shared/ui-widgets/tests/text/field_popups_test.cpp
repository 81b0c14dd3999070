// The text field's completions: never shown without a source.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_ui_contract/contract/overlay/popups.hpp>

#include "field_fixture.hpp"

namespace field_popups_test {
namespace {

using namespace field_fixture;
namespace ti = tovrin_ui_contract::primitives::text_input;
using L = tovrin_ui_contract::runtime::env::label::Label;

bool shows(const Page& page, const std::string& name) { return page.h.tree().find("\"" + name) != std::string::npos; }

TEST(TextFieldCompletions, AFieldWithoutASourceOpensNothing) {
  Page page;
  page.h.set_accessibility(true);
  page.focus();
  page.frame({typed("b")});
  for (int i = 0; i < 2; ++i) page.frame();
  EXPECT_FALSE(shows(page, "Black"));
  EXPECT_FALSE(tovrin_ui_contract::contract::overlay::popups::popup_shown(
      page.h.ctx(), tovrin_ui_widgets::text::completions::popup_id(FIELD)));
}

}  // namespace
}  // namespace field_popups_test
