#pragma once
// What a run reports and keeps: its accessibility sub-nodes and value facts, its environment and
// the application values it hands down, its focus policy and kept keys, its memory stage, and the
// layout facts it reads.

#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/leaf.hpp"
#include "tovrin_ui_contract/runtime/any_box.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/focus/policy.hpp"
#include "tovrin_ui_contract/runtime/focus/registration.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

namespace tovrin_ui_contract::widget {

using gui::access::Role;
using runtime::AnyBox;
using runtime::access::SubNode;
using runtime::access::ValueFacts;
using runtime::env::Env;
using runtime::env::app_values::AppValues;
using runtime::env::app_values::KeySink;
using runtime::env::app_values::write_le;
using runtime::focus::policy::EscapeMode;
using runtime::focus::policy::FocusPolicy;
using runtime::focus::policy::Initial;
using runtime::focus::policy::ScopeRole;
using runtime::focus::registration::KeptKeys;
using runtime::focus::registration::KeyFacts;
using runtime::focus::registration::KeySettings;
using runtime::memory::MemoryStage;

// The environment lays out right to left.
inline bool right_to_left(const Env& env) { return layout::facts::right_to_left(*env); }
// What a measuring row asks of its children (`MeasureBase::room.report_kind`).
using layout::facts::ShrinkMode;

}  // namespace tovrin_ui_contract::widget
