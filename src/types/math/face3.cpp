// Face3: planes, ray and segment hits, box overlap, plane splitting and support points of one triangle.
#include "types/math/face3.h"

Plane Face3::get_plane(ClockDirection p_dir) const {
	Vector3 normal;
	if (p_dir == CLOCKWISE) {
		normal = Vector3::cross(vertex[0] - vertex[2], vertex[0] - vertex[1]);
	} else {
		normal = Vector3::cross(vertex[0] - vertex[1], vertex[0] - vertex[2]);
	}
	normal.normalize();
	// Points p on the plane satisfy normal . p = d. For (0,0,1), (1,0,1), (0,1,1) the CLOCKWISE
	// normal is (0,0,-1) and d is -1.
	return Plane(normal, normal.dot(vertex[0]));
}

Vector3 Face3::get_median_point() const {
	// The single-precision value nearest 1/3.
	return (vertex[0] + vertex[1] + vertex[2]) * 0.33333334f;
}

Rect3 Face3::get_aabb() const {
	// Starts as a zero-size box at vertex 0; growing from a box at the origin would stretch the
	// result to include the origin.
	Rect3 aabb(vertex[0], Vector3());
	aabb.expand_to(vertex[1]);
	aabb.expand_to(vertex[2]);
	return aabb;
}

bool Face3::has_area(double p_epsilon) const {
	// Normalising takes the edge lengths out of the test: a right angle with legs of 0.001 yields
	// 1, just as a large one does.
	Vector3 a = (vertex[2] - vertex[0]).get_normalized();
	Vector3 b = (vertex[1] - vertex[0]).get_normalized();
	return Math::sqrt(Vector3::cross(a, b).squared_length()) > p_epsilon;
}

ClockDirection Face3::get_clock_dir() const {
	// Vertex 0 against the unnormalised COUNTERCLOCKWISE normal; only the sign matters. For
	// (0,0,1), (1,0,1), (0,1,1) it is 1, hence CLOCKWISE.
	real_t det = vertex[0].dot(Vector3::cross(vertex[0] - vertex[1], vertex[0] - vertex[2]));
	return det < 0 ? COUNTERCLOCKWISE : CLOCKWISE;
}

Face3::Side Face3::get_side_of(const Face3 &p_face, double p_epsilon, ClockDirection p_dir) const {
	Plane plane = get_plane(p_dir);
	real_t epsilon = (real_t)p_epsilon;
	int over = 0;
	int under = 0;
	for (int i = 0; i < 3; i++) {
		real_t s = plane.normal.dot(p_face.vertex[i]);
		// The normal has unit length, so s - plane.d is a distance and epsilon is in length units.
		// If this face is degenerate, both are zero and the answer is SIDE_COPLANAR.
		if (Math::absf(s - plane.d) <= epsilon) {
			continue;
		}
		if (s > plane.d) {
			over++;
		} else {
			under++;
		}
	}
	if (over && under) {
		return SIDE_SPANNING;
	}
	if (over) {
		return SIDE_OVER;
	}
	if (under) {
		return SIDE_UNDER;
	}
	return SIDE_COPLANAR;
}

// Moller-Trumbore in single precision: the ray parameter t of the hit, false
// when the ray runs parallel to the plane or passes outside the triangle.
static bool ray_parameter(const Vector3 *p_vertex, const Vector3 &p_from, const Vector3 &p_dir, real_t &r_t) {
	Vector3 e1 = p_vertex[1] - p_vertex[0];
	Vector3 e2 = p_vertex[2] - p_vertex[0];
	Vector3 h = Vector3::cross(p_dir, e2);
	real_t a = e1.dot(h);
	// The determinant grows with the edge lengths and the length of p_dir, so this bound is not a
	// pure angle: a unit direction perpendicular to legs of 0.001 gives 1e-6 and counts as
	// parallel.
	if (a > -1e-5 && a < 1e-5) {
		return false;
	}
	real_t f = 1.0f / a;
	Vector3 s = p_from - p_vertex[0];
	// u and v are the weights of vertices 1 and 2, vertex 0 getting 1 - u - v; the hit is inside
	// when none is negative.
	real_t u = f * s.dot(h);
	if (u < 0 || u > 1) {
		return false;
	}
	Vector3 q = Vector3::cross(s, e1);
	real_t v = f * p_dir.dot(q);
	if (v < 0 || u + v > 1) {
		return false;
	}
	// t counts lengths of p_dir, which need not be a unit vector. intersects_segment relies on
	// this: its direction is p_to - p_from, so t = 1 lands on p_to.
	r_t = f * e2.dot(q);
	return true;
}

