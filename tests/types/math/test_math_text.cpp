// Text form of the math values: the numbers in storage order as the value printer writes them.
#include <gtest/gtest.h>

#include <string>

#include "support/text.h"
#include "types/math/matrix4.h"
#include "types/string/rstring.h"

namespace {
using test_support::str;
} // namespace

TEST(MathText, VectorPlaneQuatAndBox) {
	EXPECT_EQ(str(Vector3(1, 2.5f, -3)), "1, 2.5, -3");
	EXPECT_EQ(str(Vector3(0.1f, 0, 0)), "0.1, 0, 0");
	EXPECT_EQ(str(Plane(0, 1, 0, 2)), "0, 1, 0, 2");
	EXPECT_EQ(str(Quat()), "0, 0, 0, 1");
	EXPECT_EQ(str(Rect3(Vector3(1, 2, 3), Vector3(4, 5, 6))), "1, 2, 3:4, 5, 6");
}

TEST(MathText, MatrixRowByRow) {
	Matrix4 m;
	m.set(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
	EXPECT_EQ(str(m), "0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15");
}
