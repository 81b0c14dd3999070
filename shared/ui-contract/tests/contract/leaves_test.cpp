// The test leaves' generic code, compiled once here as a component's own source does.
#include "leaves.hpp"

template class tovrin_ui_contract::contract::Typed<contract_leaves::TipText>;
template class tovrin_ui_contract::contract::TypedPass<contract_leaves::TipText>;
