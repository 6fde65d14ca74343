// Vector3: the single-precision three-component vector of points, directions and sizes.
#ifndef VECTOR3_H
#define VECTOR3_H

#include "types/math/math_funcs.h"

// In-place operations change the vector and return it so that calls chain;
// the others leave it alone. Fields x, y, z are the whole stored form.
struct Vector3 {
	real_t x;
	real_t y;
	real_t z;

	inline Vector3() :
			x(0), y(0), z(0) {}
	inline Vector3(real_t p_x, real_t p_y, real_t p_z) :
			x(p_x), y(p_y), z(p_z) {}

	inline real_t get_x() const { return x; }
	inline real_t get_y() const { return y; }
	inline real_t get_z() const { return z; }
	// The setters answer what they stored, so that calls chain.
	inline real_t set_x(real_t p_x) { return x = p_x; }
	inline real_t set_y(real_t p_y) { return y = p_y; }
	inline real_t set_z(real_t p_z) { return z = p_z; }

	inline Vector3 &set(real_t p_x, real_t p_y, real_t p_z) {
		x = p_x;
		y = p_y;
		z = p_z;
		return *this;
	}
	inline Vector3 &set(const Vector3 &p_v) { return *this = p_v; }
	// Axis 0, 1, 2 writes x, y, z; any other axis reports and changes nothing.
	void set(int p_axis, real_t p_value);

	inline void zero() { x = y = z = 0; }
	// All three components exactly 0.
	inline bool is_zero() const { return x == 0 && y == 0 && z == 0; }
	// Squared length below 1e-10 (the square of the 0.00001 tolerance).
	inline bool is_almost_zero() const { return squared_length() < 1e-10; }
	inline bool cmp(const Vector3 &p_v) const { return x == p_v.x && y == p_v.y && z == p_v.z; }
	// Squared length within 0.000001 of 1.
	inline bool is_normalized() const { return Math::absd((double)squared_length() - 1.0) <= 0.000001; }
	// This x v is exactly the zero vector.
	bool is_colinear_with(const Vector3 &p_v) const;

	inline Vector3 &add(const Vector3 &p_v) {
		x += p_v.x;
		y += p_v.y;
		z += p_v.z;
		return *this;
	}
	inline Vector3 &sub(const Vector3 &p_v) {
		x -= p_v.x;
		y -= p_v.y;
		z -= p_v.z;
		return *this;
	}

	inline real_t dot(const Vector3 &p_v) const { return x * p_v.x + y * p_v.y + z * p_v.z; }
	static inline Vector3 cross(const Vector3 &p_a, const Vector3 &p_b) {
		return Vector3(p_a.y * p_b.z - p_a.z * p_b.y, p_a.z * p_b.x - p_a.x * p_b.z, p_a.x * p_b.y - p_a.y * p_b.x);
	}
	inline Vector3 &set_as_cross_of(const Vector3 &p_a, const Vector3 &p_b) {
		*this = cross(p_a, p_b);
		return *this;
	}
	inline Vector3 &set_as_cross_with(const Vector3 &p_v) {
		*this = cross(*this, p_v);
		return *this;
	}
	static inline Vector3 lerp(const Vector3 &p_a, const Vector3 &p_b, real_t p_t) {
		return Vector3(p_a.x + (p_b.x - p_a.x) * p_t, p_a.y + (p_b.y - p_a.y) * p_t, p_a.z + (p_b.z - p_a.z) * p_t);
	}

	inline real_t squared_length() const { return x * x + y * y + z * z; }
	// Single-precision sum of squares, root taken in double.
	inline real_t length() const { return (real_t)Math::sqrt(squared_length()); }
	inline real_t distance_to(const Vector3 &p_p) const { return (p_p - *this).length(); }
	inline real_t squared_distance_to(const Vector3 &p_p) const { return (p_p - *this).squared_length(); }

