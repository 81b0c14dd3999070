#pragma once
// Running one test again in a process of its own whose memory and processor time are bounded, so
// that a case asking for gigabytes or minutes fails the test rather than the machine.

#include <string>

namespace tovrin_test_support {

struct Bounds {
  long memory_mib = 3072;
  long seconds = 120;  // of processor time
};

// In the parent, runs the test `name` (as --gtest_filter takes it) in a child bounded by the address
// space without a sanitizer, and by the sanitizer's largest allocation and resident memory with one
// (it reserves terabytes of address space itself), and by processor time either way; it fails the
// test when the child fails or is ended. True in the parent, which then has nothing more to do;
// false in the child, which runs the test's body.
bool ran_bounded(const std::string& name, const Bounds& bounds = {});

}  // namespace tovrin_test_support
