// Matrix4: storage order, access, products, transforms of points, planes and boxes, inversion.
#include <gtest/gtest.h>

#include "math_test_util.h"
#include "support/test_support.h"
#include "types/math/matrix4.h"

using math_test::near_m;
using math_test::near_v;
using test_support::ReportCapture;

namespace {

// The rotation is multiplied on the right of the translation, so a point is turned first and then
// moved, and the translation column stays exactly p_t. The axis may have any non-zero length,
// since it is normalized here.
Matrix4 sample_rigid(float p_angle, const Vector3 &p_axis, const Vector3 &p_t) {
	Matrix4 m;
	m.load_translate(p_t);
	m.rotate(p_axis.get_normalized(), p_angle);
	return m;
}

// Elements 3, 7, 11 and 15 differ from the 0, 0, 0, 1 of an affine matrix, so a method that skips
// or overwrites the fourth row shows up in the tests using this sample.
Matrix4 sample_general() {
	Matrix4 m;
	m.set(2, 0.5f, -1, 0.25f, 0.3f, 3, 0.7f, -0.5f, -1.2f, 0.4f, 1.5f, 0.1f, 4, -2, 7, 1.5f);
	return m;
}

} // namespace

TEST(Matrix4, ColumnMajorLayoutWithTranslationIn12To14) {
	// Sixteen 4-byte floats and nothing else, with no padding or extra members.
	EXPECT_EQ(sizeof(Matrix4), 64u);
	Matrix4 m;
	EXPECT_TRUE(m.is_identity());
	m.load_translate(5, 6, 7);
	EXPECT_EQ(m.elements[12], 5);
	EXPECT_EQ(m.elements[13], 6);
	EXPECT_EQ(m.elements[14], 7);
	EXPECT_EQ(m[3][0], 5);
	// The arguments are column, row, value: column 1, row 2 is element 1 * 4 + 2 = 6.
	m.set(1, 2, 9);
	EXPECT_EQ(m.elements[6], 9);
	EXPECT_EQ(m.get(1, 2), 9);
	EXPECT_EQ(m.get_translation(), Vector3(5, 6, 7));
	EXPECT_TRUE(Matrix4::IDENTITY.is_identity());
}

TEST(Matrix4, SetSixteenInStorageOrder) {
	Matrix4 m;
	m.set(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(m.elements[i], i);
	}
	EXPECT_EQ(m.get_x(), Vector3(0, 1, 2));
	EXPECT_EQ(m.get_y(), Vector3(4, 5, 6));
	EXPECT_EQ(m.get_z(), Vector3(8, 9, 10));
	m.transpose();
	EXPECT_EQ(m.elements[1], 4);
	EXPECT_EQ(m.elements[4], 1);
	EXPECT_EQ(m.elements[15], 15);
}

TEST(Matrix4, SetColOutOfRangeReportsAndChangesNothing) {
	// One index just past the end and one negative, so both bounds are checked.
	for (int col : { 4, -1 }) {
		ReportCapture capture;
		Matrix4 m;
		m.set_col(col, 1, 2, 3, 4);
		EXPECT_EQ(capture.single(), "Index col out of size (4).") << col;
		EXPECT_EQ(capture.reports()[0].file, "types/math/matrix4");
		EXPECT_TRUE(m.is_identity());
	}
	Matrix4 m;
	m.set_col(2, 1, 2, 3, 4);
	EXPECT_EQ(m.elements[8], 1);
	EXPECT_EQ(m.elements[11], 4);
}

TEST(Matrix4, ElementAccessOutOfRangeReportsInsteadOfTouchingMemory) {
	ReportCapture capture;
	Matrix4 m;
	EXPECT_EQ(m.get(4, 0), 0);
	EXPECT_EQ(m.get(0, -1), 0);
	// Here the column is valid and the row is not; the next call is the reverse. Each bad call
	// adds one report, so the expected list follows the order of the four calls.
	m.set(0, 4, 7);
	m.set(-1, 0, 7);
	EXPECT_TRUE(m.is_identity());
	const std::vector<std::string> expected = { "Index col out of size (4).", "Index row out of size (4).",
		"Index row out of size (4).", "Index col out of size (4)." };
	EXPECT_EQ(capture.texts(), expected);
}