bool Face3::intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *r_intersection) const {
	real_t t;
	// t stays unset when ray_parameter fails, so its result must be tested before t is read.
	if (!ray_parameter(vertex, p_from, p_dir, t) || t <= 1e-5) {
		return false;
	}
	if (r_intersection) {
		*r_intersection = p_from + p_dir * t;
	}
	return true;
}

bool Face3::intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *r_intersection) const {
	Vector3 dir = p_to - p_from;
	real_t t;
	if (!ray_parameter(vertex, p_from, dir, t) || t <= 1e-5 || t > 1) {
		return false;
	}
	if (r_intersection) {
		*r_intersection = p_from + dir * t;
	}
	return true;
}

bool Face3::intersects_aabb(const Rect3 &p_aabb) const {
	// The face normal is the first candidate axis; the box axes and the edge products follow.
	if (!p_aabb.intersects_plane(get_plane())) {
		return false;
	}

	// The box's own axes.
	const real_t *box_pos = &p_aabb.pos.x;
	const real_t *box_size = &p_aabb.size.x;
	for (int axis = 0; axis < 3; axis++) {
		real_t face_min = (&vertex[0].x)[axis];
		real_t face_max = face_min;
		for (int i = 1; i < 3; i++) {
			real_t c = (&vertex[i].x)[axis];
			if (c < face_min) {
				face_min = c;
			}
			if (c > face_max) {
				face_max = c;
			}
		}
		if (face_max < box_pos[axis] || box_pos[axis] + box_size[axis] < face_min) {
			return false;
		}
	}

	// Cross products of box edges with face edges.
	const Vector3 face_edges[3] = { vertex[0] - vertex[1], vertex[1] - vertex[2], vertex[2] - vertex[0] };
	for (int i = 0; i < 12; i++) {
		Vector3 from, to;
		p_aabb.get_edge(i, from, to);
		Vector3 box_edge = from - to;
		for (int j = 0; j < 3; j++) {
			Vector3 axis = Vector3::cross(box_edge, face_edges[j]);
			// The product is not yet normalised, so the bound depends on edge lengths as well as
			// the angle. Skipping an axis can only turn a miss into a hit, not a hit into a miss.
			if (axis.squared_length() < 0.0001) {
				continue; // parallel edges
			}
			axis.normalize();
			real_t box_min, box_max;
			p_aabb.project_range(axis, box_min, box_max);
			real_t face_min = axis.dot(vertex[0]);
			real_t face_max = face_min;
			for (int k = 1; k < 3; k++) {
				real_t d = axis.dot(vertex[k]);
				if (d < face_min) {
					face_min = d;
				}
				if (d > face_max) {
					face_max = d;
				}
			}
			if (face_min > box_max || face_max < box_min) {
				return false;
			}
		}
	}
	return true;
}

