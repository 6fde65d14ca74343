// SphereConvexSeparator: face, edge and vertex axes of the hull against the sphere, then the two support features to the contact solver.
#include "collision/sphere_convex_separator.h"

#include <cmath>
#include <typeinfo>

#include "collision/axis_normalize.h"
#include "collision/convex_polygon_volume.h"
#include "collision/hull_axis_lanes.h"
#include "collision/placed_box.h"
#include "collision/placed_hull.h"
#include "collision/separator_checks.h"
#include "collision/sphere_volume.h"

using separator_checks::is_bad_range;

namespace {

const ConvexPolygonVolume *as_hull(const Volume &p_volume) {
	return separator_checks::as_concrete<ConvexPolygonVolume>(p_volume, Volume::CONVEX_POLYGON);
}

// Axes shorter than this (squared) are taken as the centre lying on the
// edge's line or on the vertex: they have no direction to test.
const double MIN_AXIS_SQUARED = 0.0001;

bool is_short(const Vector3 &p_axis) {
	// Not a number counts as short: it has no direction either.
	return !((double)p_axis.squared_length() >= MIN_AXIS_SQUARED);
}

} // namespace

// The working state of one separation: the roles, and the best way out so far.
struct SphereConvexSeparator::Test {
	const SphereConvexSeparator &separator;
	const ConvexPolygonVolume &hull;
	const Matrix4 &hull_transform;
	const Volume &sphere;
	const Matrix4 &sphere_transform;
	float best_depth = 1e15f;
	Vector3 best_axis;
	bool bad = false; // a range that is not a number stopped the test
	PlacedHull placed;
	PlacedBox box;
	// A sphere of the class itself has its range worked here; a subclass is asked.
	const SphereVolume *own_sphere;
	Vector3 centre;
	float radius = 0;

	Test(const SphereConvexSeparator &p_separator, const ConvexPolygonVolume &p_hull, const Matrix4 &p_hull_transform, const Volume &p_sphere, const Matrix4 &p_sphere_transform) :
			separator(p_separator), hull(p_hull), hull_transform(p_hull_transform), sphere(p_sphere), sphere_transform(p_sphere_transform), placed(p_hull, p_hull_transform), box(p_hull, p_hull_transform),
			own_sphere(typeid(p_sphere) == typeid(SphereVolume) ? static_cast<const SphereVolume *>(&p_sphere) : nullptr),
			centre(p_sphere_transform.get_translation()) {
		if (own_sphere) {
			radius = own_sphere->get_radius();
		}
		batched = own_sphere && placed.is_placed() && placed.placed_count() > 0;
#ifdef __SSE2__
		screened = batched && placed.placed_count() == 8 && box.is_valid() && hull.get_edge_count() <= HullAxisLanes::EDGE_ROOM && start_screening();
#endif
	}

#ifdef __SSE2__
	// Axes wait here in their order and the hull is projected on four at a
	// time (normalised there where they came as directions), then each is
	// tested in order; an axis queued after the separating one is worked out
	// for nothing. Only for projections that are plain functions of the axis.
	enum {
		LANES = 4
	};
	AxisQueue queue;

	bool enqueue(const Vector3 &p_axis, bool p_raw) {
		return queue.push(p_axis, p_raw) || flush();
	}

	bool flush() {
		int count = queue.take();
		if (count == 0) {
			return true;
		}
		// One or two axes cost less one by one, with the same arithmetic.
		if (count <= 2) {
			return queue.test_each(count, [this](const Vector3 &p_axis) { return full_test(p_axis); });
		}
		__m128 ax, ay, az;
		load_axis_lanes(queue.axes, count, ax, ay, az);
		normalize_masked_lanes(queue.raw_lanes(count), ax, ay, az);
		alignas(16) float xs[LANES], ys[LANES], zs[LANES];
		_mm_store_ps(xs, ax);
		_mm_store_ps(ys, ay);
		_mm_store_ps(zs, az);
		alignas(16) float lows[LANES], highs[LANES];
		placed.ranges4(ax, ay, az, lows, highs);
		for (int k = 0; k < count; k++) {
			Vector3 axis(xs[k], ys[k], zs[k]);
			// SphereVolume::project_range, written out.
			float c = axis.dot(centre);
			float min_S = c - radius;
			float max_S = c + radius;
			if (is_bad_range(lows[k], highs[k]) || is_bad_range(min_S, max_S)) {
				bad = true;
				return false;
			}
			if (!separator.test_projection(axis, best_depth, best_axis, lows[k], highs[k], min_S, max_S)) {
				return false;
			}
		}
		return true;
	}
	// Every axis is first screened by the box's bound and the sphere's range:
	// one that surely separates ends the test as the full one would, and one
	// that surely neither separates nor goes below the best depth found so far
	// is left out; the rest are tested in full in their order. The slack
	// covers every rounding of the full projections, so the result keeps
	// every bit.
	bool screened = false;
	float slack = 0;
	float least_bound = INFINITY; // the least bounded depth screened so far

