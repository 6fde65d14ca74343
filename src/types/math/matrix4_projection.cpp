// Matrix4: projections, rotations, Euler angles, look-at and billboards.
#include "types/math/matrix4.h"

// Maps the view volume to -1..1 on each axis after division by w, which element 11 makes -z. With
// near 1 and far 3, elements 10 and 14 are -2 and -3: z = -1 gives -1 / 1 = -1 and z = -3 gives 3
// / 3 = 1. The two bounds of each pair must differ, as their differences are divisors.
void Matrix4::set_frustum(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far) {
	load_zero();
	real_t *m = elements;
	m[0] = 2 * p_near / (p_right - p_left);
	m[5] = 2 * p_near / (p_top - p_bottom);
	m[8] = (p_right + p_left) / (p_right - p_left);
	m[9] = (p_top + p_bottom) / (p_top - p_bottom);
	m[10] = -(p_far + p_near) / (p_far - p_near);
	m[11] = -1;
	m[14] = -2 * p_far * p_near / (p_far - p_near);
}

void Matrix4::set_projection(real_t p_fov_y, real_t p_aspect, real_t p_near, real_t p_far) {
	// Half the field of view, in radians.
	double h = p_fov_y * (Math_PI / 360.0);
	real_t depth = p_far - p_near;
	real_t sine = (real_t)Math::sin(h);
	// Tested before load_identity, so the early return keeps the old matrix.
	if (depth == 0 || sine == 0 || p_aspect == 0) {
		return;
	}
	// The cotangent of the half angle: 90 degrees gives 1, and an aspect of 2 then gives 0.5 for
	// x.
	real_t f = (real_t)Math::cos(h) / sine;
	load_identity();
	real_t *m = elements;
	m[0] = f / p_aspect;
	m[5] = f;
	m[10] = -(p_far + p_near) / depth;
	m[11] = -1;
	m[14] = -2 * p_far * p_near / depth;
	// Clears the 1 left by load_identity; otherwise w would be 1 - z instead of -z.
	m[15] = 0;
}

// Here w stays 1 for points, so depth does not change their size on screen. Left 0 and right 800
// give the factor 0.0025 and the offset -1, which takes x = 800 to 1.
void Matrix4::set_orthogonal(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far) {
	load_zero();
	real_t *m = elements;
	m[0] = 2 / (p_right - p_left);
	m[5] = 2 / (p_top - p_bottom);
	m[10] = -2 / (p_far - p_near);
	m[12] = -(p_right + p_left) / (p_right - p_left);
	m[13] = -(p_top + p_bottom) / (p_top - p_bottom);
	m[14] = -(p_far + p_near) / (p_far - p_near);
	m[15] = 1;
}

// Columns a and b become c.A + s.B and -s.A + c.B (all four rows).
static void rotate_columns(real_t *p_e, int p_a, int p_b, real_t p_angle) {
	real_t c = (real_t)Math::cos(p_angle);
	real_t s = (real_t)Math::sin(p_angle);
	real_t *a = &p_e[p_a * 4];
	real_t *b = &p_e[p_b * 4];
	for (int row = 0; row < 4; row++) {
		real_t va = a[row];
		real_t vb = b[row];
		a[row] = c * va + s * vb;
		b[row] = -s * va + c * vb;
	}
}

void Matrix4::rotate_x(real_t p_angle) {
	rotate_columns(elements, 1, 2, p_angle);
}

void Matrix4::rotate_y(real_t p_angle) {
	// Column 0 = c X - s Z, column 2 = s X + c Z: the pair (Z, X) in the common form.
	rotate_columns(elements, 2, 0, p_angle);
}

void Matrix4::rotate_z(real_t p_angle) {
	rotate_columns(elements, 0, 1, p_angle);
}

// A quarter turn about (0, 0, 1) gives m[1] = 1 and m[4] = -1, so X turns into Y. The terms form a
// rotation only for an axis of unit length.
void Matrix4::load_rotate(const Vector3 &p_axis, real_t p_angle) {
	real_t x = p_axis.x;
	real_t y = p_axis.y;
	real_t z = p_axis.z;
	real_t c = (real_t)Math::cos(p_angle);
	real_t s = (real_t)Math::sin(p_angle);
	double t = 1.0 - c;
	load_identity();
	real_t *m = elements;
	m[0] = x * x + (1 - x * x) * c;
	m[1] = x * y * t + z * s;
	m[2] = x * z * t - y * s;
	m[4] = x * y * t - z * s;
	m[5] = y * y + (1 - y * y) * c;
	m[6] = y * z * t + x * s;
	m[8] = x * z * t + y * s;
	m[9] = y * z * t - x * s;
	m[10] = z * z + (1 - z * z) * c;
}

void Matrix4::rotate(const Vector3 &p_axis, real_t p_angle) {
	Matrix4 r;
	r.load_rotate(p_axis, p_angle);
	mul(r);
}

// The matrix grows with the squared length of the quaternion: (0, 0, 0, 2) puts 4 on the first
// three diagonal elements.
void Matrix4::load_rotate(const Quat &p_q) {
	real_t x = p_q.x;
	real_t y = p_q.y;
	real_t z = p_q.z;
	real_t w = p_q.w;
	load_identity();
	real_t *m = elements;
	m[0] = x * x - y * y - z * z + w * w;
	m[5] = y * y - x * x - z * z + w * w;
	m[10] = z * z - x * x - y * y + w * w;
	m[1] = 2 * (x * y + z * w);
	m[4] = 2 * (x * y - z * w);
	m[2] = 2 * (x * z - y * w);
	m[8] = 2 * (x * z + y * w);
	m[6] = 2 * (y * z + x * w);
	m[9] = 2 * (y * z - x * w);
}

