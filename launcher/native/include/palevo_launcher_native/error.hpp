#pragma once
// The back end's failures: a kind the caller can branch on, and the sentence the user is shown.

#include "tovrin_error/error.hpp"

namespace palevo_launcher_native {

template <class Kind>
using Error = tovrin_error::Error<Kind>;

}  // namespace palevo_launcher_native
