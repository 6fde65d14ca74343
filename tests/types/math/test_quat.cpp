// Quat: products, normalisation, inverse, interpolation and the matrix round trip.
#include <gtest/gtest.h>

#include "math_test_util.h"
#include "types/math/matrix4.h"

using math_test::bits;
using math_test::near_m;
using math_test::near_q;
using math_test::near_v;

namespace {

// The set mixes the identity, axes that are not unit length, a negative angle and angles close to
// pi, where w is near 0. The last one, 6.0, has w = cos(3), about -0.99, so sign handling is
// exercised too.
const Quat samples[] = {
	Quat(0, 0, 0, 1),
	Quat(Vector3(0, 0, 1), 1.5707964f),
	Quat(Vector3(1, 2, 3), 0.4f),
	Quat(Vector3(-1, 0.5f, 0.25f), 2.8f),
	Quat(Vector3(0, 1, 0), 3.1f),
	Quat(Vector3(1, 0, 0), -3.0f),
	Quat(Vector3(0.3f, -0.2f, 0.9f), 6.0f),
};

} // namespace

TEST(Quat, LayoutAndIdentity) {
	EXPECT_EQ(sizeof(Quat), 16u);
	// A default Quat is the identity with w = 1, not four zeros; load_zero is the way to get
	// those.
	Quat q;
	EXPECT_TRUE(q.is_identity());
	EXPECT_EQ(q, Quat(0, 0, 0, 1));
	const float *f = &q.x;
	EXPECT_EQ(f[3], 1);
	q.load_zero();
	EXPECT_TRUE(q.is_zero());
}

TEST(Quat, AxisAngleTurnsByTheNegatedAngle) {
	Quat q;
	q.set(Vector3(0, 0, 1), (float)(M_PI / 2));
	// The stored values use half the negated angle: z = sin(-pi / 4) and w = cos(pi / 4). That
	// turns the x axis to -y.
	EXPECT_TRUE(near_q(q, Quat(0, 0, -0.70710678f, 0.70710678f)));
	Vector3 v(1, 0, 0);
	q.transform(v);
	EXPECT_TRUE(near_v(v, Vector3(0, -1, 0), 1e-6f));
	// The axis length divides out.
	Quat r(Vector3(0, 0, 5), (float)(M_PI / 2));
	EXPECT_TRUE(near_q(r, q, 1e-7f));
}

TEST(Quat, ZeroLengthGivesTheIdentity) {
	Quat z(0, 0, 0, 0);
	// normalize works in place, so it runs on a copy and z stays zero for the checks below.
	EXPECT_TRUE(Quat(z).normalize().is_identity());
	EXPECT_TRUE(z.inverse().is_identity());
	EXPECT_TRUE(z.get_negated().is_identity());
	Quat a;
	a.set(Vector3(), 1.0f);
	EXPECT_TRUE(a.is_identity());
	// An axis this short counts as zero, so its direction is not scaled up into an arbitrary
	// rotation.
	a.set(Vector3(0, 0.0000009f, 0), 1.0f);
	EXPECT_TRUE(a.is_identity());
}

TEST(Quat, ProductFormsAgree) {
	for (const Quat &q : samples) {
		for (const Quat &r : samples) {
			Quat a = q;
			// The in-place product must read its old components before overwriting them, or it
			// would differ from the three-operand form.
			a.mul(r);
			Quat b;
			b.mul(q, r);
			Quat c = q * r;
			Quat d = q;
			d *= r;
			EXPECT_EQ(a, b);
			EXPECT_EQ(a, c);
			EXPECT_EQ(a, d);
		}
	}
	// i j = k in the Hamilton product.
	EXPECT_EQ(Quat(1, 0, 0, 0) * Quat(0, 1, 0, 0), Quat(0, 0, 1, 0));
	// Swapping the factors flips the sign, so the order of a product matters.
	EXPECT_EQ(Quat(0, 1, 0, 0) * Quat(1, 0, 0, 0), Quat(0, 0, -1, 0));
}

TEST(Quat, ProductComposesRotations) {
	Quat q = samples[2];
	Quat r = samples[3];
	Matrix4 m(q * r);
	// The matrix product keeps the same factor order as the quaternion product.
	EXPECT_TRUE(near_m(m, Matrix4(q) * Matrix4(r), 1e-5f));
}

