// Vector3: component access, arithmetic, lengths and the in-place transformations.
#include <gtest/gtest.h>

#include "math_test_util.h"
#include "support/test_support.h"
#include "types/math/vector3.h"

using math_test::bits;
using math_test::near_v;
using math_test::same_bits;
using test_support::ReportCapture;

TEST(Vector3, LayoutIsThreeFloats) {
	EXPECT_EQ(sizeof(Vector3), 12u);
	Vector3 v(1, 2, 3);
	// Reading y and z through a pointer to x shows that the components sit in order with no
	// padding.
	const float *f = &v.x;
	EXPECT_EQ(f[0], 1);
	EXPECT_EQ(f[1], 2);
	EXPECT_EQ(f[2], 3);
	EXPECT_TRUE(Vector3().is_zero());
}

TEST(Vector3, SetByAxis) {
	Vector3 v;
	v.set(0, 1);
	v.set(1, 2);
	v.set(2, 3);
	EXPECT_EQ(v, Vector3(1, 2, 3));
}

TEST(Vector3, SetByAxisOutOfRangeReportsAndKeepsTheVector) {
	for (int axis : { 3, -1 }) {
		ReportCapture capture;
		Vector3 v(1, 2, 3);
		v.set(axis, 9);
		EXPECT_EQ(capture.single(), "Index p_axis out of size (3).") << axis;
		EXPECT_EQ(capture.reports()[0].file, "types/math/vector3");
		EXPECT_EQ(v, Vector3(1, 2, 3));
	}
}

// A zero vector has no direction, and scaling by the reciprocal of its length would give NaN.
// These calls leave it zero and treat that as normal input, so nothing is reported.
TEST(Vector3, ZeroLengthNormalisationStaysZeroWithoutReport) {
	ReportCapture capture;
	Vector3 v;
	v.normalize();
	EXPECT_TRUE(v.is_zero());
	v.set_length(5);
	EXPECT_TRUE(v.is_zero());
	EXPECT_TRUE(Vector3().get_normalized().is_zero());
	EXPECT_TRUE(capture.reports().empty());
}

TEST(Vector3, LengthIsTheDoubleRootOfTheFloatSum) {
	Vector3 v(0.1f, 0.7f, 1.3f);
	// The squares are summed in float and only the root is taken in double. Summing in double
	// could change the last bits, which this comparison would catch.
	float sum = 0.1f * 0.1f + 0.7f * 0.7f + 1.3f * 1.3f;
	EXPECT_EQ(bits(v.squared_length()), bits(sum));
	EXPECT_EQ(bits(v.length()), bits((float)sqrt((double)sum)));
}

TEST(Vector3, NormalizeMultipliesByTheReciprocal) {
	Vector3 v(3, 1, 7);
	float len = v.length();
	float inv = 1.0f / len;
	Vector3 n = v;
	n.normalize();
	// Multiplying by a rounded reciprocal can differ in the last bit from dividing each component,
	// so the expected value is built in the same way.
	EXPECT_TRUE(same_bits(n, Vector3(3 * inv, 1 * inv, 7 * inv)));
	EXPECT_TRUE(near_v(n, Vector3(3, 1, 7) * (1.0f / sqrtf(59))));
}

TEST(Vector3, DivisionUsesReciprocals) {
	Vector3 v(1, 2, 3);
	Vector3 r = v / 3.0f;
	float inv = 1.0f / 3.0f;
	EXPECT_TRUE(same_bits(r, Vector3(1 * inv, 2 * inv, 3 * inv)));
	Vector3 q = v / Vector3(3, 7, 9);
	EXPECT_TRUE(same_bits(q, Vector3(1 * (1.0f / 3), 2 * (1.0f / 7), 3 * (1.0f / 9))));
}

TEST(Vector3, SnapRoundsHalvesUpAndNegativesTowardZero) {
	struct Case {
		float in;
		float out;
	};
	// The results match adding half a step and cutting toward zero: 2.5 becomes 3.0 and gives 3,
	// while -1.6 becomes -1.1 and gives -1. Negative values are therefore not rounded to the
	// nearest step.
	const Case cases[] = { { 1.2f, 1 }, { 1.5f, 2 }, { 2.5f, 3 }, { -1.2f, 0 }, { -1.6f, -1 } };
	for (const Case &c : cases) {
		Vector3 v(c.in, c.in, c.in);
		v.snap(1);
		EXPECT_EQ(v, Vector3(c.out, c.out, c.out)) << c.in;
	}
}

TEST(Vector3, SnapToAFineGrid) {
	Vector3 v(0.12345f, -3.00004f, 7.00006f);
	v.snap(0.0001f);
	// The same rule on a fine grid: -3.00004 is -30000.4 steps, adding 0.5 gives -29999.9, and
	// cutting leaves -29999, hence -2.9999 and not -3.
	EXPECT_TRUE(near_v(v, Vector3(0.1235f, -2.9999f, 7.0001f), 1e-6f));
}