TEST(Matrix4, ClearingAndLoads) {
	Matrix4 m = sample_general();
	m.clear_translation();
	EXPECT_EQ(m.get_translation(), Vector3());
	// Only the three translation elements are cleared; the corner element keeps its 1.5.
	EXPECT_EQ(m.elements[15], 1.5f);
	m = sample_general();
	m.clear_rotation_scaling();
	EXPECT_EQ(m.get_x(), Vector3(1, 0, 0));
	EXPECT_EQ(m.get_z(), Vector3(0, 0, 1));
	EXPECT_EQ(m.elements[3], 0.25f);
	EXPECT_EQ(m.get_translation(), Vector3(4, -2, 7));
	m.load_zero();
	EXPECT_TRUE(m.is_zero());
	// The matrix is all zeros at this point, so the 1 found in element 15 below must have been
	// written by load_scale itself.
	m.load_scale(2, 3, 4);
	EXPECT_EQ(m.get_scale(), Vector3(2, 3, 4));
	EXPECT_EQ(m.elements[15], 1);
}

TEST(Matrix4, ArithmeticElementwise) {
	Matrix4 a = sample_general();
	Matrix4 b;
	Matrix4 s = a + b;
	EXPECT_EQ(s.elements[0], 3);
	EXPECT_EQ(s.elements[1], 0.5f);
	Matrix4 d;
	d.sub(s, b);
	// Exact equality holds because b is the identity: only the diagonal 2, 3, 1.5, 1.5 gains 1 and
	// loses it again, which floats do without rounding.
	EXPECT_EQ(d, a);
	Matrix4 c = a;
	c += b;
	c -= b;
	EXPECT_EQ(c, a);
}

TEST(Matrix4, ProductAppliesTheRightFactorFirst) {
	Matrix4 a = sample_rigid(0.8f, Vector3(1, 2, 3), Vector3(1, -2, 3));
	Matrix4 b = sample_rigid(-0.4f, Vector3(0, 1, 1), Vector3(5, 0, -1));
	b.scale(2, 0.5f, 3);
	Matrix4 ab;
	ab.mul(a, b);
	Vector3 p(0.3f, -1.5f, 2);
	Vector3 direct = p;
	ab.transform(direct);
	Vector3 stepwise = p;
	b.transform(stepwise);
	a.transform(stepwise);
	// One combined product and two separate transforms round differently, hence a tolerance here,
	// while the equalities below compare the same product reached by different calls.
	EXPECT_TRUE(near_v(direct, stepwise, 1e-5f));
	Matrix4 c = a;
	c.mul(b);
	EXPECT_EQ(c, ab);
	EXPECT_EQ(a * b, ab);
	Matrix4 self = a;
	// The destination is also both operands, so mul must not read elements it has already
	// overwritten.
	self.mul(self, self);
	EXPECT_EQ(self, a * a);
	Matrix4 g = sample_general();
	Matrix4 gi;
	EXPECT_EQ(g * gi, g);
	EXPECT_EQ(gi * g, g);
}

TEST(Matrix4, TranslateMovesAlongTheMatrixOwnAxes) {
	Matrix4 m;
	m.rotate_y((float)(M_PI / 2));
	// X axis is now (0, 0, -1) within rounding.
	m.translate(1, 0, 0);
	EXPECT_TRUE(near_v(m.get_translation(), Vector3(0, 0, -1)));
	Matrix4 n;
	n.load_translate(1, 1, 1);
	n.scale(2, 2, 2);
	n.translate(1, 0, 0);
	// The x axis has length 2 after the scale, so a step of 1 along it moves the origin by 2: 1 +
	// 2 * 1 = 3. The negated step below takes it back to 1.
	EXPECT_EQ(n.get_translation(), Vector3(3, 1, 1));
	n.translate_neg(Vector3(1, 0, 0));
	EXPECT_EQ(n.get_translation(), Vector3(1, 1, 1));
	EXPECT_EQ(n.elements[15], 1);
}

TEST(Matrix4, ScaleMultipliesWholeColumns) {
	Matrix4 m = sample_general();
	m.scale(2, 3, 4);
	// The fourth row is scaled along with its column: 0.25 * 2 = 0.5, -0.5 * 3 = -1.5, 0.1 * 4 =
	// 0.4. The translation column is left alone.
	EXPECT_EQ(m.elements[3], 0.5f);
	EXPECT_EQ(m.elements[7], -1.5f);
	EXPECT_EQ(m.elements[11], 0.4f);
	EXPECT_EQ(m.elements[12], 4);
}

