// ConvexGroup: frustum planes from a projection matrix and the box and point tests against them.
#include "types/math/convex_group.h"

// Row r of the column-major matrix, as the four numbers of a plane equation.
static void matrix_row(const Matrix4 &p_m, int p_row, real_t r_row[4]) {
	for (int col = 0; col < 4; col++) {
		r_row[col] = p_m.elements[col * 4 + p_row];
	}
}

void ConvexGroup::create_from_projection(const Matrix4 &p_matrix) {
	// Row 3 plus or minus another row, in the order of the plane indices.
	static const struct {
		int row;
		real_t sign;
	} combinations[6] = {
		{ 2, 1 }, // near
		{ 2, -1 }, // far
		{ 0, 1 }, // left
		{ 1, -1 }, // top
		{ 0, -1 }, // right
		{ 1, 1 }, // bottom
	};

	resize(0);
	if (resize(6) != OK) {
		return;
	}
	real_t w[4];
	matrix_row(p_matrix, 3, w);
	write_lock();
	Plane *planes = write();
	for (int i = 0; planes && i < 6; i++) {
		real_t r[4];
		matrix_row(p_matrix, combinations[i].row, r);
		real_t c[4];
		for (int k = 0; k < 4; k++) {
			c[k] = combinations[i].sign > 0 ? w[k] + r[k] : w[k] - r[k];
		}
		// Inside points satisfy c . (p, 1) >= 0, that is -c.xyz . p <= c.w.
		planes[i] = Plane(-c[0], -c[1], -c[2], c[3]);
		planes[i].normalize();
	}
	write_unlock();
}

// True when every one of the points lies strictly over the plane.
static bool all_over(const Plane &p_plane, const Vector3 *p_points, int p_count) {
	for (int i = 0; i < p_count; i++) {
		if (!p_plane.is_point_over(p_points[i])) {
			return false;
		}
	}
	return true;
}

bool ConvexGroup::intersects_with_aabb(const Rect3 &p_aabb) const {
	const Vector3 corners[8] = {
		p_aabb.get_corner(0, 0, 0),
		p_aabb.get_corner(1, 0, 0),
		p_aabb.get_corner(0, 1, 0),
		p_aabb.get_corner(1, 1, 0),
		p_aabb.get_corner(0, 0, 1),
		p_aabb.get_corner(1, 0, 1),
		p_aabb.get_corner(0, 1, 1),
		p_aabb.get_corner(1, 1, 1),
	};
	int count = size();
	if (count == 0) {
		return true;
	}
	read_lock();
	const Plane *planes = read();
	bool inside = true;
	for (int i = 0; planes && i < count && inside; i++) {
		inside = !all_over(planes[i], corners, 8);
	}
	read_unlock();
	return inside;
}

bool ConvexGroup::intersects(const Vector3 *p_points, int p_point_count) const {
	int count = size();
	if (count == 0) {
		return true;
	}
	if (p_point_count <= 0) {
		return false;
	}
	read_lock();
	const Plane *planes = read();
	bool inside = true;
	for (int i = 0; planes && i < count && inside; i++) {
		inside = !all_over(planes[i], p_points, p_point_count);
	}
	read_unlock();
	return inside;
}
