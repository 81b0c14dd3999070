// The test leaves' generic code, compiled once here as a component's own source does.
#include "leaves.hpp"

TOVRIN_UI_CONTRACT_SOURCE(contract_leaves::TipText);
