// Quat: products, normalisation, interpolation and conversion from a matrix.
#include "types/math/quat.h"

#include "types/math/matrix4.h"
#include "types/string/rstring.h"

// Quaternions and axes shorter than this count as zero.
static const double QUAT_ZERO_LENGTH = 0.000001;

Quat::Quat(const Matrix4 &p_matrix) {
	set(p_matrix);
}

void Quat::set(const Vector3 &p_axis, real_t p_angle) {
	real_t len = p_axis.length();
	if (len < QUAT_ZERO_LENGTH) {
		load_identity();
		return;
	}
	// The angle is negated, so a quarter turn about (0, 0, 2) gives z = -0.7071 and w = 0.7071;
	// dividing by len lets the axis have any length.
	double half = -p_angle / 2.0;
	double s = Math::sin(half);
	x = (real_t)(p_axis.x * s / len);
	y = (real_t)(p_axis.y * s / len);
	z = (real_t)(p_axis.z * s / len);
	w = (real_t)Math::cos(half);
}

// Expects a pure rotation in the upper 3 by 3 part. There trace + 1 equals 4w², so a positive
// trace means w is large enough to divide by.
void Quat::set(const Matrix4 &p_matrix) {
	const real_t *m = p_matrix.elements;
	real_t trace = m[0] + m[5] + m[10];
	if (trace > 0) {
		real_t s = (real_t)Math::sqrt(trace + 1.0);
		w = s / 2;
		s = 0.5 / s;
		x = (m[6] - m[9]) * s;
		y = (m[8] - m[2]) * s;
		z = (m[1] - m[4]) * s;
		return;
	}
	// With w small or zero, start from the largest diagonal element, whose component is then the
	// largest of x, y and z. A half turn about z has the diagonal -1, -1, 1, so i = 2, s = 2, z =
	// 1 and w = 0.
	int i = 0;
	if (m[5] > m[0]) {
		i = 1;
	}
	if (m[10] > m[5 * i]) {
		i = 2;
	}
	// j and k follow i in cyclic order; swapping them would flip the sign of w.
	int j = (i + 1) % 3;
	int k = (j + 1) % 3;
	real_t s = (real_t)Math::sqrt(m[5 * i] - (m[5 * j] + m[5 * k]) + 1.0);
	if (Math::absd(s) < QUAT_ZERO_LENGTH) {
		load_identity();
		return;
	}
	real_t q[3];
	q[i] = s / 2;
	s = 0.5 / s;
	w = (m[4 * j + k] - m[4 * k + j]) * s;
	q[j] = (m[4 * i + j] + m[4 * j + i]) * s;
	q[k] = (m[4 * i + k] + m[4 * k + i]) * s;
	x = q[0];
	y = q[1];
	z = q[2];
}

Quat &Quat::mul(const Quat &p_a, const Quat &p_b) {
	// All four results are held in locals first, so p_a or p_b may be this quaternion.
	real_t nx = p_a.w * p_b.x + p_a.x * p_b.w + p_a.y * p_b.z - p_a.z * p_b.y;
	real_t ny = p_a.w * p_b.y + p_a.y * p_b.w + p_a.z * p_b.x - p_a.x * p_b.z;
	real_t nz = p_a.w * p_b.z + p_a.z * p_b.w + p_a.x * p_b.y - p_a.y * p_b.x;
	real_t nw = p_a.w * p_b.w - p_a.x * p_b.x - p_a.y * p_b.y - p_a.z * p_b.z;
	set(nx, ny, nz, nw);
	return *this;
}

Quat &Quat::normalize() {
	real_t len = length();
	if (len < QUAT_ZERO_LENGTH) {
		load_identity();
		return *this;
	}
	set(x / len, y / len, z / len, w / len);
	return *this;
}

Quat &Quat::set_as_inverse() {
	// Flipping the vector part and scaling to unit length gives the inverse of a unit quaternion.
	real_t len = length();
	if (len < QUAT_ZERO_LENGTH) {
		load_identity();
		return *this;
	}
	set(-x / len, -y / len, -z / len, w / len);
	return *this;
}

Quat Quat::inverse() const {
	Quat q = *this;
	q.set_as_inverse();
	return q;
}

Quat Quat::get_negated() const {
	Quat q = *this;
	q.normalize();
	q.cnj();
	q.normalize();
	return q;
}

// Meant for unit quaternions: the vector part is scaled to half the rotation angle. (0, 0, 1, 0)
// becomes (0, 0, 1.5708, 0), which exp() turns back.
Quat Quat::ln() const {
	real_t len = (real_t)Math::sqrt(x * x + y * y + z * z);
	real_t k = 0;
	if (Math::absd(len) >= QUAT_ZERO_LENGTH) {
		k = (real_t)(Math::atan2(len, w) / len);
	}
	return Quat(k * x, k * y, k * z, 0);
}

