// Matrix4: the 4x4 single-precision transform in OpenGL (column-major) storage order.
#ifndef MATRIX4_H
#define MATRIX4_H

#include "types/math/quat.h"
#include "types/math/rect3.h"

// Element index = column * 4 + row. Columns 0..2 are the X, Y, Z axes, elements
// 12..14 the translation. Points are column vectors (no division by w), and every
// operation that adds a transform multiplies on the right (this = this . T), so of
// a chain of such calls the last one applies first to points. Comparisons are exact.
struct Matrix4 {
	real_t elements[16];

	static const Matrix4 IDENTITY;

	inline Matrix4() { load_identity(); }
	// The sixteen elements in storage order.
	constexpr Matrix4(real_t p_m0, real_t p_m1, real_t p_m2, real_t p_m3, real_t p_m4, real_t p_m5, real_t p_m6,
			real_t p_m7, real_t p_m8, real_t p_m9, real_t p_m10, real_t p_m11, real_t p_m12, real_t p_m13, real_t p_m14,
			real_t p_m15) :
			elements{ p_m0, p_m1, p_m2, p_m3, p_m4, p_m5, p_m6, p_m7, p_m8, p_m9, p_m10, p_m11, p_m12, p_m13, p_m14, p_m15 } {}
	// The rotation matrix of q (not normalised first).
	explicit Matrix4(const Quat &p_q) { load_rotate(p_q); }

	// The four floats of column i, writable.
	inline real_t *operator[](int p_col) { return &elements[p_col * 4]; }
	inline const real_t *operator[](int p_col) const { return &elements[p_col * 4]; }
	// Element col * 4 + row; a column or row outside 0..3 reports (0 for get).
	real_t get(int col, int row) const;
	void set(int col, int row, real_t p_value);
	// The sixteen elements in storage order.
	void set(real_t p_m0, real_t p_m1, real_t p_m2, real_t p_m3, real_t p_m4, real_t p_m5, real_t p_m6, real_t p_m7,
			real_t p_m8, real_t p_m9, real_t p_m10, real_t p_m11, real_t p_m12, real_t p_m13, real_t p_m14,
			real_t p_m15);
	inline void set(const Matrix4 &p_m) { *this = p_m; }
	// Elements 4 col .. 4 col + 3; a column outside 0..3 reports and changes nothing.
	void set_col(int col, real_t p_a, real_t p_b, real_t p_c, real_t p_d);

	inline Vector3 get_x() const { return Vector3(elements[0], elements[1], elements[2]); }
	inline Vector3 get_y() const { return Vector3(elements[4], elements[5], elements[6]); }
	inline Vector3 get_z() const { return Vector3(elements[8], elements[9], elements[10]); }
	inline Vector3 get_translation() const { return Vector3(elements[12], elements[13], elements[14]); }
	inline void set_translation(const Vector3 &p_v) {
		elements[12] = p_v.x;
		elements[13] = p_v.y;
		elements[14] = p_v.z;
	}
	// Elements 12..14 to 0; element 15 untouched.
	inline void clear_translation() { elements[12] = elements[13] = elements[14] = 0; }
	// The upper 3x3 becomes the identity; translation and last row untouched.
	void clear_rotation_scaling();
	// The lengths of the three axis columns.
	Vector3 get_scale() const;

	void load_identity();
	void load_zero();
	void load_translate(real_t p_x, real_t p_y, real_t p_z);
	inline void load_translate(const Vector3 &p_v) { load_translate(p_v.x, p_v.y, p_v.z); }
	void load_scale(real_t p_x, real_t p_y, real_t p_z);
	inline void load_scale(const Vector3 &p_v) { load_scale(p_v.x, p_v.y, p_v.z); }

	bool cmp(const Matrix4 &p_m) const;
	// The sixteen elements row by row (0, 4, 8, 12, 1, 5, ...), separated by ", ".
	operator String() const;

	inline bool operator==(const Matrix4 &p_m) const { return cmp(p_m); }
	inline bool operator!=(const Matrix4 &p_m) const { return !cmp(p_m); }
	bool is_zero() const;
	bool is_identity() const;

	Matrix4 &add(const Matrix4 &p_m);
	Matrix4 &sub(const Matrix4 &p_m);
	Matrix4 &add(const Matrix4 &p_a, const Matrix4 &p_b);
	Matrix4 &sub(const Matrix4 &p_a, const Matrix4 &p_b);
	inline Matrix4 &operator+=(const Matrix4 &p_m) { return add(p_m); }
	inline Matrix4 &operator-=(const Matrix4 &p_m) { return sub(p_m); }
	inline Matrix4 operator+(const Matrix4 &p_m) const { return Matrix4(*this).add(p_m); }
	inline Matrix4 operator-(const Matrix4 &p_m) const { return Matrix4(*this).sub(p_m); }
	// this = a . b; a and b may be this matrix.
	Matrix4 &mul(const Matrix4 &p_a, const Matrix4 &p_b);
	// this = this . b
	inline Matrix4 &mul(const Matrix4 &p_b) { return mul(Matrix4(*this), p_b); }
	inline Matrix4 operator*(const Matrix4 &p_b) const {
		Matrix4 r;
		r.mul(*this, p_b);
		return r;
	}
	inline Matrix4 &operator*=(const Matrix4 &p_b) { return mul(p_b); }
	void transpose();