TEST(Matrix4, TransformsOfPoints) {
	Matrix4 m = sample_rigid(1.1f, Vector3(0.2f, 1, -0.4f), Vector3(3, 4, 5));
	Vector3 p(1, 2, 3);
	Vector3 q;
	m.transform_copy(p, q);
	Vector3 r = q;
	m.inverse_transform(r);
	EXPECT_TRUE(near_v(r, p, 1e-5f));
	Vector3 d = p;
	m.transform_no_translation(d);
	EXPECT_TRUE(near_v(d, q - m.get_translation(), 1e-5f));
	m.inverse_transform_no_translation(d);
	EXPECT_TRUE(near_v(d, p, 1e-5f));
	Vector3 v(1, 0, 0);
	Matrix4 t;
	t.load_translate(1, 2, 3);
	// transform returns the result as well as storing it in its argument.
	EXPECT_EQ(t.transform(v), Vector3(2, 2, 3));
}

TEST(Matrix4, TransformOfAPlaneByTwoPoints) {
	Matrix4 m = sample_rigid(0.6f, Vector3(0, 0, 1), Vector3(0, 0, 5));
	Plane p(0, 1, 0, 2);
	m.transform(p);
	EXPECT_TRUE(near_v(p.normal, Vector3(-sinf(0.6f), cosf(0.6f), 0)));
	// The matrix moves things along z only, at right angles to the normal, so the distance from
	// the origin stays 2.
	EXPECT_NEAR(p.d, 2, 1e-5);
	Matrix4 s;
	s.load_scale(2, 2, 2);
	Plane q(1, 0, 0, 3);
	s.transform(q);
	EXPECT_EQ(q.normal, Vector3(1, 0, 0));
	// The plane x = 3 lands on x = 6, and the normal is brought back to unit length instead of
	// growing to 2.
	EXPECT_EQ(q.d, 6);
}

TEST(Matrix4, TransformedBoxBounds) {
	Matrix4 m;
	m.rotate_z((float)(M_PI / 4));
	Rect3 box(Vector3(), Vector3(1, 1, 1));
	m.transform_aabb(box);
	// Turned by 45 degrees, the unit square has corners at x = -0.707, 0, 0 and 0.707, and y runs
	// from 0 to 1.414, so both sides grow to the square root of 2.
	EXPECT_NEAR(box.size.x, sqrt(2.0), 1e-6);
	EXPECT_NEAR(box.size.y, sqrt(2.0), 1e-6);
	EXPECT_NEAR(box.size.z, 1, 1e-6);
	EXPECT_NEAR(box.pos.x, -sqrt(0.5), 1e-6);

	Matrix4 t;
	t.load_translate(10, 0, 0);
	Rect3 b(Vector3(), Vector3(1, 1, 1));
	t.transform_aabb_no_translation(b);
	EXPECT_EQ(b, Rect3(Vector3(), Vector3(1, 1, 1)));
	t.inverse_transform_aabb(b);
	EXPECT_EQ(b, Rect3(Vector3(-10, 0, 0), Vector3(1, 1, 1)));
	t.transform_aabb(b);
	EXPECT_EQ(b, Rect3(Vector3(), Vector3(1, 1, 1)));
}

TEST(Matrix4, InverseOfIdentityAndZero) {
	Matrix4 i;
	EXPECT_TRUE(i.set_as_inverse());
	EXPECT_TRUE(i.is_identity());
	Matrix4 z;
	z.load_zero();
	EXPECT_FALSE(z.set_as_inverse());
	EXPECT_TRUE(z.is_zero());
}

// Both matrices are invertible on paper. The pivots multiply to 1e-9 for the first, which is
// refused, and to 1e-6 for the second, which passes, so the cutoff lies between them.
TEST(Matrix4, InverseThresholdIsOnThePivotProduct) {
	Matrix4 tiny;
	tiny.load_scale(0.001f, 0.001f, 0.001f);
	EXPECT_FALSE(tiny.set_as_inverse());
	Matrix4 small;
	small.load_scale(0.01f, 0.01f, 0.01f);
	EXPECT_TRUE(small.set_as_inverse());
	EXPECT_NEAR(small.elements[0], 100, 1e-3);
	EXPECT_NEAR(small.elements[10], 100, 1e-3);
}