	// Only where no projection can fail: a finite, rigid box, a sphere with a
	// radius well above the slack, and sizes whose axes (products of three
	// lengths) square well inside float.
	bool start_screening() {
		float magnitude = box.get_magnitude() + PlacedBox::reach(centre.x, centre.y, centre.z) + radius;
		if (!(magnitude >= 1e-6f && magnitude <= 1e5f)) {
			return false;
		}
		slack = magnitude * 1e-4f;
		return radius >= 4 * slack;
	}

	// Screens the lanes whose bit is set, in lane order; a lane of the raw
	// mask holds a direction still to be normalised.
	bool screen_lanes(__m128 p_x, __m128 p_y, __m128 p_z, __m128 p_raw, int p_lanes) {
		// Both ranges are those of the axis as the full test projects it: a
		// face normal as it comes, a direction once normalised.
		__m128 inv = PlacedBox::inverse_lengths(p_x, p_y, p_z);
		__m128 scale = _mm_or_ps(_mm_and_ps(p_raw, inv), _mm_andnot_ps(p_raw, _mm_set1_ps(1.0f)));
		const float gap_centres[3] = { centre.x - box.get_centre()[0], centre.y - box.get_centre()[1], centre.z - box.get_centre()[2] };
		__m128 gap = _mm_mul_ps(PlacedBox::dot(p_x, p_y, p_z, gap_centres), scale);
		__m128 reach = _mm_add_ps(_mm_mul_ps(box.half_width4(p_x, p_y, p_z), scale), _mm_set1_ps(radius));
		return PlacedBox::keep_lanes(p_x, p_y, p_z, gap, reach, slack, best_depth, p_lanes, _mm_movemask_ps(p_raw), least_bound,
				[this](const Vector3 &p_axis, bool p_raw_axis) { return enqueue(p_axis, p_raw_axis); });
	}

	// all_axes for a screened test: the faces gathered four at a time, the
	// edges' and vertices' axes made in lanes.
	bool screened_axes() {
		const ConvexPolygonVolume::Face *faces = hull.get_face_array();
		alignas(16) float xs[LANES], ys[LANES], zs[LANES];
		int count = 0;
		const __m128 as_given = _mm_setzero_ps();
		for (int i = 0; i < hull.get_face_count(); i++) {
			if (faces[i].repeats) {
				continue;
			}
			// The normals turned by the hull's axis columns, not renormalised.
			Vector3 n = faces[i].plane.normal;
			hull_transform.transform_no_translation(n);
			xs[count] = n.x;
			ys[count] = n.y;
			zs[count] = n.z;
			if (++count == LANES) {
				count = 0;
				if (!screen_lanes(_mm_load_ps(xs), _mm_load_ps(ys), _mm_load_ps(zs), as_given, 15)) {
					return false;
				}
			}
		}
		for (int k = count; count > 0 && k < LANES; k++) {
			xs[k] = xs[0];
			ys[k] = ys[0];
			zs[k] = zs[0];
		}
		if (count > 0 && !screen_lanes(_mm_load_ps(xs), _mm_load_ps(ys), _mm_load_ps(zs), as_given, (1 << count) - 1)) {
			return false;
		}
		HullAxisLanes lanes(hull, placed);
		const __m128 raw_lanes = _mm_castsi128_ps(_mm_set1_epi32(-1));
		auto screen = [this, raw_lanes](__m128 p_x, __m128 p_y, __m128 p_z, int p_lanes) { return screen_lanes(p_x, p_y, p_z, raw_lanes, p_lanes); };
		return lanes.edge_perpendiculars(centre, screen) && lanes.vertex_directions(centre, screen) && flush();
	}
#else
	bool flush() { return true; }
#endif
	bool batched = false;

	// False when the axis separates the two, or cannot be compared (for a
	// queued axis: when one queued before it, or it, does once the queue is full).
	bool axis(const Vector3 &p_axis) {
#ifdef __SSE2__
		if (batched) {
			return enqueue(p_axis, false);
		}
#endif
		return full_test(p_axis);
	}

