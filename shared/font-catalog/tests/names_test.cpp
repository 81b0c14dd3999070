#include "tovrin_font_catalog/scan.hpp"

#include <gtest/gtest.h>

namespace scan = tovrin_font_catalog::scan;

TEST(Norm, Basic) { EXPECT_EQ(scan::norm("Acme Sans CJK JP"), "acmesanscjkjp"); }
