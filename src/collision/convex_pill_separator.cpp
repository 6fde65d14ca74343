// PillConvexSeparator: face, edge-and-axis and cap axes of the hull against the pill, then the two support features to the contact solver.
#include "collision/convex_pill_separator.h"

#include <typeinfo>

#include "collision/convex_polygon_volume.h"
#include "collision/pill_contacts.h"
#include "collision/pill_volume.h"
#include "collision/placed_hull.h"
#include "collision/separator_checks.h"

using separator_checks::is_bad_count;
using separator_checks::is_bad_range;

namespace {

const ConvexPolygonVolume *as_hull(const Volume &p_volume) {
	return separator_checks::as_concrete<ConvexPolygonVolume>(p_volume, Volume::CONVEX_POLYGON);
}

const PillVolume *as_pill(const Volume &p_volume) {
	return separator_checks::as_concrete<PillVolume>(p_volume, Volume::PILL);
}

// Axes shorter than this (squared) have no direction worth testing: an edge
// parallel to the pill's axis, a cap centre on an edge's line or on a vertex.
const double MIN_AXIS_SQUARED = 0.0001;

bool is_short(const Vector3 &p_axis) {
	// Not a number counts as short: it has no direction either.
	return !((double)p_axis.squared_length() >= MIN_AXIS_SQUARED);
}

} // namespace

// The working state of one separation: the roles, and the best way out so far.
struct PillConvexSeparator::Test {
	const PillConvexSeparator &separator;
	const ConvexPolygonVolume &hull;
	const Matrix4 &hull_transform;
	const PillVolume &pill;
	const Matrix4 &pill_transform;
	float best_depth = 1e15f;
	Vector3 best_axis;
	bool bad = false; // a range that is not a number stopped the test

	PlacedHull placed;
	// The pill's own range worked here, where the compiler sees it, for a
	// pill of the class itself; a subclass is asked.
	bool own_pill;
	float pill_half;
	float pill_radius;

	Test(const PillConvexSeparator &p_separator, const ConvexPolygonVolume &p_hull, const Matrix4 &p_hull_transform, const PillVolume &p_pill, const Matrix4 &p_pill_transform) :
			separator(p_separator), hull(p_hull), hull_transform(p_hull_transform), pill(p_pill), pill_transform(p_pill_transform), placed(p_hull, p_hull_transform),
			own_pill(typeid(p_pill) == typeid(PillVolume)), pill_half(p_pill.get_half_height()), pill_radius(p_pill.get_radius()) {}

	// Vector3::normalize with its own arithmetic.
	static void normalize(Vector3 &r_v) {
		float len = (float)Math::sqrt(r_v.squared_length());
		if (len == 0) {
			return;
		}
		float inv = 1.0f / len;
		r_v.x *= inv;
		r_v.y *= inv;
		r_v.z *= inv;
	}

	// PillVolume::cap_point along the unit local direction, placed, on u.
	float cap_on(const Vector3 &p_u, const Vector3 &p_local) const {
		float h = p_local.y > 0 ? pill_half : -pill_half;
		Vector3 p(pill_radius * p_local.x, (float)((double)(pill_radius * p_local.y) + (double)h), pill_radius * p_local.z);
		pill_transform.transform(p);
		return p_u.dot(p);
	}

	// PillVolume::project_range step for step: the same products and sums in
	// the same order, so the same bits.
	void pill_range(const Vector3 &p_axis, float &r_min, float &r_max) const {
		if (!own_pill) {
			pill.project_range(p_axis, pill_transform, r_min, r_max);
			return;
		}
		Vector3 u = p_axis;
		normalize(u);
		const float *m = pill_transform.elements;
		Vector3 d(p_axis.dot(Vector3(m[0], m[1], m[2])), p_axis.dot(Vector3(m[4], m[5], m[6])), p_axis.dot(Vector3(m[8], m[9], m[10])));
		normalize(d);
		r_max = cap_on(u, d);
		r_min = cap_on(u, -d);
	}

	Vector3 vertex(int p_which) const { return placed.vertex(p_which); }

	// False when the axis separates the two, or cannot be compared.
	bool axis(const Vector3 &p_axis) {
		float min_H = 0, max_H = 0, min_P = 0, max_P = 0;
		placed.range(p_axis, min_H, max_H);
		pill_range(p_axis, min_P, max_P);
		if (is_bad_range(min_H, max_H) || is_bad_range(min_P, max_P)) {
			bad = true;
			return false;
		}
		return separator.test_projection(p_axis, best_depth, best_axis, min_H, max_H, min_P, max_P);
	}

	// A direction that may be too short to have one; normalised before the test.
	bool direction(Vector3 p_axis) {
		if (is_short(p_axis)) {
			return true;
		}
		normalize(p_axis);
		return axis(p_axis);
	}

	void edge(int p_which, Vector3 &r_a, Vector3 &r_b) const {
		const ConvexPolygonVolume::Edge *edges = hull.get_edge_array();
		r_a = vertex(edges ? edges[p_which].indices[0] : hull.get_edge_v1(p_which));
		r_b = vertex(edges ? edges[p_which].indices[1] : hull.get_edge_v2(p_which));
	}

