// Matrix4: projections, axis rotations, Euler angles, look-at and billboards.
#include <gtest/gtest.h>

#include "math_test_util.h"
#include "types/math/matrix4.h"

using math_test::bits;
using math_test::near_m;
using math_test::near_v;

TEST(Matrix4Projection, PerspectiveOfNinetyDegrees) {
	Matrix4 m;
	// The cotangent of half of 90 degrees is 1, and an aspect of 1 keeps it, so elements 0 and 5
	// are both 1. Depth uses (far + near) / (near - far) = 101 / -99 and 2 * far * near / (near -
	// far) = 200 / -99.
	m.set_projection(90, 1, 1, 100);
	EXPECT_NEAR(m.elements[0], 1, 1e-6);
	EXPECT_NEAR(m.elements[5], 1, 1e-6);
	EXPECT_EQ(bits(m.elements[10]), bits(-101.0f / 99.0f));
	// The -1 here with the 0 in element 15 makes w equal to -z, so points in front of the camera,
	// at negative z, get a positive w.
	EXPECT_EQ(m.elements[11], -1);
	EXPECT_EQ(bits(m.elements[14]), bits(-200.0f / 99.0f));
	EXPECT_EQ(m.elements[15], 0);
	for (int i : { 1, 2, 3, 4, 6, 7, 8, 9, 12, 13 }) {
		EXPECT_EQ(m.elements[i], 0) << i;
	}
}

TEST(Matrix4Projection, CotangentFromDoubleSineAndCosine) {
	Matrix4 m;
	m.set_projection(60, 1.3333334f, 0.1f, 100);
	// The factor is pi / 360, which takes the full angle in degrees to half of it in radians: 60
	// gives about 0.5236. Sine and cosine are rounded to float before the division, and comparing
	// bits pins that order.
	double h = 60.0f * 0.008726646259971648;
	float f = (float)cos(h) / (float)sin(h);
	EXPECT_EQ(bits(m.elements[5]), bits(f));
	EXPECT_EQ(bits(m.elements[0]), bits(f / 1.3333334f));
}

TEST(Matrix4Projection, DegenerateProjectionLeavesTheMatrix) {
	Matrix4 base;
	base.load_translate(1, 2, 3);
	struct Case {
		float fov, aspect, near_plane, far_plane;
	};
	// The rows have no depth range, no aspect and no angle, each of which would put a zero in a
	// divisor. The base is a translation, so a reset to identity would be noticed as well.
	const Case cases[] = { { 60, 1, 5, 5 }, { 60, 0, 1, 100 }, { 0, 1, 1, 100 } };
	for (const Case &c : cases) {
		Matrix4 m = base;
		m.set_projection(c.fov, c.aspect, c.near_plane, c.far_plane);
		EXPECT_EQ(m, base) << c.fov << " " << c.aspect << " " << c.near_plane << " " << c.far_plane;
	}
}

TEST(Matrix4Projection, OrthogonalMapsTheScreenCorners) {
	Matrix4 m;
	// Bottom is 480 and top is 0, so y runs down the screen: the corner (640, 0) is the upper
	// right and lands on (1, 1).
	m.set_orthogonal(0, 640, 480, 0, -1, 1);
	Vector3 a(640, 0, 0);
	m.transform(a);
	EXPECT_TRUE(near_v(a, Vector3(1, 1, 0), 1e-6f));
	Vector3 b(0, 480, 0);
	m.transform(b);
	EXPECT_TRUE(near_v(b, Vector3(-1, -1, 0), 1e-6f));
	EXPECT_EQ(m.elements[15], 1);
}