TEST(Matrix4, InverseRoundTrips) {
	const Matrix4 cases[] = {
		sample_general(),
		sample_rigid(0.3f, Vector3(1, 1, 0), Vector3(-4, 2, 9)),
		sample_rigid(2.9f, Vector3(0, 0, 1), Vector3(0, 0, 0)),
	};
	for (size_t c = 0; c < sizeof(cases) / sizeof(cases[0]); c++) {
		Matrix4 inv = cases[c];
		ASSERT_TRUE(inv.set_as_inverse()) << c;
		EXPECT_TRUE(near_m(cases[c] * inv, Matrix4(), 1e-5f)) << c;
		EXPECT_TRUE(near_m(inv * cases[c], Matrix4(), 1e-5f)) << c;
		// Inverting twice adds up the rounding of both passes, so the tolerance is ten times
		// wider.
		EXPECT_TRUE(near_m(inv.inverse(), cases[c], 1e-4f)) << c;
	}
}

TEST(Matrix4, InverseNeedsRowAndColumnExchanges) {
	// Zeros on the diagonal force every pivot off it.
	Matrix4 m;
	// Each column holds a single non-zero value, 3, 2, 5 and 7, in rows 2, 0, 3 and 1, so the
	// matrix is invertible although its whole diagonal is zero.
	m.set(0, 0, 3, 0, 2, 0, 0, 0, 0, 0, 0, 5, 0, 7, 0, 0);
	Matrix4 inv = m;
	ASSERT_TRUE(inv.set_as_inverse());
	EXPECT_TRUE(near_m(m * inv, Matrix4(), 1e-6f));
	EXPECT_TRUE(near_m(inv * m, Matrix4(), 1e-6f));
}

TEST(Matrix4, InverseOfASingularMatrixStillGivesACopy) {
	Matrix4 m;
	m.load_scale(1, 0, 1);
	// inverse gives no sign of failure: it returns whatever set_as_inverse leaves behind. A caller
	// that must know has to use set_as_inverse and test its result.
	Matrix4 inv = m.inverse();
	Matrix4 check = m;
	EXPECT_FALSE(check.set_as_inverse());
	EXPECT_EQ(inv, check);
}

TEST(Matrix4, RigidInverseTransformUndoesTransform) {
	Matrix4 m = sample_rigid(-1.7f, Vector3(3, -1, 2), Vector3(0.5f, 8, -3));
	for (const Vector3 &p : { Vector3(1, 2, 3), Vector3(-7, 0, 0.25f), Vector3() }) {
		Vector3 q = p;
		m.transform(q);
		m.inverse_transform(q);
		EXPECT_TRUE(near_v(q, p, 1e-5f));
	}
}

TEST(Matrix4, OrthonormalizeKeepsTheXDirection) {
	Matrix4 m;
	// The y axis (1, 3, 0) loses its x part and becomes (0, 3, 0) before normalizing; z (0.5, 0.5,
	// 4) loses its x and y parts and becomes (0, 0, 4).
	m.set(2, 0, 0, 0, 1, 3, 0, 0, 0.5f, 0.5f, 4, 0, 1, 2, 3, 1);
	m.orthonormalize();
	EXPECT_TRUE(near_v(m.get_x(), Vector3(1, 0, 0)));
	EXPECT_TRUE(near_v(m.get_y(), Vector3(0, 1, 0)));
	EXPECT_TRUE(near_v(m.get_z(), Vector3(0, 0, 1)));
	EXPECT_EQ(m.get_translation(), Vector3(1, 2, 3));
	Matrix4 r = sample_rigid(0.9f, Vector3(1, 2, 3), Vector3());
	Matrix4 o = r;
	o.orthonormalize();
	// Axes that are already orthonormal come through unchanged but for rounding.
	EXPECT_TRUE(near_m(o, r, 1e-6f));
}

TEST(Matrix4, OrthonormalizeReportsANullAxis) {
	ReportCapture capture;
	Matrix4 m;
	// The y axis is now parallel to x, so nothing is left of it once its x part is removed. That
	// is reported once, and x and z still come out right.
	m.set_col(1, 2, 0, 0, 0);
	m.orthonormalize();
	EXPECT_EQ(capture.single(), "Null length in vector");
	EXPECT_EQ(m.get_x(), Vector3(1, 0, 0));
	EXPECT_EQ(m.get_z(), Vector3(0, 0, 1));
}

TEST(Matrix4, SixteenValueConstructorInStorageOrder) {
	// The constructor takes its values in the same order as the sixteen-value set, so each run of
	// four is a column, not a row.
	Matrix4 m(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(m.elements[i], i);
	}
}
