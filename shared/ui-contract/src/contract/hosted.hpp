#pragma once
// The boxed content pieces a component hosts, by the name hosts use: a piece gives its size to the
// host's measure and paints itself once at the rectangle the host's paint gives it. Not the mount
// host's record `body::mount::Hosted`.

#include "tovrin_ui_contract/contract/component.hpp"

namespace tovrin_ui_contract::contract::hosted {

template <class W>
using Hosted = HostedPiece<W>;

}  // namespace tovrin_ui_contract::contract::hosted