TEST(Matrix4Projection, FrustumElements) {
	Matrix4 m;
	// With near 1, the width 2 gives 2 * 1 / 2 = 1 and the height 4 gives 2 * 1 / 4 = 0.5.
	// Elements 8 and 9 are 0 because both extents are symmetric.
	m.set_frustum(-1, 1, -2, 2, 1, 10);
	EXPECT_EQ(m.elements[0], 1);
	EXPECT_EQ(m.elements[5], 0.5f);
	EXPECT_EQ(m.elements[8], 0);
	EXPECT_EQ(m.elements[9], 0);
	EXPECT_EQ(m.elements[10], -11.0f / 9.0f);
	EXPECT_EQ(m.elements[11], -1);
	EXPECT_EQ(m.elements[14], -20.0f / 9.0f);
	EXPECT_EQ(m.elements[15], 0);
	Matrix4 p;
	p.set_projection(90, 1, 1, 100);
	Matrix4 f;
	// At 90 degrees the half height is near * tan(45) = 1, so these bounds describe the same
	// volume as the projection above.
	f.set_frustum(-1, 1, -1, 1, 1, 100);
	EXPECT_TRUE(near_m(p, f, 1e-6f));
}

TEST(Matrix4Projection, AxisRotationsAreRightHanded) {
	struct Case {
		int axis;
		Vector3 in, out;
	};
	const Case cases[] = {
		{ 2, Vector3(1, 0, 0), Vector3(0, 1, 0) },
		{ 0, Vector3(0, 1, 0), Vector3(0, 0, 1) },
		{ 1, Vector3(0, 0, 1), Vector3(1, 0, 0) },
	};
	for (const Case &c : cases) {
		Matrix4 m;
		float a = (float)(M_PI / 2);
		if (c.axis == 0) {
			m.rotate_x(a);
		} else if (c.axis == 1) {
			m.rotate_y(a);
		} else {
			m.rotate_z(a);
		}
		Vector3 v = c.in;
		m.transform(v);
		EXPECT_TRUE(near_v(v, c.out, 1e-6f)) << "axis " << c.axis;
		Vector3 unit_axis;
		// Sets one component of a zero vector, giving the unit axis whose general rotation must
		// equal the dedicated method's.
		unit_axis.set(c.axis, 1);
		Matrix4 r;
		r.load_rotate(unit_axis, a);
		EXPECT_TRUE(near_m(r, m, 1e-6f)) << "axis " << c.axis;
	}
}

TEST(Matrix4Projection, RotationUsesFloatSineAndCosine) {
	Matrix4 m;
	m.rotate_z(0.5f);
	float c = (float)cos(0.5f);
	float s = (float)sin(0.5f);
	// Elements are stored by column, so the first column is (c, s) and the negated sine opens the
	// second.
	EXPECT_EQ(bits(m.elements[0]), bits(c));
	EXPECT_EQ(bits(m.elements[1]), bits(s));
	EXPECT_EQ(bits(m.elements[4]), bits(-s));
}

TEST(Matrix4Projection, RotateMultipliesOnTheRight) {
	Matrix4 m;
	m.load_translate(1, 2, 3);
	m.rotate(Vector3(0, 0, 1), (float)(M_PI / 2));
	Vector3 v(1, 0, 0);
	m.transform(v);
	// The vector is turned first, to (0, 1, 0), and then moved by (1, 2, 3). Multiplying on the
	// left would turn the translation too and give (-2, 2, 3).
	EXPECT_TRUE(near_v(v, Vector3(1, 3, 3), 1e-6f));
}

TEST(Matrix4Projection, QuaternionMatrix) {
	Quat q(Vector3(0, 0, 1), (float)(M_PI / 2));
	Matrix4 m(q);
	Vector3 v(1, 0, 0);
	m.transform(v);
	// This is the opposite sense to rotate_z, which takes x to +y for the same angle.
	EXPECT_TRUE(near_v(v, Vector3(0, -1, 0), 1e-6f));
	Matrix4 n;
	n.load_translate(0, 0, 1);
	n.rotate(q);
	EXPECT_TRUE(near_m(n, Matrix4(q) * [] {
		Matrix4 t;
		t.load_translate(0, 0, 1);
		return t;
	}(), 1e-6f));
	// Not normalised: a scaled quaternion scales the matrix by its squared length.
	Matrix4 twice(Quat(0, 0, 0, 2));
	EXPECT_EQ(twice.elements[0], 4);
	EXPECT_EQ(twice.elements[15], 1);
}

