// Matrix4: access, products, vector/plane/box transforms, inversion and normalisation.
#include "types/math/matrix4.h"
#include "types/string/rstring.h"

// Constant-initialised, so it is valid before any other static constructor runs.
const Matrix4 Matrix4::IDENTITY(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

real_t Matrix4::get(int col, int row) const {
	ERR_FAIL_INDEX_V(col, 4, 0);
	ERR_FAIL_INDEX_V(row, 4, 0);
	return elements[col * 4 + row];
}

void Matrix4::set(int col, int row, real_t p_value) {
	ERR_FAIL_INDEX(col, 4);
	ERR_FAIL_INDEX(row, 4);
	elements[col * 4 + row] = p_value;
}

void Matrix4::set(real_t p_m0, real_t p_m1, real_t p_m2, real_t p_m3, real_t p_m4, real_t p_m5, real_t p_m6, real_t p_m7,
		real_t p_m8, real_t p_m9, real_t p_m10, real_t p_m11, real_t p_m12, real_t p_m13, real_t p_m14, real_t p_m15) {
	const real_t values[16] = { p_m0, p_m1, p_m2, p_m3, p_m4, p_m5, p_m6, p_m7, p_m8, p_m9, p_m10, p_m11, p_m12, p_m13,
		p_m14, p_m15 };
	for (int i = 0; i < 16; i++) {
		elements[i] = values[i];
	}
}

void Matrix4::set_col(int col, real_t p_a, real_t p_b, real_t p_c, real_t p_d) {
	ERR_FAIL_INDEX(col, 4);
	real_t *c = &elements[col * 4];
	c[0] = p_a;
	c[1] = p_b;
	c[2] = p_c;
	c[3] = p_d;
}

void Matrix4::clear_rotation_scaling() {
	for (int col = 0; col < 3; col++) {
		for (int row = 0; row < 3; row++) {
			elements[col * 4 + row] = col == row ? 1 : 0;
		}
	}
}

// Lengths carry no sign, so a mirrored axis reads as positive: a column (-2, 0, 0) gives 2.
Vector3 Matrix4::get_scale() const {
	return Vector3(get_x().length(), get_y().length(), get_z().length());
}

void Matrix4::load_identity() {
	for (int i = 0; i < 16; i++) {
		elements[i] = 0;
	}
	elements[0] = elements[5] = elements[10] = elements[15] = 1;
}

void Matrix4::load_zero() {
	for (int i = 0; i < 16; i++) {
		elements[i] = 0;
	}
}

void Matrix4::load_translate(real_t p_x, real_t p_y, real_t p_z) {
	load_identity();
	elements[12] = p_x;
	elements[13] = p_y;
	elements[14] = p_z;
}

void Matrix4::load_scale(real_t p_x, real_t p_y, real_t p_z) {
	load_identity();
	elements[0] = p_x;
	elements[5] = p_y;
	elements[10] = p_z;
}

// There is no tolerance: 0 and -0 match, a NaN makes a matrix unequal even to itself, and
// is_identity rejects a matrix that is off by one rounding step.
bool Matrix4::cmp(const Matrix4 &p_m) const {
	for (int i = 0; i < 16; i++) {
		if (elements[i] != p_m.elements[i]) {
			return false;
		}
	}
	return true;
}

bool Matrix4::is_zero() const {
	for (int i = 0; i < 16; i++) {
		if (elements[i] != 0) {
			return false;
		}
	}
	return true;
}

bool Matrix4::is_identity() const {
	return cmp(IDENTITY);
}

Matrix4 &Matrix4::add(const Matrix4 &p_m) {
	for (int i = 0; i < 16; i++) {
		elements[i] += p_m.elements[i];
	}
	return *this;
}

Matrix4 &Matrix4::sub(const Matrix4 &p_m) {
	for (int i = 0; i < 16; i++) {
		elements[i] -= p_m.elements[i];
	}
	return *this;
}

Matrix4 &Matrix4::add(const Matrix4 &p_a, const Matrix4 &p_b) {
	for (int i = 0; i < 16; i++) {
		elements[i] = p_a.elements[i] + p_b.elements[i];
	}
	return *this;
}

Matrix4 &Matrix4::sub(const Matrix4 &p_a, const Matrix4 &p_b) {
	for (int i = 0; i < 16; i++) {
		elements[i] = p_a.elements[i] - p_b.elements[i];
	}
	return *this;
}

Matrix4 &Matrix4::mul(const Matrix4 &p_a, const Matrix4 &p_b) {
	const real_t *a = p_a.elements;
	const real_t *b = p_b.elements;
	// The sums gather in a local array because p_a or p_b may be this matrix; writing straight
	// into elements would change factors that later sums still read.
	real_t r[16];
	for (int col = 0; col < 4; col++) {
		for (int row = 0; row < 4; row++) {
			r[col * 4 + row] = a[row] * b[col * 4] + a[4 + row] * b[col * 4 + 1] + a[8 + row] * b[col * 4 + 2] +
					a[12 + row] * b[col * 4 + 3];
		}
	}
	for (int i = 0; i < 16; i++) {
		elements[i] = r[i];
	}
	return *this;
}

void Matrix4::transpose() {
	for (int col = 0; col < 4; col++) {
		// Starting past the diagonal visits each pair once; a full loop over the rows would swap
		// the pairs back.
		for (int row = col + 1; row < 4; row++) {
			real_t t = elements[col * 4 + row];
			elements[col * 4 + row] = elements[row * 4 + col];
			elements[row * 4 + col] = t;
		}
	}
}

// The offset runs along the matrix's own axes: on an identity scaled by 2, translate(1, 0, 0) adds
// 2 to element 12.
void Matrix4::translate(real_t p_x, real_t p_y, real_t p_z) {
	for (int row = 0; row < 3; row++) {
		elements[12 + row] = p_x * elements[row] + p_y * elements[4 + row] + p_z * elements[8 + row] + elements[12 + row];
	}
}

void Matrix4::scale(real_t p_x, real_t p_y, real_t p_z) {
	for (int row = 0; row < 4; row++) {
		elements[row] *= p_x;
		elements[4 + row] *= p_y;
		elements[8 + row] *= p_z;
	}
}

// The translation comes off first because transform adds it last. This undoes transform only while
// the axes are orthonormal: with axes of length 2, a coordinate of 1 becomes 2 and comes back as
// 4.
Vector3 &Matrix4::inverse_transform(Vector3 &p_v) const {
	p_v.x -= elements[12];
	p_v.y -= elements[13];
	p_v.z -= elements[14];
	return inverse_transform_no_translation(p_v);
}

Vector3 &Matrix4::inverse_transform_no_translation(Vector3 &p_v) const {
	const real_t *m = elements;
	real_t x = p_v.x;
	real_t y = p_v.y;
	real_t z = p_v.z;
	p_v.x = m[0] * x + m[1] * y + m[2] * z;
	p_v.y = m[4] * x + m[5] * y + m[6] * z;
	p_v.z = m[8] * x + m[9] * y + m[10] * z;
	return p_v;
}

// Moves the point normal * d and a second one a normal's length further, then reads the plane back
// from them. Normal (0, 1, 0) with d = 2 under a uniform scale of 2: the points become (0, 4, 0)
// and (0, 6, 0), the normal stays (0, 1, 0) after normalising and d becomes 4.
Plane &Matrix4::transform(Plane &p_plane) const {
	Vector3 p0 = p_plane.normal * p_plane.d;
	Vector3 p1 = p0 + p_plane.normal;
	transform(p0);
	transform(p1);
	p_plane.normal = p1 - p0;
	p_plane.normal.normalize();
	p_plane.d = p_plane.normal.dot(p0);
	return p_plane;
}

enum BoxTransform {
	BOX_FULL,
	BOX_NO_TRANSLATION,
	BOX_INVERSE
};

// The three low bits of i choose the corner. All eight are needed because a rotation can make any
// of them the extreme one: a unit cube turned 45 degrees about Z grows to about 1.41 in x and y.
// Turning the result back therefore does not restore the box.
static void transform_box(const Matrix4 &p_m, Rect3 &p_box, BoxTransform p_mode) {
	Vector3 lo;
	Vector3 hi;
	for (int i = 0; i < 8; i++) {
		Vector3 c = p_box.get_corner(i & 1, (i >> 1) & 1, (i >> 2) & 1);
		switch (p_mode) {
			case BOX_FULL:
				p_m.transform(c);
				break;
			case BOX_NO_TRANSLATION:
				p_m.transform_no_translation(c);
				break;
			case BOX_INVERSE:
				p_m.inverse_transform(c);
				break;
		}
		// The first corner seeds both bounds; starting from zero would pull the origin into the
		// box.
		if (i == 0) {
			lo = hi = c;
		} else {
			lo.min(c);
			hi.max(c);
		}
	}
	// Written only after the loop, since get_corner reads p_box on every turn.
	p_box = Rect3(lo, hi - lo);
}

void Matrix4::transform_aabb(Rect3 &p_box) const {
	transform_box(*this, p_box, BOX_FULL);
}

void Matrix4::transform_aabb_no_translation(Rect3 &p_box) const {
	transform_box(*this, p_box, BOX_NO_TRANSLATION);
}

void Matrix4::inverse_transform_aabb(Rect3 &p_box) const {
	transform_box(*this, p_box, BOX_INVERSE);
}

// Exchanges two rows (two columns) of a column-major 4 × 4 array.
static void swap_rows(real_t *e, int p_a, int p_b) {
	for (int c = 0; c < 4; c++) {
		real_t t = e[c * 4 + p_a];
		e[c * 4 + p_a] = e[c * 4 + p_b];
		e[c * 4 + p_b] = t;
	}
}

static void swap_columns(real_t *e, int p_a, int p_b) {
	for (int r = 0; r < 4; r++) {
		real_t t = e[p_a * 4 + r];
		e[p_a * 4 + r] = e[p_b * 4 + r];
		e[p_b * 4 + r] = t;
	}
}

// Inverts in place: each of the four steps moves the largest remaining element to the diagonal,
// which keeps rounding errors small, and then turns its row and column into those of the inverse.
bool Matrix4::set_as_inverse() {
	real_t *e = elements;
	// e[col * 4 + row]
	int pivot_row[4];
	int pivot_col[4];
	real_t det = 1;
	for (int k = 0; k < 4; k++) {
		int pr = k;
		int pc = k;
		// Below any magnitude, so a remaining block of zeros still yields a pivot, which the
		// product test then refuses.
		double best = -1;
		for (int c = k; c < 4; c++) {
			for (int r = k; r < 4; r++) {
				double v = Math::absd(e[c * 4 + r]);
				if (v > best) {
					best = v;
					pr = r;
					pc = c;
				}
			}
		}
		real_t pivot = e[pc * 4 + pr];
		det *= pivot;
		// This tests the product so far, not the pivot alone: a uniform scale of 0.001 has the
		// pivots 1, 0.001, 0.001, 0.001 and is refused at the last, where the product is 1e-9. The
		// sign changes that exchanges cause do not matter to a magnitude.
		if (Math::absd(det) < 0.0000001) {
			return false;
		}
		pivot_row[k] = pr;
		pivot_col[k] = pc;
		if (pr != k) {
			swap_rows(e, k, pr);
		}
		if (pc != k) {
			swap_columns(e, k, pc);
		}
		// Exchange step on the diagonal pivot (k, k).
		for (int r = 0; r < 4; r++) {
			if (r != k) {
				e[k * 4 + r] = -e[k * 4 + r] / pivot;
			}
		}
		// Column k is already negated and divided while row k still holds its old values, so each
		// sum is the old element minus column times row over pivot. Dividing row k before this
		// loop would apply the division twice.
		for (int c = 0; c < 4; c++) {
			if (c == k) {
				continue;
			}
			for (int r = 0; r < 4; r++) {
				if (r != k) {
					e[c * 4 + r] += e[k * 4 + r] * e[c * 4 + k];
				}
			}
		}
		for (int c = 0; c < 4; c++) {
			if (c != k) {
				e[c * 4 + k] = e[c * 4 + k] / pivot;
			}
		}
		e[k * 4 + k] = 1 / pivot;
	}
	// The inverse of the permuted matrix: undo the exchanges in reverse order,
	// column exchanges as row exchanges and the other way round.
	for (int k = 3; k >= 0; k--) {
		int pr = pivot_row[k];
		int pc = pivot_col[k];
		if (pc != k) {
			swap_rows(e, k, pc);
		}
		if (pr != k) {
			swap_columns(e, k, pr);
		}
	}
	return true;
}

Matrix4 Matrix4::inverse() const {
	Matrix4 m = *this;
	m.set_as_inverse();
	return m;
}

void Matrix4::orthonormalize() {
	Vector3 axes[3] = { get_x(), get_y(), get_z() };
	for (int i = 0; i < 3; i++) {
		Vector3 v = axes[i];
		for (int j = 0; j < i; j++) {
			// Earlier axes already have unit length, so the dot product alone scales the
			// projection: X = (2, 0, 0) becomes (1, 0, 0), then Y = (1, 1, 0) loses 1 * X and
			// becomes (0, 1, 0). X keeps its direction.
			v -= axes[j] * v.dot(axes[j]);
		}
		real_t len = v.length();
		if (len <= 0.00001) {
			ERR_PRINT("Null length in vector");
		} else {
			v = v / len;
		}
		axes[i] = v;
	}
	// Read before load_identity, which clears elements 12 to 14.
	Vector3 t = get_translation();
	load_identity();
	for (int i = 0; i < 3; i++) {
		set_col(i, axes[i].x, axes[i].y, axes[i].z, 0);
	}
	set_translation(t);
}

Matrix4::operator String() const {
	String text;
	for (int i = 0; i < 16; i++) {
		if (i > 0) {
			text += ", ";
		}
		text += String::num(elements[(i % 4) * 4 + i / 4]);
	}
	return text;
}