	// The hull's feature towards the pill and the pill's towards the hull, to
	// the contact solver in the order of the call's volumes.
	void solve(bool p_pill_is_A, VolumeContactHandler *p_handler) const;

	// The sphere-like axes of one cap centre: edge perpendiculars, then vertex directions.
	bool cap_axes(const Vector3 &p_centre) {
		for (int i = 0; i < hull.get_edge_count(); i++) {
			Vector3 a, b;
			edge(i, a, b);
			Vector3 e = b - a;
			if (!direction(Vector3::cross(Vector3::cross(e, b - p_centre), e))) {
				return false;
			}
		}
		for (int i = 0; i < hull.get_vertex_count(); i++) {
			if (!direction(p_centre - vertex(i))) {
				return false;
			}
		}
		return true;
	}

	// Faces, edges with the pill's axis, then the upper and the lower cap: of
	// equal depths the first tested wins.
	bool all_axes() {
		const float *m = pill_transform.elements;
		Vector3 half_axis = Vector3(m[4], m[5], m[6]) * pill.get_half_height();
		Vector3 centre = pill_transform.get_translation();
		// A face opposite an earlier one mirrors its ranges (the pill's too):
		// it can neither win nor separate.
		bool mirrored = placed.is_placed() && typeid(pill) == typeid(PillVolume);
		for (int i = 0; i < hull.get_face_count(); i++) {
			// The normals turned by the hull's axis columns, not renormalised.
			Vector3 n = hull.get_face_plane(i).normal;
			const ConvexPolygonVolume::Face *faces = mirrored ? hull.get_face_array() : nullptr;
			if (faces && faces[i].repeats) {
				continue;
			}
			if (!axis(hull_transform.transform_no_translation(n))) {
				return false;
			}
		}
		for (int i = 0; i < hull.get_edge_count(); i++) {
			Vector3 a, b;
			edge(i, a, b);
			Vector3 e = b - a;
			// In the plane of the edge and the pill's axis, at right angles to the edge.
			if (!direction(Vector3::cross(Vector3::cross(e, half_axis), e))) {
				return false;
			}
		}
		return cap_axes(centre + half_axis) && cap_axes(centre - half_axis) && side_axes(centre, half_axis);
	}

	// The axes above leave out two families of the hull grown along the pill's
	// core: the faces swept by each edge along the core (normal e x axis) and
	// the edges swept by each vertex (from the vertex's line along the core to
	// the centre). Without them a pill beside an edge or a vertex, but apart,
	// is taken as touching. They come last, so the others keep their ties.
	bool side_axes(const Vector3 &p_centre, const Vector3 &p_half_axis) {
		for (int i = 0; i < hull.get_edge_count(); i++) {
			Vector3 a, b;
			edge(i, a, b);
			if (!direction(Vector3::cross(b - a, p_half_axis))) {
				return false;
			}
		}
		for (int i = 0; i < hull.get_vertex_count(); i++) {
			Vector3 v = vertex(i);
			if (!direction(Vector3::cross(Vector3::cross(p_half_axis, p_centre - v), p_half_axis))) {
				return false;
			}
		}
		return true;
	}
};

void PillConvexSeparator::Test::solve(bool p_pill_is_A, VolumeContactHandler *p_handler) const {
	Vector3 hull_points[Volume::MAX_SUPPORTS];
	Vector3 pill_points[Volume::MAX_SUPPORTS];
	int hull_count = 0;
	int pill_count = 0;
	hull.get_support(-best_axis, hull_transform, hull_points, hull_count, Volume::MAX_SUPPORTS);
	pill.get_support(best_axis, pill_transform, pill_points, pill_count, Volume::MAX_SUPPORTS);
	ERR_FAIL_COND(is_bad_count(hull_count, Volume::MAX_SUPPORTS) || is_bad_count(pill_count, Volume::MAX_SUPPORTS));
	pill_contacts::solve(p_pill_is_A, hull_points, hull_count, pill_points, pill_count, p_handler);
}

String PillConvexSeparator::get_name() const {
	return "PillConvexSeparator";
}

bool PillConvexSeparator::handles(const Volume &p_A, const Volume &p_B) const {
	return (as_pill(p_A) && as_hull(p_B)) || (as_hull(p_A) && as_pill(p_B));
}

void PillConvexSeparator::separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const {
	ERR_FAIL_COND(!handles(p_A, p_B));
	bool pill_is_A = p_A.get_volume_type() != Volume::CONVEX_POLYGON;
	Test test(*this, *as_hull(pill_is_A ? p_B : p_A), pill_is_A ? p_transform_B : p_transform_A, *as_pill(pill_is_A ? p_A : p_B),
			pill_is_A ? p_transform_A : p_transform_B);
	if (!test.all_axes()) {
		bool bad = test.bad;
		ERR_FAIL_COND(bad);
		return;
	}
	// No axis was tested (a hull without faces whose every other axis is too
	// short). The start value is compared as the float it was stored as.
	if (test.best_depth == 1e15f) {
		ERR_PRINT("Condition ' best_depth==1e15 ' failed.");
		return;
	}
	test.solve(pill_is_A, p_handler);
}