void Matrix4::rotate(const Quat &p_q) {
	mul(Matrix4(p_q));
}

void Matrix4::load_rotate_euler(const Vector3 &p_euler) {
	load_identity();
	rotate_euler(p_euler);
}

void Matrix4::rotate_euler(const Vector3 &p_euler) {
	rotate_x(p_euler.x);
	rotate_y(p_euler.y);
	rotate_z(p_euler.z);
}

void Matrix4::set_euler_rotation(real_t p_a, real_t p_b, real_t p_c) {
	load_identity();
	rotate_z(-p_c);
	rotate_y(-p_a);
	rotate_x(-p_b);
}

// In a matrix from set_euler_rotation, m[2] is sin a, and the elements used for b and c share the
// factor cos a, which is positive between the poles and cancels in atan2. At the poles that factor
// is 0 and only b + c (upper) or b - c (lower) can be told, so r_b takes it whole.
bool Matrix4::get_euler_rotation(real_t &r_a, real_t &r_b, real_t &r_c) const {
	const real_t *m = elements;
	r_a = (real_t)Math::asin(m[2]);
	// In single precision asin(1) rounds to about 1.57079637, just above this constant, so an
	// exact pole passes the test.
	if (r_a >= 1.5707963267948966) {
		r_b = (real_t)Math::atan2(m[4], m[5]);
		r_c = 0;
		return false;
	}
	if (r_a > -1.5707963267948966) {
		r_b = (real_t)Math::atan2(-m[6], m[10]);
		r_c = (real_t)Math::atan2(-m[1], m[0]);
		return true;
	}
	r_b = (real_t)-Math::atan2(m[4], m[5]);
	r_c = 0;
	return false;
}

// Z points from the target back to the eye, because the camera looks along -Z. p_up must not be
// parallel to it, or the cross product leaves no X axis.
void Matrix4::set_lookat(const Vector3 &p_eye, const Vector3 &p_target, const Vector3 &p_up) {
	Vector3 z = p_eye - p_target;
	z.normalize();
	Vector3 x = Vector3::cross(p_up, z);
	// y from the not yet normalised x.
	Vector3 y = Vector3::cross(z, x);
	x.normalize();
	y.normalize();
	set(x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, p_eye.x, p_eye.y, p_eye.z, 1);
}

void Matrix4::rebuild_from_rotated_vector_and_roll(const Vector3 &p_from, const Vector3 &p_to, real_t p_roll) {
	Vector3 from = p_from.get_normalized();
	Vector3 to = p_to.get_normalized();
	Matrix4 roll;
	if (!to.is_zero()) {
		roll.load_rotate(to, p_roll);
	}
	Matrix4 align;
	Vector3 axis = Vector3::cross(from, to);
	real_t axis_len = axis.length();
	real_t c = from.dot(to);
	// Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN.
	if (c > 1) {
		c = 1;
	} else if (c < -1) {
		c = -1;
	}
	if (axis_len > 0.000001) {
		align.load_rotate(axis / axis_len, (real_t)Math::acos(c));
	} else if (c < 0) {
		// Opposite vectors: half a turn about any axis across them.
		align.load_rotate(from.get_orthogonal_vector().get_normalized(), (real_t)Math_PI);
	}
	// Parallel vectors, or a zero one: no alignment.
	mul(roll, align);
}

void Matrix4::set_spherical_billboard(const Matrix4 &p_view, const Matrix4 &p_object, const Matrix4 *p_view_inverse,
		const Vector3 *p_scale) {
	if (p_view_inverse) {
		*this = *p_view_inverse;
	} else {
		*this = p_view;
		set_as_inverse();
	}
	// Takes the object's place after the view's inverse has filled the matrix. As this matrix is
	// overwritten first, p_object must not refer to it.
	for (int i = 12; i < 16; i++) {
		elements[i] = p_object.elements[i];
	}
	if (p_scale) {
		// k is the object's distance from the camera, so doubling the distance doubles the size
		// and cancels the shrinking by perspective.
		real_t k = (p_view * p_object).get_translation().length();
		scale(k * p_scale->x, k * p_scale->y, k * p_scale->z);
	}
}

void Matrix4::set_cylindrical_billboard(const Matrix4 &p_view, const Matrix4 &p_object, const Matrix4 *p_view_inverse) {
	Vector3 camera = p_view_inverse ? p_view_inverse->get_translation() : p_view.inverse().get_translation();
	Vector3 place = p_object.get_translation();
	Vector3 up = p_object.get_y();
	Vector3 up_dir = up.get_normalized();
	Vector3 facing = camera - place;
	// Removes the part along the Y axis, so the object turns without tilting: with Y up, an offset
	// of (3, 4, 0) becomes (3, 0, 0).
	facing -= up_dir * facing.dot(up_dir);
	*this = p_object;
	if (up_dir.is_zero() || facing.length() == 0) {
		// No axis to turn about, or the camera is on it: keep the object's own turn.
		return;
	}
	facing.normalize();
	Vector3 side = Vector3::cross(up_dir, facing);
	Vector3 z = facing * p_object.get_z().length();
	Vector3 x = side * p_object.get_x().length();
	set_col(0, x.x, x.y, x.z, 0);
	set_col(1, up.x, up.y, up.z, 0);
	set_col(2, z.x, z.y, z.z, 0);
	elements[15] = 1;
}
