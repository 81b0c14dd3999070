#pragma once
// The widget author's door: a leaf's names (leaf.hpp) and every header named for what it offers
// past them but a panel's calls into its window (widget_window.hpp), in the one namespace a
// widget's own namespace takes with `using namespace tovrin_ui_contract::widget;`. A leaf that
// needs only some of them includes those instead. A container, a collection, an overlay or editable text also includes the
// contract's headers of its shape (contract/container.hpp, contract/items/, contract/overlay/,
// contract/text/).

#include "tovrin_ui_contract/leaf.hpp"
#include "tovrin_ui_contract/widget_calls.hpp"
#include "tovrin_ui_contract/widget_drawing.hpp"
#include "tovrin_ui_contract/widget_input.hpp"
#include "tovrin_ui_contract/widget_reports.hpp"
#include "tovrin_ui_contract/widget_run.hpp"
#include "tovrin_ui_contract/widget_styles.hpp"
