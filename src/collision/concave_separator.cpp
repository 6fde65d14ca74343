// ConcaveSeparator: the other volume's box to the mesh, and each triangle it gives back tested against that volume.
#include "collision/concave_separator.h"

#include "collision/contact_solver.h"
#include "collision/convex_polygon_volume.h"
#include "collision/pill_contacts.h"
#include "collision/pill_volume.h"
#include "collision/separator_checks.h"
#include "collision/sphere_volume.h"

using separator_checks::is_bad_range;

namespace {

const Matrix4 IDENTITY;

// Edge axes shorter than this (squared) come from nearly parallel edges and have no direction to test.
const double MIN_EDGE_AXIS_SQUARED = 1e-4;

// A pill's axes, taken after normalizing: only a zero vector (an edge along
// the pill's axis, a vertex on it, a pill without length) falls below these.
const double MIN_PILL_SIDE_AXIS_SQUARED = 1e-5;
const double MIN_PILL_CAP_AXIS_SQUARED = 1e-4;

// One triangle against the pill on every separating axis the two can have,
// keeping the shallowest way out.
struct PillTriangleTest {
	const VolumeSeparator &separator;
	const Face3 &face;
	const PillVolume &pill;
	const Matrix4 &pill_transform;
	float best_depth = 1e15f;
	Vector3 best_axis;

	PillTriangleTest(const VolumeSeparator &p_separator, const Face3 &p_face, const PillVolume &p_pill, const Matrix4 &p_pill_transform) :
			separator(p_separator), face(p_face), pill(p_pill), pill_transform(p_pill_transform) {}

	// False when the axis separates the two, or cannot be compared.
	bool axis(Vector3 p_axis, double p_min_squared) {
		p_axis.normalize();
		// Not a number counts as short: it has no direction either.
		if (!((double)p_axis.squared_length() >= p_min_squared)) {
			return true;
		}
		float t0 = 0, t1 = 0, p0 = 0, p1 = 0;
		face.project_range(p_axis, IDENTITY, t0, t1);
		pill.project_range(p_axis, pill_transform, p0, p1);
		if (is_bad_range(t0, t1) || is_bad_range(p0, p1)) {
			return false;
		}
		return separator.test_projection(p_axis, best_depth, best_axis, t0, t1, p0, p1);
	}

	// The pill's core against the triangle: the edges swept along the core,
	// and the directions from the core's line to each vertex.
	bool side_axes(const Vector3 &p_centre, const Vector3 &p_half_axis) {
		const Vector3 *v = face.vertex;
		for (int i = 0; i < 3; i++) {
			if (!axis(Vector3::cross(v[i] - v[(i + 1) % 3], p_half_axis), MIN_PILL_SIDE_AXIS_SQUARED)) {
				return false;
			}
		}
		for (int i = 0; i < 3; i++) {
			if (!axis(Vector3::cross(Vector3::cross(p_half_axis, v[i] - p_centre), p_half_axis), MIN_PILL_SIDE_AXIS_SQUARED)) {
				return false;
			}
		}
		return true;
	}

	// One end of the core against the triangle as a ball: from each edge's
	// line towards the end, then from each vertex.
	bool cap_axes(const Vector3 &p_end) {
		const Vector3 *v = face.vertex;
		for (int i = 0; i < 3; i++) {
			const Vector3 &r = v[i];
			const Vector3 &s = v[(i + 1) % 3];
			if (!axis(Vector3::cross(Vector3::cross(s - r, s - p_end), s - r), MIN_PILL_CAP_AXIS_SQUARED)) {
				return false;
			}
		}
		for (int i = 0; i < 3; i++) {
			if (!axis(p_end - v[i], MIN_PILL_CAP_AXIS_SQUARED)) {
				return false;
			}
		}
		return true;
	}
};

} // namespace

String ConcaveSeparator::get_name() const {
	return "ConcaveSeparator";
}

bool ConcaveSeparator::handles(const Volume &p_A, const Volume &p_B) const {
	return p_A.is_concave() || p_B.is_concave();
}