	inline Vector3 &neg() {
		x = -x;
		y = -y;
		z = -z;
		return *this;
	}
	inline Vector3 &abs() {
		x = Math::absf(x);
		y = Math::absf(y);
		z = Math::absf(z);
		return *this;
	}
	// Multiplies by the reciprocal of the length; a zero-length vector is left as it is.
	Vector3 &normalize();
	// Scales to length l; a zero-length vector is left as it is.
	Vector3 &set_length(real_t p_length);
	// Each component replaced by p_v's when p_v's is smaller (larger).
	Vector3 &min(const Vector3 &p_v);
	Vector3 &max(const Vector3 &p_v);
	// Negative components become 0.
	Vector3 &adjust_min_bounds();
	// Homogeneous divide by z, then z = 1; a vector with z exactly 0 is left as it is.
	Vector3 &cartesianize();
	// Each component to the nearest multiple of step, halves upward
	// (negative values move toward zero: the remainder keeps the dividend's sign).
	Vector3 &snap(real_t p_step);
	// (b - a) x (c - a), normalised; a zero result stays zero.
	Vector3 &set_as_normal_of(const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c);
	// Cubic Hermite point at s from p0 to p1 with tangents t0 and t1.
	Vector3 &cubic(const Vector3 &p_p0, const Vector3 &p_t0, const Vector3 &p_t1, const Vector3 &p_p1, real_t p_s);
	// Turns within the plane across the axis keeping the length; the component along
	// the axis is not kept (a vector parallel to the axis becomes zero).
	Vector3 &rotate(const Vector3 &p_axis, real_t p_angle);

	// A unit copy; a zero vector gives (0, 0, 0).
	Vector3 get_normalized() const;
	// v - 2(v.n)n; n is used as given.
	Vector3 reflect(const Vector3 &p_normal) const;
	// Motion along a surface of unit normal n, shortened by how much it runs into it.
	Vector3 slide(const Vector3 &p_normal) const;
	// Projection onto v; (0, 0, 0) when either vector has length 0.
	Vector3 project(const Vector3 &p_v) const;
	// (-y, x, 0), or (z, 0, 0) when x and y are both 0.
	Vector3 get_orthogonal_vector() const;
	// Angle in radians; 0 when either vector has length 0.
	real_t angle_with(const Vector3 &p_v) const;
	// Cosine of the angle; 0 when either vector has length 0.
	real_t cos_with(const Vector3 &p_v) const;

	inline Vector3 operator+(const Vector3 &p_v) const { return Vector3(x + p_v.x, y + p_v.y, z + p_v.z); }
	inline Vector3 operator-(const Vector3 &p_v) const { return Vector3(x - p_v.x, y - p_v.y, z - p_v.z); }
	inline Vector3 operator-() const { return Vector3(-x, -y, -z); }
	inline Vector3 operator*(const Vector3 &p_v) const { return Vector3(x * p_v.x, y * p_v.y, z * p_v.z); }
	inline Vector3 operator/(const Vector3 &p_v) const {
		return Vector3(x * (1.0f / p_v.x), y * (1.0f / p_v.y), z * (1.0f / p_v.z));
	}
	inline Vector3 operator*(real_t p_s) const { return Vector3(x * p_s, y * p_s, z * p_s); }
	inline Vector3 operator/(real_t p_s) const {
		real_t inv = 1.0f / p_s;
		return Vector3(x * inv, y * inv, z * inv);
	}
	inline Vector3 &operator+=(const Vector3 &p_v) { return add(p_v); }
	inline Vector3 &operator-=(const Vector3 &p_v) { return sub(p_v); }
	inline Vector3 &operator*=(real_t p_s) {
		x *= p_s;
		y *= p_s;
		z *= p_s;
		return *this;
	}
	inline Vector3 &operator/=(real_t p_s) {
		*this = *this / p_s;
		return *this;
	}
	// "x, y, z", each number with as many decimals as it needs (at most six).
	operator String() const;

	inline bool operator==(const Vector3 &p_v) const { return cmp(p_v); }
	inline bool operator!=(const Vector3 &p_v) const { return !cmp(p_v); }
	// Every component strictly smaller; not a lexicographic order.
	inline bool operator<(const Vector3 &p_v) const { return x < p_v.x && y < p_v.y && z < p_v.z; }
};

inline Vector3 operator*(real_t p_s, const Vector3 &p_v) {
	return p_v * p_s;
}

#endif