TEST(Matrix4Projection, EulerRotationIsRxRyRz) {
	Vector3 e(0.3f, -0.5f, 1.2f);
	Matrix4 m;
	m.load_rotate_euler(e);
	Matrix4 expected;
	// Each call multiplies on the right, so the product is Rx * Ry * Rz and a vector is turned
	// about z first.
	expected.rotate_x(e.x);
	expected.rotate_y(e.y);
	expected.rotate_z(e.z);
	EXPECT_EQ(m, expected);
	Matrix4 t;
	t.load_translate(1, 1, 1);
	Matrix4 t2 = t;
	t.rotate_euler(e);
	EXPECT_EQ(t, t2 * m);
}

TEST(Matrix4Projection, EulerRoundTrip) {
	// The first angle stays within pi / 2 of zero in each row (1.5 comes closest); beyond that,
	// another triple describes the same rotation and the round trip could not return the input.
	const float cases[][3] = { { 0.1f, 0.2f, 0.3f }, { -1.2f, 2.5f, -3.0f }, { 1.5f, -0.1f, 0.7f }, { 0, 0, 0 } };
	for (const auto &c : cases) {
		Matrix4 m;
		m.set_euler_rotation(c[0], c[1], c[2]);
		float a, b, cc;
		EXPECT_TRUE(m.get_euler_rotation(a, b, cc));
		EXPECT_NEAR(a, c[0], 1e-5) << c[0];
		EXPECT_NEAR(b, c[1], 1e-5) << c[1];
		EXPECT_NEAR(cc, c[2], 1e-5) << c[2];
	}
}

TEST(Matrix4Projection, EulerRotationIsTheTransposeOfRxRyRz) {
	Matrix4 m;
	m.set_euler_rotation(0.4f, -0.2f, 0.9f);
	Matrix4 t;
	// The first argument turns about y and the second about x, hence the swapped values here.
	t.rotate_x(-0.2f);
	t.rotate_y(0.4f);
	t.rotate_z(0.9f);
	t.transpose();
	EXPECT_TRUE(near_m(m, t, 1e-6f));
}

TEST(Matrix4Projection, EulerPoles) {
	Matrix4 m;
	// Element 2 is the sine of the first angle. At 1 the other two angles turn about the same line
	// and cannot be told apart, so the third is reported as 0 and the result is false. Starting
	// from 9 shows that the outputs are written even then.
	m.set(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1);
	float a = 9, b = 9, c = 9;
	EXPECT_FALSE(m.get_euler_rotation(a, b, c));
	EXPECT_EQ(c, 0);
	EXPECT_NEAR(a, M_PI / 2, 1e-6);
	EXPECT_EQ(b, 0);
	Matrix4 s;
	s.set(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1);
	EXPECT_FALSE(s.get_euler_rotation(a, b, c));
	EXPECT_EQ(c, 0);
	EXPECT_NEAR(a, -M_PI / 2, 1e-6);
}

TEST(Matrix4Projection, LookAt) {
	Matrix4 m;
	// The result is the camera's placement in the world, not a view matrix: z points from the
	// target back to the eye, so this camera is only translated.
	m.set_lookat(Vector3(0, 0, 5), Vector3(0, 0, 0), Vector3(0, 1, 0));
	Matrix4 expected;
	expected.load_translate(0, 0, 5);
	EXPECT_EQ(m, expected);
	Matrix4 side;
	side.set_lookat(Vector3(3, 0, 0), Vector3(0, 0, 0), Vector3(0, 2, 0));
	EXPECT_TRUE(near_v(side.get_z(), Vector3(1, 0, 0)));
	// The x axis is up cross z: (0, 1, 0) x (1, 0, 0) = (0, 0, -1). The up vector's length of 2
	// must not show in any axis.
	EXPECT_TRUE(near_v(side.get_x(), Vector3(0, 0, -1)));
	EXPECT_TRUE(near_v(side.get_y(), Vector3(0, 1, 0)));
	EXPECT_EQ(side.elements[3], 0);
	EXPECT_EQ(side.elements[15], 1);
}