TEST(Vector3, LessThanNeedsEveryComponentSmaller) {
	EXPECT_TRUE(Vector3(1, 2, 3) < Vector3(2, 3, 4));
	// Neither of these two vectors is less than the other, though they differ, so a false result
	// does not mean greater or equal. The operator is unsuitable as a sorting order.
	EXPECT_FALSE(Vector3(1, 5, 3) < Vector3(2, 3, 4));
	EXPECT_FALSE(Vector3(2, 3, 4) < Vector3(1, 5, 3));
	EXPECT_FALSE(Vector3(1, 2, 3) < Vector3(1, 3, 4));
}

TEST(Vector3, AlmostZeroThreshold) {
	EXPECT_TRUE(Vector3(0.000009f, 0, 0).is_almost_zero());
	EXPECT_FALSE(Vector3(0.00002f, 0, 0).is_almost_zero());
}

TEST(Vector3, IsNormalizedTolerance) {
	EXPECT_TRUE(Vector3(1, 0, 0).is_normalized());
	// Floats just above 1 are about 0.00000012 apart, so this is three steps off and accepted,
	// while the next value is eight steps off and refused.
	EXPECT_TRUE(Vector3(1.0000004f, 0, 0).is_normalized());
	EXPECT_FALSE(Vector3(1.000001f, 0, 0).is_normalized());
	EXPECT_FALSE(Vector3().is_normalized());
}

TEST(Vector3, CrossIsRightHanded) {
	EXPECT_EQ(Vector3::cross(Vector3(1, 0, 0), Vector3(0, 1, 0)), Vector3(0, 0, 1));
	Vector3 a(1, 0, 0);
	// The vector is both operand and result, so its old x must survive until z is computed: z is 1
	// * 1 - 0 * 0, and an x already overwritten with 0 would make it 0.
	a.set_as_cross_with(Vector3(0, 1, 0));
	EXPECT_EQ(a, Vector3(0, 0, 1));
	Vector3 b;
	b.set_as_cross_of(Vector3(0, 1, 0), Vector3(0, 0, 1));
	EXPECT_EQ(b, Vector3(1, 0, 0));
	EXPECT_TRUE(Vector3(1, 2, 3).is_colinear_with(Vector3(2, 4, 6)));
	EXPECT_FALSE(Vector3(1, 2, 3).is_colinear_with(Vector3(2, 4, 7)));
}

TEST(Vector3, ComponentwiseMinMaxAbsNeg) {
	Vector3 v(1, -5, 3);
	v.min(Vector3(0, 0, 4));
	EXPECT_EQ(v, Vector3(0, -5, 3));
	v.max(Vector3(-1, -2, 5));
	EXPECT_EQ(v, Vector3(0, -2, 5));
	v.neg();
	EXPECT_EQ(v, Vector3(-0.0f, 2, -5));
	v.abs();
	EXPECT_EQ(v, Vector3(0, 2, 5));
	Vector3 w(-1, 2, -3);
	w.adjust_min_bounds();
	// Negative components are raised to 0 and the others stay as they are.
	EXPECT_EQ(w, Vector3(0, 2, 0));
}

TEST(Vector3, Cartesianize) {
	Vector3 v(4, 6, 2);
	v.cartesianize();
	EXPECT_EQ(v, Vector3(2, 3, 1));
	Vector3 flat(4, 6, 0);
	// Cartesianizing divides by z, which a z of 0 does not allow, so the vector is left as it was.
	flat.cartesianize();
	EXPECT_EQ(flat, Vector3(4, 6, 0));
}

TEST(Vector3, RotateKeepsLengthInThePlaneAcrossTheAxis) {
	for (float angle : { 0.0f, 0.3f, 1.0f, 2.5f, -4.0f }) {
		Vector3 v(1, 1, 0);
		v.rotate(Vector3(0, 1, 0), angle);
		EXPECT_NEAR(v.length(), sqrtf(2), 1e-6) << angle;
		// The y of 1 along the axis is dropped, yet the length stays sqrt(2): what remains in the
		// plane is stretched to the full original length. A usual axis rotation would keep y.
		EXPECT_EQ(v.y, 0) << angle;
	}
}

TEST(Vector3, RotateIsRightHanded) {
	const float t = 0.7f;
	Vector3 v(1, 0, 0);
	v.rotate(Vector3(0, 1, 0), t);
	EXPECT_TRUE(near_v(v, Vector3(cosf(t), 0, -sinf(t))));
	Vector3 p(0, 1, 0);
	p.rotate(Vector3(0, 1, 0), 1);
	// A vector lying along the axis has no part in the plane to turn, so the result is zero.
	EXPECT_TRUE(p.is_zero());
}

TEST(Vector3, Slide) {
	EXPECT_TRUE(Vector3(0, -1, 0).slide(Vector3(0, 1, 0)).is_zero());
	EXPECT_TRUE(near_v(Vector3(1, 0, 0).slide(Vector3(0, 1, 0)), Vector3(1, 0, 0)));
	// Half into the surface: the along part shortened by 1 + u.n.
	Vector3 v(1, -1, 0);
	Vector3 s = v.slide(Vector3(0, 1, 0));
	// The unit direction u has u.n = -1/sqrt(2), so the original length sqrt(2) shrinks by 1 -
	// 0.707 to about 0.414. Times the along part 0.707, that leaves x near 0.293.
	float k = (float)(sqrtf(2) * (1 - 1 / sqrt(2.0)));
	EXPECT_TRUE(near_v(s, Vector3(1 / sqrtf(2) * k, 0, 0)));
	EXPECT_TRUE(Vector3().slide(Vector3(0, 1, 0)).is_zero());
}