int Face3::split_by_plane(const Plane &p_plane, Face3 *p_res, bool *p_is_point_over, double _epsilon) const {
	ERR_FAIL_COND_V(!has_area(_epsilon), 0);

	Vector3 above[4];
	int above_count = 0;
	Vector3 below[4];
	int below_count = 0;
	real_t epsilon = (real_t)_epsilon;

	// Walks the outline once, adding each vertex and then the crossing on the edge leaving it,
	// which keeps the winding. With vertices 1 above, 1 below and 1 below, the upper side gets
	// vertex 0 and two crossings, the lower side four points: three faces in all.
	for (int i = 0; i < 3; i++) {
		real_t s = p_plane.normal.dot(vertex[i]);
		// A vertex on the plane belongs to both sides. A triangle lying wholly in the plane is
		// therefore written twice, once flagged over and once under.
		if (Math::absf(s - p_plane.d) <= epsilon) {
			ERR_FAIL_COND_V(above_count>=4, 0);
			above[above_count++] = vertex[i];
			ERR_FAIL_COND_V(below_count>=4, 0);
			below[below_count++] = vertex[i];
			continue;
		}
		if (s > p_plane.d) {
			ERR_FAIL_COND_V(above_count>=4, 0);
			above[above_count++] = vertex[i];
		} else {
			ERR_FAIL_COND_V(below_count>=4, 0);
			below[below_count++] = vertex[i];
		}
		Vector3 crossing;
		if (p_plane.get_intersection_with_segment(vertex[i], vertex[(i + 1) % 3], &crossing, epsilon) == Plane::INTERSECT_POINT) {
			ERR_FAIL_COND_V(above_count>=4, 0);
			above[above_count++] = crossing;
			ERR_FAIL_COND_V(below_count>=4, 0);
			below[below_count++] = crossing;
		}
	}

	// One straight cut cannot leave four corners on both sides, so that outcome is refused before
	// anything is written.
	ERR_FAIL_COND_V(above_count>=4 && below_count>=4, 0);

	int count = 0;
	if (above_count >= 3) {
		p_res[count] = Face3(above[0], above[1], above[2]);
		p_is_point_over[count++] = true;
		if (above_count == 4) {
			// The second half of the quad shares the diagonal between points 0 and 2 and keeps the
			// winding.
			p_res[count] = Face3(above[2], above[3], above[0]);
			p_is_point_over[count++] = true;
		}
	}
	if (below_count >= 3) {
		p_res[count] = Face3(below[0], below[1], below[2]);
		p_is_point_over[count++] = false;
		if (below_count == 4) {
			p_res[count] = Face3(below[2], below[3], below[0]);
			p_is_point_over[count++] = false;
		}
	}
	return count;
}

void Face3::project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max) const {
	for (int i = 0; i < 3; i++) {
		Vector3 v = vertex[i];
		real_t d = p_axis.dot(p_transform.transform(v));
		// The first vertex seeds both outputs, so the caller need not initialise them.
		if (i == 0 || d < r_min) {
			r_min = d;
		}
		if (i == 0 || d > r_max) {
			r_max = d;
		}
	}
}

void Face3::get_support(const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_vertices, int &r_count, int p_max) const {
	if (p_max <= 0) {
		return;
	}
	// The direction in the face's frame: the transposed rotation is its inverse
	// for an orthonormal transform.
	Vector3 n(p_direction.dot(p_transform.get_x()), p_direction.dot(p_transform.get_y()), p_direction.dot(p_transform.get_z()));

	// The 0.95 is a cosine, about 18 degrees, only if p_direction is a unit vector. With p_max of
	// 2 just the first two vertices are returned.
	if (p_max > 1 && (double)get_plane().normal.dot(n) > 0.95) {
		r_count = p_max < 3 ? p_max : 3;
		for (int i = 0; i < r_count; i++) {
			p_transform.transform_copy(vertex[i], p_vertices[i]);
		}
		return;
	}

	int farthest = 0;
	real_t farthest_dot = vertex[0].dot(n);
	for (int i = 1; i < 3; i++) {
		real_t d = vertex[i].dot(n);
		// The strict comparison keeps the lowest index when vertices are equally far.
		if (d > farthest_dot) {
			farthest = i;
			farthest_dot = d;
		}
	}

	if (p_max > 1) {
		// The edges (i, i + 1) through the farthest vertex, in increasing i; the
		// one most nearly perpendicular to the direction wins, the later on a tie.
		int edge = -1;
		real_t best = 1e10;
		for (int i = 0; i < 3; i++) {
			int next = (i + 1) % 3;
			if (i != farthest && next != farthest) {
				continue;
			}
			Vector3 unit_edge = (vertex[i] - vertex[next]).get_normalized();
			real_t k = Math::absf(unit_edge.dot(n));
			// For a unit direction 0.05 admits edges within about 3 degrees of perpendicular; the
			// large starting value of best leaves this limit in charge.
			if (k <= 0.05 && k <= best) {
				best = k;
				edge = i;
			}
		}
		if (edge >= 0) {
			r_count = 2;
			p_transform.transform_copy(vertex[edge], p_vertices[0]);
			p_transform.transform_copy(vertex[(edge + 1) % 3], p_vertices[1]);
			return;
		}
	}

	// Reached when p_max is 1 or no edge through the farthest vertex qualified.
	r_count = 1;
	p_transform.transform_copy(vertex[farthest], p_vertices[0]);
}