Quat Quat::exp() const {
	real_t theta = (real_t)Math::sqrt(x * x + y * y + z * z);
	// sin(theta) / theta tends to 1 as theta nears 0, hence the default. The stored w is ignored.
	real_t k = 1;
	if (Math::absd(theta) >= QUAT_ZERO_LENGTH) {
		k = (real_t)(Math::sin(theta) / theta);
	}
	return Quat(k * x, k * y, k * z, (real_t)Math::cos(theta));
}

// this = w0.a + w1.b
static void weighted_sum(Quat &r_q, const Quat &p_a, real_t p_w0, const Quat &p_b, real_t p_w1) {
	r_q.set(p_w0 * p_a.x + p_w1 * p_b.x, p_w0 * p_a.y + p_w1 * p_b.y, p_w0 * p_a.z + p_w1 * p_b.z,
			p_w0 * p_a.w + p_w1 * p_b.w);
}

Quat &Quat::slerp(const Quat &p_a, const Quat &p_b, real_t p_t) {
	Quat b = p_b;
	real_t d = p_a.dot(b);
	// q and -q are the same rotation, so flipping the copy of b takes the shorter arc.
	if (d < 0) {
		b.neg();
		d = -d;
	}
	real_t w0;
	real_t w1;
	// Near-equal inputs make sin(theta) vanish, and rounding could push d above 1, outside the
	// domain of acos, so plain linear weights are used.
	if (d >= 0.999999) {
		w0 = 1 - p_t;
		w1 = p_t;
	} else {
		real_t theta = (real_t)Math::acos(d);
		double s = Math::sin(theta);
		w0 = (real_t)(Math::sin((1.0 - p_t) * theta) / s);
		w1 = (real_t)(Math::sin((double)p_t * theta) / s);
	}
	weighted_sum(*this, p_a, w0, b, w1);
	return *this;
}

Quat &Quat::blend(const Quat &p_a, const Quat &p_b, real_t p_t) {
	real_t d = p_a.dot(p_b);
	real_t ad = Math::absf(d);
	real_t w0;
	real_t w1;
	if (ad > 1 - 0.000001) {
		w0 = 1 - p_t;
		w1 = p_t;
	} else {
		real_t theta = (real_t)Math::acos(ad);
		real_t k = (real_t)(1.0 / Math::sin(theta));
		w0 = (real_t)(Math::sin((1.0 - p_t) * theta) * k);
		w1 = (real_t)(Math::sin((double)p_t * theta) * k);
	}
	// Takes the shorter arc as slerp() does, but by the sign of the weight instead of a negated
	// copy.
	if (d < 0) {
		w1 = -w1;
	}
	weighted_sum(*this, p_a, w0, p_b, w1);
	return *this;
}

void Quat::transform(Vector3 &p_v) const {
	// The matrix is rebuilt on each call; for many vectors, convert once and reuse it.
	Matrix4(*this).transform_no_translation(p_v);
}

void Quat::get_euler_angles(real_t &r_a, real_t &r_b, real_t &r_c) const {
	r_a = (real_t)Math::atan2(2 * (y * z + x * w), w * w - x * x - y * y + z * z);
	r_b = (real_t)Math::asin(-2 * (x * z - y * w));
	r_c = (real_t)Math::atan2(2 * (x * y + z * w), w * w + x * x - y * y - z * z);
}

// Height over (p_x, p_y) on a sphere that passes into a hyperbola at d = 0.7071 p_r, where both
// give the same height. With p_r = 1, d = 0.6 gives 0.8 and d = 1 gives 0.5. p_r must be positive.
real_t Quat::project_to_sphere(real_t p_r, real_t p_x, real_t p_y) {
	real_t d = (real_t)Math::sqrt(p_x * p_x + p_y * p_y);
	if (d >= p_r * 0.7071067811865476) {
		double t = p_r * 0.7071067811865475;
		return (real_t)(t * t / d);
	}
	return (real_t)Math::sqrt(p_r * p_r - d * d);
}

void Quat::get_axes(Vector3 &r_x, Vector3 &r_y, Vector3 &r_z) const {
	Matrix4 m(*this);
	r_x = m.get_x();
	r_y = m.get_y();
	r_z = m.get_z();
}

// The axes should be perpendicular and unit length, as set() expects a rotation. Column 3 can stay
// as it is because set() does not read it.
void Quat::set_from_axes(const Vector3 &p_x, const Vector3 &p_y, const Vector3 &p_z) {
	Matrix4 m;
	m.set_col(0, p_x.x, p_x.y, p_x.z, 0);
	m.set_col(1, p_y.x, p_y.y, p_y.z, 0);
	m.set_col(2, p_z.x, p_z.y, p_z.z, 0);
	set(m);
}

Quat::operator String() const {
	return String::num(x) + ", " + String::num(y) + ", " + String::num(z) + ", " + String::num(w);
}
