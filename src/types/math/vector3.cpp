// Vector3: the operations with more than one step.
#include "types/math/vector3.h"
#include "types/string/rstring.h"

// Carries out the longer vector operations: scaling to a length, component limits, snapping, curve
// points, rotation and the angle and projection queries. The methods returning a reference
// overwrite this vector and hand it back, while the const ones build a new value. Several divide
// by a length or by z, and test it for exactly 0 first.
void Vector3::set(int p_axis, real_t p_value) {
	ERR_FAIL_INDEX(p_axis, 3);
	if (p_axis == 0) {
		x = p_value;
	} else if (p_axis == 1) {
		y = p_value;
	} else {
		z = p_value;
	}
}

bool Vector3::is_colinear_with(const Vector3 &p_v) const {
	return cross(*this, p_v).is_zero();
}

Vector3 &Vector3::normalize() {
	real_t len = length();
	if (len == 0) {
		return *this;
	}
	real_t inv = 1.0f / len;
	x *= inv;
	y *= inv;
	z *= inv;
	return *this;
}

Vector3 &Vector3::set_length(real_t p_length) {
	real_t len = length();
	if (len == 0) {
		return *this;
	}
	// A negative length also reverses the direction.
	real_t k = p_length / len;
	x *= k;
	y *= k;
	z *= k;
	return *this;
}

Vector3 &Vector3::min(const Vector3 &p_v) {
	if (p_v.x < x) {
		x = p_v.x;
	}
	if (p_v.y < y) {
		y = p_v.y;
	}
	if (p_v.z < z) {
		z = p_v.z;
	}
	return *this;
}

Vector3 &Vector3::max(const Vector3 &p_v) {
	if (p_v.x > x) {
		x = p_v.x;
	}
	if (p_v.y > y) {
		y = p_v.y;
	}
	if (p_v.z > z) {
		z = p_v.z;
	}
	return *this;
}

Vector3 &Vector3::adjust_min_bounds() {
	if (x < 0) {
		x = 0;
	}
	if (y < 0) {
		y = 0;
	}
	if (z < 0) {
		z = 0;
	}
	return *this;
}

Vector3 &Vector3::cartesianize() {
	if (z == 0) {
		// No finite point to divide to; keep the value rather than spread infinities.
		return *this;
	}
	real_t inv = 1.0f / z;
	x *= inv;
	y *= inv;
	z = 1;
	return *this;
}

static real_t snap_component(real_t p_c, real_t p_step) {
	// Adding half a step before dropping the remainder rounds to nearest: 7 with step 5 becomes
	// 9.5, less 4.5, which is 5.
	double c = p_c + p_step / 2.0;
	return (real_t)(c - Math::fmod(c, p_step));
}

Vector3 &Vector3::snap(real_t p_step) {
	x = snap_component(x, p_step);
	y = snap_component(y, p_step);
	z = snap_component(z, p_step);
	return *this;
}

Vector3 &Vector3::set_as_normal_of(const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c) {
	*this = cross(p_b - p_a, p_c - p_a);
	return normalize();
}

// The end point comes last, after both tangents. At s = 0.5 the weights are 0.5 for each point,
// 0.125 for p_t0 and -0.125 for p_t1; s is not clamped.
Vector3 &Vector3::cubic(const Vector3 &p_p0, const Vector3 &p_t0, const Vector3 &p_t1, const Vector3 &p_p1, real_t p_s) {
	real_t s2 = p_s * p_s;
	real_t s3 = s2 * p_s;
	real_t h00 = 2 * s3 - 3 * s2 + 1;
	real_t h10 = s3 - 2 * s2 + p_s;
	real_t h11 = s3 - s2;
	real_t h01 = -2 * s3 + 3 * s2;
	*this = p_p0 * h00 + p_t0 * h10 + p_t1 * h11 + p_p1 * h01;
	return *this;
}

Vector3 &Vector3::rotate(const Vector3 &p_axis, real_t p_angle) {
	// side and up span the plane across the axis; the current angle is measured in that frame and
	// p_angle added. About (0, 0, 1), a quarter turn takes (1, 0, 0) to (0, 1, 0).
	Vector3 side = cross(*this, p_axis);
	side.normalize();
	Vector3 up = cross(side, p_axis);
	up.normalize();
	double a = Math::atan2(side.dot(*this), up.dot(*this)) + p_angle;
	real_t len = length();
	real_t s = (real_t)Math::sin(a);
	real_t c = (real_t)Math::cos(a);
	*this = (side * s + up * c) * len;
	return *this;
}

Vector3 Vector3::get_normalized() const {
	Vector3 v = *this;
	v.normalize();
	return v;
}

Vector3 Vector3::reflect(const Vector3 &p_normal) const {
	return *this - p_normal * (2.0f * dot(p_normal));
}

Vector3 Vector3::slide(const Vector3 &p_normal) const {
	real_t len = length();
	if (len == 0) {
		return Vector3();
	}
	Vector3 u = *this * (1.0f / len);
	Vector3 c = cross(u, p_normal);
	// For a unit normal this is u without its part along the normal. (3, -4, 0) on normal (0, 1,
	// 0) gives s = (0.6, 0, 0) and k = 5 * 0.2 = 1.
	Vector3 s = cross(p_normal, c);
	real_t k = (real_t)((double)len * (1.0 + u.dot(p_normal)));
	return s * k;
}

Vector3 Vector3::project(const Vector3 &p_v) const {
	real_t len = length();
	real_t vlen = p_v.length();
	if (len == 0 || vlen == 0) {
		return Vector3();
	}
	return p_v * (len * cos_with(p_v) / vlen);
}

// The result is not normalised, and a zero vector gives zero.
Vector3 Vector3::get_orthogonal_vector() const {
	if (x != 0 || y != 0) {
		return Vector3(-y, x, 0);
	}
	return Vector3(z, 0, 0);
}

real_t Vector3::cos_with(const Vector3 &p_v) const {
	real_t lens = length() * p_v.length();
	if (lens == 0) {
		return 0;
	}
	return dot(p_v) / lens;
}

real_t Vector3::angle_with(const Vector3 &p_v) const {
	// Without this test the cosine of 0 from cos_with would come out as a right angle.
	if (length() == 0 || p_v.length() == 0) {
		return 0;
	}
	real_t c = cos_with(p_v);
	// Rounding can push the cosine of parallel vectors just past 1, where acos has no value.
	if (c > 1) {
		c = 1;
	} else if (c < -1) {
		c = -1;
	}
	return (real_t)Math::acos(c);
}

Vector3::operator String() const {
	return String::num(x) + ", " + String::num(y) + ", " + String::num(z);
}
