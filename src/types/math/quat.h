// Quat: the rotation quaternion (x, y, z vector part, w scalar part), Hamilton product.
#ifndef QUAT_H
#define QUAT_H

#include "types/math/vector3.h"

struct Matrix4;

// Lengths below 0.000001 count as zero and give the identity wherever the
// quaternion is divided by its length.
struct Quat {
	real_t x;
	real_t y;
	real_t z;
	real_t w;

	inline Quat() { load_identity(); }
	inline Quat(real_t p_x, real_t p_y, real_t p_z, real_t p_w) :
			x(p_x), y(p_y), z(p_z), w(p_w) {}
	inline Quat(const Vector3 &p_axis, real_t p_angle) { set(p_axis, p_angle); }
	explicit Quat(const Matrix4 &p_matrix);

	inline real_t get_x() const { return x; }
	inline real_t get_y() const { return y; }
	inline real_t get_z() const { return z; }
	inline real_t get_w() const { return w; }

	inline void set(real_t p_x, real_t p_y, real_t p_z, real_t p_w) {
		x = p_x;
		y = p_y;
		z = p_z;
		w = p_w;
	}
	inline void set(const Quat &p_q) { *this = p_q; }
	// The rotation by the angle taken negatively about the axis (any length);
	// an axis shorter than 0.000001 gives the identity.
	void set(const Vector3 &p_axis, real_t p_angle);
	// The quaternion of the matrix's rotation part; its rotation matrix is that matrix
	// for any rotation matrix.
	void set(const Matrix4 &p_matrix);

	inline void load_identity() { set(0, 0, 0, 1); }
	inline void load_zero() { set(0, 0, 0, 0); }
	inline bool is_zero() const { return x == 0 && y == 0 && z == 0 && w == 0; }
	inline bool is_identity() const { return x == 0 && y == 0 && z == 0 && w == 1; }
	inline bool cmp(const Quat &p_q) const { return x == p_q.x && y == p_q.y && z == p_q.z && w == p_q.w; }

	inline real_t squared() const { return x * x + y * y + z * z + w * w; }
	inline real_t length() const { return (real_t)Math::sqrt(squared()); }
	inline real_t dot(const Quat &p_q) const { return x * p_q.x + y * p_q.y + z * p_q.z + w * p_q.w; }

	inline Quat &add(const Quat &p_q) {
		x += p_q.x;
		y += p_q.y;
		z += p_q.z;
		w += p_q.w;
		return *this;
	}
	inline Quat &sub(const Quat &p_q) {
		x -= p_q.x;
		y -= p_q.y;
		z -= p_q.z;
		w -= p_q.w;
		return *this;
	}
	inline Quat &add(const Quat &p_a, const Quat &p_b) {
		*this = p_a;
		return add(p_b);
	}
	inline Quat &sub(const Quat &p_a, const Quat &p_b) {
		*this = p_a;
		return sub(p_b);
	}
	// this = a.b (Hamilton product); a and b may be this quaternion.
	Quat &mul(const Quat &p_a, const Quat &p_b);
	// this = this.q, from the components as they were before the call.
	inline Quat &mul(const Quat &p_q) { return mul(Quat(*this), p_q); }

	inline Quat &neg() {
		set(-x, -y, -z, -w);
		return *this;
	}
	// The conjugate: the vector part negated.
	inline Quat &cnj() {
		set(-x, -y, -z, w);
		return *this;
	}
	inline Quat &abs() {
		set(Math::absf(x), Math::absf(y), Math::absf(z), Math::absf(w));
		return *this;
	}
	Quat &normalize();
	// (-x, -y, -z, w) / length: the inverse of a unit quaternion.
	Quat &set_as_inverse();
	Quat inverse() const;
	// The conjugate of the normalised quaternion, normalised again.
	Quat get_negated() const;
	Quat ln() const;
	Quat exp() const;
	// Interpolates from a to b along the shorter arc into this; not normalised.
	Quat &slerp(const Quat &p_a, const Quat &p_b, real_t p_t);
	inline Quat &slerp(const Quat &p_b, real_t p_t) { return slerp(Quat(*this), p_b, p_t); }
	// The same interpolation, weighting b by the sign of a.b instead of negating it.
	Quat &blend(const Quat &p_a, const Quat &p_b, real_t p_t);
	inline Quat &blend(const Quat &p_b, real_t p_t) { return blend(Quat(*this), p_b, p_t); }

	// v = R.v, R the rotation matrix of this quaternion.
	void transform(Vector3 &p_v) const;
	// Turns about X, Y and Z of the rotation composed as Rz(c).Ry(b).Rx(a).
	void get_euler_angles(real_t &r_a, real_t &r_b, real_t &r_c) const;
	// Height of the virtual trackball of radius r over (x, y).
	static real_t project_to_sphere(real_t p_r, real_t p_x, real_t p_y);
	// Kept for scripts: answers the quaternion unchanged.
	inline Quat scalar(real_t) const { return *this; }
	// The axis columns of the rotation matrix.
	void get_axes(Vector3 &r_x, Vector3 &r_y, Vector3 &r_z) const;
	// The rotation whose matrix has these axis columns.
	void set_from_axes(const Vector3 &p_x, const Vector3 &p_y, const Vector3 &p_z);

	inline Quat operator+(const Quat &p_q) const { return Quat(*this).add(p_q); }
	inline Quat operator-(const Quat &p_q) const { return Quat(*this).sub(p_q); }
	inline Quat &operator+=(const Quat &p_q) { return add(p_q); }
	inline Quat &operator-=(const Quat &p_q) { return sub(p_q); }
	// The number goes to all four components, w included.
	inline Quat operator+(real_t p_s) const { return Quat(x + p_s, y + p_s, z + p_s, w + p_s); }
	inline Quat operator-(real_t p_s) const { return Quat(x - p_s, y - p_s, z - p_s, w - p_s); }
	inline Quat &operator+=(real_t p_s) { return *this = *this + p_s; }
	inline Quat &operator-=(real_t p_s) { return *this = *this - p_s; }
	inline Quat operator*(real_t p_s) const { return Quat(x * p_s, y * p_s, z * p_s, w * p_s); }
	inline Quat &operator*=(real_t p_s) { return *this = *this * p_s; }
	inline Quat operator*(const Quat &p_q) const {
		Quat r;
		r.mul(*this, p_q);
		return r;
	}
	inline Quat &operator*=(const Quat &p_q) { return mul(p_q); }
	// Not the negation: the same as get_negated() (the inverse rotation).
	inline Quat operator-() const { return get_negated(); }
	// "x, y, z, w"
	operator String() const;

	inline bool operator==(const Quat &p_q) const { return cmp(p_q); }
	inline bool operator!=(const Quat &p_q) const { return !cmp(p_q); }
};

#endif