TEST(Quat, InverseAndNegation) {
	for (const Quat &q : samples) {
		Quat p = q * q.inverse();
		EXPECT_TRUE(near_q(p, Quat(), 1e-6f));
		// Unary minus is the inverse rotation, not a sign change of all four components; neg()
		// does that.
		EXPECT_TRUE(near_q(-q, q.inverse(), 1e-6f));
	}
	Quat s(0, 0, 0, 2);
	// The inverse is scaled to unit length: w = 2 gives 1, not the algebraic 0.5.
	EXPECT_EQ(s.inverse(), Quat(-0.0f, -0.0f, -0.0f, 1));
	EXPECT_TRUE(near_q(Quat(2, 0, 0, 0).get_negated(), Quat(-1, 0, 0, 0)));
	Quat n(1, -2, 3, -4);
	// These calls change n in place and build on each other: neg flips all four signs, cnj then
	// flips only x, y and z.
	n.neg();
	EXPECT_EQ(n, Quat(-1, 2, -3, 4));
	n.cnj();
	EXPECT_EQ(n, Quat(1, -2, 3, 4));
	n.abs();
	EXPECT_EQ(n, Quat(1, 2, 3, 4));
}

TEST(Quat, ArithmeticWithNumbersTouchesAllFour) {
	Quat q(1, 2, 3, 4);
	EXPECT_EQ(q + 1, Quat(2, 3, 4, 5));
	EXPECT_EQ(q - 1, Quat(0, 1, 2, 3));
	EXPECT_EQ(q * 2, Quat(2, 4, 6, 8));
	EXPECT_EQ(q + Quat(1, 1, 1, 1), Quat(2, 3, 4, 5));
	EXPECT_EQ(q - Quat(1, 1, 1, 1), Quat(0, 1, 2, 3));
	EXPECT_EQ(q.squared(), 30);
	// The root is taken in double and then rounded to float, and the comparison is exact to the
	// bit.
	EXPECT_EQ(bits(q.length()), bits((float)sqrt(30.0)));
	EXPECT_EQ(q.dot(Quat(1, 1, 1, 1)), 10);
	Quat r;
	r.add(q, q);
	EXPECT_EQ(r, Quat(2, 4, 6, 8));
	// r is both an operand and the destination, so overlapping arguments have to work.
	r.sub(r, q);
	EXPECT_EQ(r, q);
	EXPECT_EQ(q.scalar(5), q);
}

TEST(Quat, MatrixRoundTrip) {
	for (const Quat &q : samples) {
		// The braces keep this a variable; with parentheses the line would declare a function.
		Quat back{ Matrix4(q) };
		bool same = near_q(back, q, 2e-6f);
		// q and its negation describe the same rotation and give the same matrix, so the sign
		// cannot be recovered and either is accepted.
		bool negated = near_q(back, Quat(q).neg(), 2e-6f);
		EXPECT_TRUE(same || negated) << q.x << " " << q.y << " " << q.z << " " << q.w;
	}
}

TEST(Quat, MatrixToQuatToMatrix) {
	Matrix4 m;
	m.rotate_x(2.9f);
	m.rotate_y(-1.1f);
	m.rotate_z(0.3f);
	Quat q(m);
	EXPECT_TRUE(near_m(Matrix4(q), m, 1e-5f));
}