	// this = this . T: the translation gains x X + y Y + z Z (rows 0..2; element 15 untouched).
	void translate(real_t p_x, real_t p_y, real_t p_z);
	inline void translate(const Vector3 &p_v) { translate(p_v.x, p_v.y, p_v.z); }
	inline void translate_neg(const Vector3 &p_v) { translate(-p_v.x, -p_v.y, -p_v.z); }
	// this = this . S: columns 0, 1, 2 (all four rows) scaled.
	void scale(real_t p_x, real_t p_y, real_t p_z);
	inline void scale(const Vector3 &p_v) { scale(p_v.x, p_v.y, p_v.z); }

	// v = M.v, in place; answers v.
	inline Vector3 &transform(Vector3 &p_v) const {
		const real_t *m = elements;
		real_t x = p_v.x;
		real_t y = p_v.y;
		real_t z = p_v.z;
		p_v.x = m[0] * x + m[4] * y + m[8] * z + m[12];
		p_v.y = m[1] * x + m[5] * y + m[9] * z + m[13];
		p_v.z = m[2] * x + m[6] * y + m[10] * z + m[14];
		return p_v;
	}
	inline void transform_copy(const Vector3 &p_src, Vector3 &r_dst) const {
		Vector3 v = p_src;
		r_dst = transform(v);
	}
	// v = R.v, R the upper 3x3.
	inline Vector3 &transform_no_translation(Vector3 &p_v) const {
		const real_t *m = elements;
		real_t x = p_v.x;
		real_t y = p_v.y;
		real_t z = p_v.z;
		p_v.x = m[0] * x + m[4] * y + m[8] * z;
		p_v.y = m[1] * x + m[5] * y + m[9] * z;
		p_v.z = m[2] * x + m[6] * y + m[10] * z;
		return p_v;
	}
	// v = R^T.(v - translation): the inverse of a rotation-and-translation matrix.
	Vector3 &inverse_transform(Vector3 &p_v) const;
	Vector3 &inverse_transform_no_translation(Vector3 &p_v) const;
	// Carries a plane through the matrix by two of its points (exact for rotations,
	// translations and uniform scales; not the inverse transpose).
	Plane &transform(Plane &p_plane) const;
	// The box becomes the axis-aligned bounds of its eight transformed corners.
	void transform_aabb(Rect3 &p_box) const;
	void transform_aabb_no_translation(Rect3 &p_box) const;
	void inverse_transform_aabb(Rect3 &p_box) const;

	// Gauss-Jordan with full pivoting; false when the running product of the pivots
	// falls below 1e-7 in magnitude (the matrix then holds partly reduced values).
	bool set_as_inverse();
	// An inverted copy, whatever set_as_inverse answers.
	Matrix4 inverse() const;
	// Gram-Schmidt on the axis columns X, Y, Z in that order; a column of length
	// at most 0.00001 reports "Null length in vector" and is left unscaled.
	// Translation kept, last row (0, 0, 0, 1).
	void orthonormalize();

	// Projections; each replaces the whole matrix (field of view in degrees).
	void set_frustum(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far);
	// Left unchanged when far equals near, the sine of the half angle is 0 or aspect is 0.
	void set_projection(real_t p_fov_y, real_t p_aspect, real_t p_near, real_t p_far);
	void set_orthogonal(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far);

	// this = this . R, right-handed rotations in radians.
	void rotate_x(real_t p_angle);
	void rotate_y(real_t p_angle);
	void rotate_z(real_t p_angle);
	// The rotation about a unit axis (used as given), no translation.
	void load_rotate(const Vector3 &p_axis, real_t p_angle);
	void rotate(const Vector3 &p_axis, real_t p_angle);
	void load_rotate(const Quat &p_q);
	void rotate(const Quat &p_q);
	// Rx(e.x) . Ry(e.y) . Rz(e.z)
	void load_rotate_euler(const Vector3 &p_euler);
	void rotate_euler(const Vector3 &p_euler);
	// Rz(-c) . Ry(-a) . Rx(-b): the first angle turns about Y, the second about X, the third about Z.
	void set_euler_rotation(real_t p_a, real_t p_b, real_t p_c);
	// The angles of set_euler_rotation back; false at the two poles (c = 0 there).
	bool get_euler_rotation(real_t &r_a, real_t &r_b, real_t &r_c) const;
	// Camera-to-world matrix of a camera at eye looking at target along its -Z.
	void set_lookat(const Vector3 &p_eye, const Vector3 &p_target, const Vector3 &p_up);
	// roll(to) . alignment, the alignment turning from onto to.
	void rebuild_from_rotated_vector_and_roll(const Vector3 &p_from, const Vector3 &p_to, real_t p_roll);

	// The camera's orientation at the object's place; with a scale, sized to keep
	// its size on screen. view is the world-to-camera matrix.
	void set_spherical_billboard(const Matrix4 &p_view, const Matrix4 &p_object, const Matrix4 *p_view_inverse = nullptr,
			const Vector3 *p_scale = nullptr);
	// The object turned about its own Y axis to face the camera (translation and Y kept).
	void set_cylindrical_billboard(const Matrix4 &p_view, const Matrix4 &p_object, const Matrix4 *p_view_inverse = nullptr);
};

#endif