void ConcaveSeparator::separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const {
	ERR_FAIL_COND(!p_A.is_concave() && !p_B.is_concave());
	handler = p_handler;
	if (p_A.is_concave() && p_B.is_concave()) {
		return;
	}
	swapped = !p_A.is_concave();
	const Volume &concave = swapped ? p_B : p_A;
	const Matrix4 &concave_transform = swapped ? p_transform_B : p_transform_A;
	const Volume &other = swapped ? p_A : p_B;
	const Matrix4 &other_transform = swapped ? p_transform_A : p_transform_B;

	// A volume that answers a type without being of its class (a script one)
	// has none of the class's data to read: it goes through its support points.
	const ConvexPolygonVolume *hull = separator_checks::as_concrete<ConvexPolygonVolume>(other, Volume::CONVEX_POLYGON);
	const PillVolume *capsule = separator_checks::as_concrete<PillVolume>(other, Volume::PILL);
	const SphereVolume *ball = separator_checks::as_concrete<SphereVolume>(other, Volume::SPHERE);
	Method2<const Face3 &, const Vector3 &> routine;
	if (hull) {
		convex = hull;
		convex_transform = other_transform;
		routine = Method2<const Face3 &, const Vector3 &>(this, &ConcaveSeparator::triangle_callback_convex_polygon);
	} else if (capsule) {
		pill = capsule;
		pill_transform = other_transform;
		routine = Method2<const Face3 &, const Vector3 &>(this, &ConcaveSeparator::triangle_callback_pill);
	} else if (ball) {
		sphere = ball;
		sphere_center = other_transform.get_translation();
		sphere_radius = ball->get_radius();
		// A radius that is not a positive number touches nothing.
		ERR_FAIL_COND(!(sphere_radius > 0));
		routine = Method2<const Face3 &, const Vector3 &>(this, &ConcaveSeparator::triangle_callback_sphere);
	} else {
		generic = &other;
		generic_transform = other_transform;
		routine = Method2<const Face3 &, const Vector3 &>(this, &ConcaveSeparator::triangle_callback_generic);
	}
	Rect3 box = other.compute_AABB(other_transform);
	concave.intersect_AABB_with_faces(concave_transform, box, routine);
}

void ConcaveSeparator::report(const Vector3 &p_triangle_point, const Vector3 &p_other_point) const {
	VolumeContact contact;
	contact.point_A = swapped ? p_other_point : p_triangle_point;
	contact.point_B = swapped ? p_triangle_point : p_other_point;
	handler->add_contact(contact, true);
}

void ConcaveSeparator::solve(const Vector3 *p_triangle, int p_triangle_count, const Vector3 *p_other, int p_other_count) const {
	if (swapped) {
		ContactSolver::solve(p_other, p_other_count, p_triangle, p_triangle_count, handler);
	} else {
		ContactSolver::solve(p_triangle, p_triangle_count, p_other, p_other_count, handler);
	}
}

void ConcaveSeparator::triangle_callback_sphere(const Face3 &p_face, const Vector3 &p_normal) const {
	const Vector3 &c = sphere_center;
	const float r = sphere_radius;
	const Vector3 &n = p_normal;
	const Vector3 *v = p_face.vertex;

	// Both sides of the triangle count.
	float dist = n.dot(c) - n.dot(v[0]);
	if (!(dist <= r && dist >= -r)) {
		return;
	}
	Vector3 projected = c - n * dist;
	Vector3 orientation = Vector3::cross(v[0] - v[2], v[0] - v[1]);
	bool inside = true;
	for (int i = 0; i < 3 && inside; i++) {
		const Vector3 &s = v[i];
		const Vector3 &e = v[(i + 1) % 3];
		inside = Vector3::cross(projected - s, e - s).dot(orientation) >= 0;
	}
	if (inside) {
		report(projected, c - n * r);
		return;
	}

	// The edge nearest to the centre (the first of equals). Taking the first
	// edge whose line passes within the radius would let a far edge, whose line
	// only grazes the ball, stand in for the one the ball sinks into.
	int nearest = -1;
	float nearest_distance = 0;
	for (int i = 0; i < 3; i++) {
		const Vector3 &s = v[i];
		const Vector3 &e = v[(i + 1) % 3];
		Vector3 u = s - e;
		float length = u.squared_length();
		float tau = (c - e).dot(u);
		Vector3 closest = (tau <= 0 || !(length > 0)) ? e : (tau >= length ? s : e + u * (tau / length));
		float distance = (c - closest).squared_length();
		if (nearest == -1 || distance < nearest_distance) {
			nearest = i;
			nearest_distance = distance;
		}
	}
	if (!(nearest_distance <= r * r)) {
		return;
	}
	const Vector3 &s = v[nearest];
	const Vector3 &e = v[(nearest + 1) % 3];
	Vector3 u = s - e;
	Vector3 w = c - e;
	Vector3 m = Vector3::cross(Vector3::cross(u, w), u).get_normalized();
	float h = m.dot(w);
	if (!(Math::absf(h) <= r)) {
		return;
	}
	float tau = w.dot(u);
	if (tau >= 0 && tau < u.squared_length()) {
		report(c - m * h, c - m * r);
	} else if (r * r > (c - e).squared_length()) {
		report(e, c - (c - e).get_normalized() * r);
	} else if (r * r > (c - s).squared_length()) {
		report(s, c - (c - s).get_normalized() * r);
	}
}