TEST(Matrix4Projection, SphericalBillboardTakesTheCameraOrientation) {
	Matrix4 camera;
	camera.set_lookat(Vector3(0, 0, 10), Vector3(3, 0, 0), Vector3(0, 1, 0));
	Matrix4 view = camera.inverse();
	Matrix4 object;
	object.load_translate(3, 0, 0);
	// This turn must vanish from the billboard, which keeps only the object's position.
	object.rotate_x(1.0f);
	Matrix4 b;
	b.set_spherical_billboard(view, object);
	EXPECT_TRUE(near_v(b.get_x(), camera.get_x()));
	EXPECT_TRUE(near_v(b.get_z(), camera.get_z()));
	EXPECT_EQ(b.get_translation(), Vector3(3, 0, 0));
	Matrix4 c;
	c.set_spherical_billboard(view, object, &camera);
	EXPECT_TRUE(near_m(b, c, 1e-5f));
	Vector3 scale(1, 2, 1);
	Matrix4 s;
	s.set_spherical_billboard(view, object, &camera, &scale);
	// A given scale is multiplied by the distance from camera to object, here the square root of 3
	// * 3 + 10 * 10, about 10.44, so y is about 20.88 long.
	float k = (view * object).get_translation().length();
	EXPECT_NEAR(s.get_y().length(), 2 * k, 1e-4);
	EXPECT_NEAR(s.get_x().length(), k, 1e-4);
}

TEST(Matrix4Projection, CylindricalBillboardTurnsAboutTheObjectUp) {
	Matrix4 camera;
	camera.load_translate(5, 7, 0);
	Matrix4 view = camera.inverse();
	Matrix4 object;
	object.load_translate(0, 0, 0);
	object.scale(2, 3, 2);
	Matrix4 b;
	b.set_cylindrical_billboard(view, object);
	EXPECT_TRUE(near_v(b.get_y(), Vector3(0, 3, 0)));
	// The camera's height of 7 is ignored: the direction (5, 0, 0) is normalised and then takes
	// the object's z scale of 2. The up axis keeps its own scale of 3.
	EXPECT_TRUE(near_v(b.get_z(), Vector3(2, 0, 0)));
	EXPECT_TRUE(near_v(b.get_x(), Vector3(0, 0, -2)));
	EXPECT_EQ(b.get_translation(), Vector3());
	// Camera straight above: nothing to turn toward.
	Matrix4 above;
	above.load_translate(0, 9, 0);
	Matrix4 a;
	a.set_cylindrical_billboard(above.inverse(), object, &above);
	EXPECT_EQ(a, object);
}

TEST(Matrix4Projection, RotatedVectorAndRoll) {
	struct Case {
		Vector3 from, to;
	};
	// The last three rows are parallel or opposite vectors, whose cross product is zero and gives
	// no rotation axis. Lengths other than 1 check that only directions count.
	const Case cases[] = {
		{ Vector3(1, 0, 0), Vector3(0, 1, 0) },
		{ Vector3(0, 0, 2), Vector3(1, 1, 1) },
		{ Vector3(1, 0, 0), Vector3(3, 0, 0) },
		{ Vector3(1, 0, 0), Vector3(-1, 0, 0) },
		{ Vector3(0, 0, 1), Vector3(0, 0, -4) },
	};
	for (const Case &c : cases) {
		Matrix4 m;
		m.rebuild_from_rotated_vector_and_roll(c.from, c.to, 0.7f);
		Vector3 v = c.from.get_normalized();
		m.transform(v);
		// The roll turns about the target direction, so it must not move the mapped vector.
		EXPECT_TRUE(near_v(v, c.to.get_normalized(), 1e-5f)) << c.to.x << " " << c.to.y << " " << c.to.z;
		EXPECT_NEAR(m.get_x().length(), 1, 1e-5);
		EXPECT_NEAR(m.get_y().length(), 1, 1e-5);
	}
}