TEST(Vector3, ReflectUsesTheNormalAsGiven) {
	EXPECT_EQ(Vector3(1, -1, 0).reflect(Vector3(0, 1, 0)), Vector3(1, 1, 0));
	// The normal is not normalised first: v.n is -2, so y becomes -1 + 2 * 2 * 2 = 7. Callers need
	// a unit normal to get a mirror image.
	EXPECT_EQ(Vector3(0, -1, 0).reflect(Vector3(0, 2, 0)), Vector3(0, 7, 0));
}

TEST(Vector3, OrthogonalVector) {
	EXPECT_EQ(Vector3(0, 0, 5).get_orthogonal_vector(), Vector3(5, 0, 0));
	EXPECT_EQ(Vector3(1, 2, 3).get_orthogonal_vector(), Vector3(-2, 1, 0));
}

TEST(Vector3, ProjectAngleAndCosine) {
	EXPECT_TRUE(near_v(Vector3(2, 3, 0).project(Vector3(5, 0, 0)), Vector3(2, 0, 0)));
	EXPECT_NEAR(Vector3(1, 0, 0).angle_with(Vector3(0, 3, 0)), M_PI / 2, 1e-6);
	EXPECT_NEAR(Vector3(1, 1, 0).cos_with(Vector3(1, 0, 0)), 1 / sqrt(2.0), 1e-6);
	// Parallel vectors give 0 even where the cosine rounds past 1.
	EXPECT_EQ(Vector3(0.1f, 0.7f, 0.3f).angle_with(Vector3(0.2f, 1.4f, 0.6f)), 0);
	EXPECT_TRUE(Vector3().project(Vector3(1, 0, 0)).is_zero());
	EXPECT_TRUE(Vector3(1, 0, 0).project(Vector3()).is_zero());
	EXPECT_EQ(Vector3().angle_with(Vector3(1, 0, 0)), 0);
	EXPECT_EQ(Vector3().cos_with(Vector3(1, 0, 0)), 0);
}

TEST(Vector3, NormalOfThreePoints) {
	Vector3 n;
	// The edges (2, 0, 0) and (0, 3, 0) have the cross product (0, 0, 6), which is scaled to unit
	// length. Swapping the last two points would flip the sign.
	n.set_as_normal_of(Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 3, 0));
	EXPECT_EQ(n, Vector3(0, 0, 1));
	n.set_as_normal_of(Vector3(1, 1, 1), Vector3(2, 2, 2), Vector3(3, 3, 3));
	EXPECT_TRUE(n.is_zero());
}

TEST(Vector3, CubicHitsItsEndsAndTangents) {
	Vector3 p0(0, 0, 0), p1(1, 2, 3), t0(1, 0, 0), t1(0, 1, 0);
	Vector3 v;
	// Both tangents stand between the end points in the argument list, so the second end comes
	// fourth.
	v.cubic(p0, t0, t1, p1, 0);
	EXPECT_EQ(v, p0);
	v.cubic(p0, t0, t1, p1, 1);
	EXPECT_EQ(v, p1);
	v.cubic(p0, t0, t1, p1, 0.5f);
	// h00 = 0.5, h10 = 0.125, h11 = -0.125, h01 = 0.5
	EXPECT_EQ(v, Vector3(0.625f, 0.875f, 1.5f));
}

TEST(Vector3, LerpAndDistances) {
	EXPECT_EQ(Vector3::lerp(Vector3(0, 0, 0), Vector3(2, 4, 6), 0.25f), Vector3(0.5f, 1, 1.5f));
	EXPECT_EQ(Vector3(1, 1, 1).distance_to(Vector3(4, 5, 1)), 5);
	EXPECT_EQ(Vector3(1, 1, 1).squared_distance_to(Vector3(4, 5, 1)), 25);
	Vector3 v(1, 2, 3);
	v.set_length(2 * v.length());
	EXPECT_TRUE(near_v(v, Vector3(2, 4, 6)));
}

TEST(Vector3, InPlaceOperationsChain) {
	Vector3 v(1, 2, 3);
	// Each call must return the vector itself, not a copy, or the later steps would miss v. It
	// goes through (2, 3, 4) and (2, 3, 0) before the signs flip.
	v.add(Vector3(1, 1, 1)).sub(Vector3(0, 0, 4)).neg();
	EXPECT_EQ(v, Vector3(-2, -3, 0));
	EXPECT_EQ(-Vector3(1, -2, 3), Vector3(-1, 2, -3));
	EXPECT_EQ(Vector3(1, 2, 3) * Vector3(2, 3, 4), Vector3(2, 6, 12));
	EXPECT_EQ(Vector3(1, 2, 3).dot(Vector3(4, 5, 6)), 32);
}