TEST(Quat, SlerpTakesTheShorterWayAndIsNotNormalised) {
	Quat q = samples[3];
	// The two ends are the same rotation with opposite signs, so the shorter way has no distance
	// to cover and even t = 1 gives q rather than neg.
	Quat neg = Quat(q).neg();
	for (float t : { 0.0f, 0.3f, 0.5f, 1.0f }) {
		Quat s;
		s.slerp(q, neg, t);
		EXPECT_TRUE(near_q(s, q, 1e-6f)) << t;
	}
	Quat half;
	half.slerp(Quat(), Quat(Vector3(0, 0, 1), (float)(M_PI / 2)), 0.5f);
	EXPECT_TRUE(near_q(half, Quat(Vector3(0, 0, 1), (float)(M_PI / 4)), 1e-6f));
	EXPECT_NEAR(half.length(), 1, 1e-6);
	Quat a(1, 0, 0, 0), b(0, 1, 0, 0);
	Quat s;
	// The ends are at right angles, so both weights are sin(45°) / sin(90°), about 0.7071.
	s.slerp(a, b, 0.5f);
	EXPECT_TRUE(near_q(s, Quat(0.70710678f, 0.70710678f, 0, 0)));
	// Nearly equal ends use plain linear weights.
	Quat l;
	l.slerp(Quat(0, 0, 0, 2), Quat(0, 0, 0, 2), 0.25f);
	// Both ends have length 2 and so does the result, which shows that nothing is normalised on
	// the way.
	EXPECT_EQ(l, Quat(0, 0, 0, 0.75f * 2 + 0.25f * 2));
	Quat self = samples[2];
	// The one-ended form starts from the object itself, so t = 0 must leave it where it was.
	self.slerp(samples[3], 0.0f);
	EXPECT_TRUE(near_q(self, samples[2], 1e-6f));
}

TEST(Quat, BlendMatchesSlerpByAnotherRoute) {
	for (const Quat &q : samples) {
		for (const Quat &r : samples) {
			for (float t : { 0.2f, 0.5f, 0.9f }) {
				Quat s, b;
				// Pairs of equal samples have no angle to divide by, and pairs with a negative dot
				// product need both methods to choose the same way round.
				s.slerp(q, r, t);
				b.blend(q, r, t);
				EXPECT_TRUE(near_q(s, b, 1e-5f));
			}
		}
	}
}

TEST(Quat, LnAndExp) {
	// The identity has no axis, so ln must give zeros instead of dividing by a zero sine, and exp
	// must turn zeros back into the identity.
	EXPECT_EQ(Quat().ln(), Quat(0, 0, 0, 0));
	EXPECT_EQ(Quat(0, 0, 0, 0).exp(), Quat());
	Quat q(Vector3(1, 2, 2), 1.2f);
	EXPECT_TRUE(near_q(q.ln().exp(), q, 1e-6f));
	Quat l = q.ln();
	EXPECT_EQ(l.w, 0);
	// The vector part of ln has the length of the half angle, 1.2 / 2 = 0.6; the axis length of 3
	// has no effect.
	EXPECT_NEAR(Vector3(l.x, l.y, l.z).length(), 0.6f, 1e-6);
}

TEST(Quat, EulerAnglesOfRzRyRx) {
	// b stays within a quarter turn either way, which keeps the three angles unique and lets them
	// be compared directly.
	const float a = 0.3f, b = -0.6f, c = 1.1f;
	Matrix4 m;
	m.rotate_z(c);
	m.rotate_y(b);
	m.rotate_x(a);
	Quat q(m);
	float ra, rb, rc;
	q.get_euler_angles(ra, rb, rc);
	EXPECT_NEAR(ra, a, 1e-5);
	EXPECT_NEAR(rb, b, 1e-5);
	EXPECT_NEAR(rc, c, 1e-5);
}

TEST(Quat, AxesAndSetFromAxes) {
	Quat q = samples[2];
	Vector3 x, y, z;
	q.get_axes(x, y, z);
	Matrix4 m(q);
	// The axes are compared exactly, so get_axes has to produce the same floats as the matrix
	// conversion.
	EXPECT_EQ(x, m.get_x());
	EXPECT_EQ(y, m.get_y());
	EXPECT_EQ(z, m.get_z());
	Quat r;
	r.set_from_axes(x, y, z);
	EXPECT_TRUE(near_q(r, q, 2e-6f) || near_q(r, Quat(q).neg(), 2e-6f));
}

TEST(Quat, TrackballHeight) {
	EXPECT_NEAR(Quat::project_to_sphere(1, 0, 0), 1, 1e-6);
	// Close to the centre the height is that of the sphere: sqrt(1 - 0.25) for a distance of 0.5.
	EXPECT_NEAR(Quat::project_to_sphere(1, 0.5f, 0), sqrt(0.75), 1e-6);
	// Past r / sqrt 2 the hyperbolic sheet: (r / sqrt 2)^2 / d.
	EXPECT_NEAR(Quat::project_to_sphere(1, 2, 0), 0.25, 1e-6);
}