void ConcaveSeparator::triangle_callback_pill(const Face3 &p_face, const Vector3 &p_normal) const {
	(void)p_normal;
	const PillVolume &capsule = *static_cast<const PillVolume *>(pill);
	const Matrix4 &T = pill_transform;
	const Vector3 *v = p_face.vertex;

	// Triangles take pills only from their front.
	Vector3 N = p_face.get_plane(CLOCKWISE).normal;
	float d = N.dot(v[0]);
	float min = 0, max = 0;
	capsule.project_range(N, T, min, max);
	if (is_bad_range(min, max)) {
		return;
	}
	if (d <= min || (double)min + ((double)max - (double)min) * 0.5 < (double)d) {
		return;
	}
	PillTriangleTest test(*this, p_face, capsule, T);
	if (!test_projection(N, test.best_depth, test.best_axis, d, d, min, max)) {
		return;
	}
	const float *m = T.elements;
	Vector3 half_axis = Vector3(m[4], m[5], m[6]) * capsule.get_half_height();
	Vector3 centre = T.get_translation();
	if (!test.side_axes(centre, half_axis) || !test.cap_axes(centre + half_axis) || !test.cap_axes(centre - half_axis)) {
		return;
	}
	// The start value is compared as the float it was stored as.
	if (test.best_depth == 1e15f) {
		ERR_PRINT("Condition ' best_depth==1e15 ' failed.");
		return;
	}

	Vector3 triangle_points[Volume::MAX_SUPPORTS];
	Vector3 pill_points[Volume::MAX_SUPPORTS];
	int triangle_count = 0;
	int pill_count = 0;
	p_face.get_support(-test.best_axis, IDENTITY, triangle_points, triangle_count, Volume::MAX_SUPPORTS);
	capsule.get_support(test.best_axis, T, pill_points, pill_count, Volume::MAX_SUPPORTS);
	ERR_FAIL_COND(separator_checks::is_bad_count(pill_count, Volume::MAX_SUPPORTS));
	pill_contacts::solve(swapped, triangle_points, triangle_count, pill_points, pill_count, handler);
}

void ConcaveSeparator::triangle_callback_convex_polygon(const Face3 &p_face, const Vector3 &p_normal) const {
	const ConvexPolygonVolume &hull = *static_cast<const ConvexPolygonVolume *>(convex);
	const Matrix4 &T = convex_transform;
	const Vector3 *v = p_face.vertex;

	// Triangles take polyhedra only from their front.
	float d = p_normal.dot(v[0]);
	float min = 0, max = 0;
	hull.project_range(p_normal, T, min, max);
	if (is_bad_range(min, max)) {
		return;
	}
	if (d <= min || (double)min + ((double)max - (double)min) * 0.5 < (double)d) {
		return;
	}
	// The overlap is tracked as a negative depth: closer to zero is shallower.
	float best = min - d;
	Vector3 best_axis = p_normal;

	for (int i = 0; i < hull.get_face_count(); i++) {
		Vector3 N = hull.get_face_plane(i).normal;
		T.transform_no_translation(N);
		Vector3 C = hull.get_vertex(hull.get_face_index(i, 0));
		T.transform(C);
		float D = N.dot(C);
		float g = 1e15f;
		for (int j = 0; j < 3; j++) {
			float gap = N.dot(v[j]) - D;
			if (gap < g) {
				g = gap;
			}
		}
		if (!(g < 0)) {
			return;
		}
		if (g > best) {
			best = g;
			best_axis = -N;
		}
	}

	const Vector3 edges[3] = { v[0] - v[1], v[1] - v[2], v[2] - v[0] };
	for (int k = 0; k < hull.get_edge_count(); k++) {
		Vector3 E = hull.get_edge_normal(k);
		T.transform_no_translation(E);
		for (int j = 0; j < 3; j++) {
			Vector3 axis = Vector3::cross(edges[j], E);
			if (!((double)axis.squared_length() >= MIN_EDGE_AXIS_SQUARED)) {
				continue;
			}
			axis.normalize();
			float t0 = 0, t1 = 0, c0 = 0, c1 = 0;
			p_face.project_range(axis, IDENTITY, t0, t1);
			hull.project_range(axis, T, c0, c1);
			if (is_bad_range(c0, c1)) {
				return;
			}
			if (t1 < c0 || c1 < t0) {
				return;
			}
			if (c0 - t1 > best) {
				best = c0 - t1;
				best_axis = axis;
			}
		}
	}

	Vector3 triangle_points[Volume::MAX_SUPPORTS];
	Vector3 hull_points[Volume::MAX_SUPPORTS];
	int triangle_count = 0;
	int hull_count = 0;
	p_face.get_support(best_axis, IDENTITY, triangle_points, triangle_count, Volume::MAX_SUPPORTS);
	hull.get_support(-best_axis, T, hull_points, hull_count, Volume::MAX_SUPPORTS);
	ERR_FAIL_COND(separator_checks::is_bad_count(hull_count, Volume::MAX_SUPPORTS));
	solve(triangle_points, triangle_count, hull_points, hull_count);
}

void ConcaveSeparator::triangle_callback_generic(const Face3 &p_face, const Vector3 &p_normal) const {
	(void)p_normal;
	triangle_volume.set_face(p_face);
	if (swapped) {
		support_separator.separate(*generic, generic_transform, triangle_volume, IDENTITY, handler);
	} else {
		support_separator.separate(triangle_volume, IDENTITY, *generic, generic_transform, handler);
	}
}
