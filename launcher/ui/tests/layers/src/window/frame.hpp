#pragma once
// The frame the planted widget reaches up to.