	// The axis projected in full, one by one.
	bool full_test(const Vector3 &p_axis) {
		float min_H = 0, max_H = 0, min_S = 0, max_S = 0;
		placed.range(p_axis, min_H, max_H);
		if (own_sphere) {
			// SphereVolume::project_range, written out.
			float c = p_axis.dot(centre);
			min_S = c - radius;
			max_S = c + radius;
		} else {
			sphere.project_range(p_axis, sphere_transform, min_S, max_S);
		}
		if (is_bad_range(min_H, max_H) || is_bad_range(min_S, max_S)) {
			bad = true;
			return false;
		}
		return separator.test_projection(p_axis, best_depth, best_axis, min_H, max_H, min_S, max_S);
	}

	// A direction that may be too short to have one; normalised before the test.
	bool direction(Vector3 p_axis) {
		if (is_short(p_axis)) {
			return true;
		}
#ifdef __SSE2__
		if (batched) {
			return enqueue(p_axis, true);
		}
#endif
		normalize_axis(p_axis);
		return axis(p_axis);
	}

	// Faces, then edges, then vertices: of equal depths the first tested wins.
	bool all_axes() {
#ifdef __SSE2__
		if (screened) {
			return screened_axes();
		}
#endif
		Vector3 c = sphere_transform.get_translation();
		bool mirrored = placed.is_placed() && typeid(sphere) == typeid(SphereVolume);
		for (int i = 0; i < hull.get_face_count(); i++) {
			// The normals turned by the hull's axis columns, not renormalised.
			Vector3 n = hull.get_face_plane(i).normal;
			// A face opposite an earlier one mirrors its ranges (the sphere's
			// are centre -/+ radius): it can neither win nor separate.
			const ConvexPolygonVolume::Face *faces = mirrored ? hull.get_face_array() : nullptr;
			if (faces && faces[i].repeats) {
				continue;
			}
			if (!axis(hull_transform.transform_no_translation(n))) {
				return false;
			}
		}
		const ConvexPolygonVolume::Edge *edges = placed.is_placed() ? hull.get_edge_array() : nullptr;
		for (int i = 0; i < hull.get_edge_count(); i++) {
			Vector3 a = placed.vertex(edges ? edges[i].indices[0] : hull.get_edge_v1(i));
			Vector3 b = placed.vertex(edges ? edges[i].indices[1] : hull.get_edge_v2(i));
			Vector3 e = b - a;
			// From the edge's line towards the centre, at right angles to the edge.
			if (!direction(Vector3::cross(Vector3::cross(e, b - c), e))) {
				return false;
			}
		}
		for (int i = 0; i < hull.get_vertex_count(); i++) {
			if (!direction(c - placed.vertex(i))) {
				return false;
			}
		}
		return flush();
	}
};

String SphereConvexSeparator::get_name() const {
	return "SphereConvexSeparator";
}

bool SphereConvexSeparator::handles(const Volume &p_A, const Volume &p_B) const {
	if (p_A.get_volume_type() == Volume::SPHERE) {
		return as_hull(p_B) != nullptr;
	}
	if (p_B.get_volume_type() == Volume::SPHERE) {
		return as_hull(p_A) != nullptr;
	}
	return false;
}

void SphereConvexSeparator::separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const {
	ERR_FAIL_COND(!handles(p_A, p_B));
	bool sphere_is_A = p_A.get_volume_type() != Volume::CONVEX_POLYGON;
	Test test(*this, *as_hull(sphere_is_A ? p_B : p_A), sphere_is_A ? p_transform_B : p_transform_A, sphere_is_A ? p_A : p_B,
			sphere_is_A ? p_transform_A : p_transform_B);
	if (!test.all_axes()) {
		bool bad = test.bad;
		ERR_FAIL_COND(bad);
		return;
	}
	// No axis was tested (a hull without faces whose every other axis is too
	// short). The start value is compared as the float it was stored as.
	if (test.best_depth == 1e15f) {
		ERR_REPORT("Condition ' best_depth==1e15 ' failed.");
		return;
	}
	// The hull's feature towards the sphere, the sphere's point towards the hull,
	// in the order of the call's volumes.
	if (sphere_is_A) {
		solve_supports(test.sphere, test.sphere_transform, test.best_axis, test.hull, test.hull_transform, -test.best_axis, p_handler);
	} else {
		solve_supports(test.hull, test.hull_transform, -test.best_axis, test.sphere, test.sphere_transform, test.best_axis, p_handler);
	}
}
