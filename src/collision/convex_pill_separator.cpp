// PillConvexSeparator: face, edge-and-axis and cap axes of the hull against the pill, then the two support features to the contact solver.
#include "collision/convex_pill_separator.h"

#include <cmath>
#include <typeinfo>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "collision/axis_normalize.h"
#include "collision/convex_polygon_volume.h"
#include "collision/hull_axis_lanes.h"
#include "collision/pill_contacts.h"
#include "collision/pill_volume.h"
#include "collision/placed_box.h"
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
	PlacedBox box;
	// The pill's own range worked here, where the compiler sees it, for a
	// pill of the class itself; a subclass is asked.
	bool own_pill;
	float pill_half;
	float pill_radius;

	Test(const PillConvexSeparator &p_separator, const ConvexPolygonVolume &p_hull, const Matrix4 &p_hull_transform, const PillVolume &p_pill, const Matrix4 &p_pill_transform) :
			separator(p_separator), hull(p_hull), hull_transform(p_hull_transform), pill(p_pill), pill_transform(p_pill_transform), placed(p_hull, p_hull_transform), box(p_hull, p_hull_transform),
			own_pill(typeid(p_pill) == typeid(PillVolume)), pill_half(p_pill.get_half_height()), pill_radius(p_pill.get_radius()) {
		// Only pure projections may be worked out ahead of their turn.
		batched = own_pill && placed.is_placed();
#ifdef __SSE2__
		screened = batched && placed.placed_count() == 8 && box.is_valid() && hull.get_edge_count() <= HullAxisLanes::EDGE_ROOM && start_screening();
#endif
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
		normalize_axis(u);
		const float *m = pill_transform.elements;
		Vector3 d(p_axis.dot(Vector3(m[0], m[1], m[2])), p_axis.dot(Vector3(m[4], m[5], m[6])), p_axis.dot(Vector3(m[8], m[9], m[10])));
		normalize_axis(d);
		r_max = cap_on(u, d);
		r_min = cap_on(u, -d);
	}

	Vector3 vertex(int p_which) const { return placed.vertex(p_which); }

#ifdef __SSE2__
	// Axes wait here in their order and are projected four at a time: the
	// pill's ranges lane by lane with pill_range's arithmetic (a float square
	// root is the double one rounded, the y sum is made in double as there),
	// then every axis tested in order. An axis queued after the one that
	// separates is worked out for nothing, and changes nothing.
	enum {
		LANES = 4
	};
	bool batched = false;
	AxisQueue queue; // raw: still to be normalised, as direction does

	bool enqueue(const Vector3 &p_axis, bool p_raw) {
		return queue.push(p_axis, p_raw) || flush();
	}

	// (float)((double)a + (double)b), lane by lane.
	static __m128 sum_in_double(__m128 p_a, __m128 p_b) {
		__m128d low = _mm_add_pd(_mm_cvtps_pd(p_a), _mm_cvtps_pd(p_b));
		__m128d high = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(p_a, p_a)), _mm_cvtps_pd(_mm_movehl_ps(p_b, p_b)));
		return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
	}

	// cap_on for four unit axes u and local directions d.
	__m128 caps_on(__m128 p_ux, __m128 p_uy, __m128 p_uz, __m128 p_dx, __m128 p_dy, __m128 p_dz) const {
		const float *m = pill_transform.elements;
		__m128 r = _mm_set1_ps(pill_radius);
		__m128 up = _mm_cmpgt_ps(p_dy, _mm_setzero_ps());
		__m128 h = _mm_or_ps(_mm_and_ps(up, _mm_set1_ps(pill_half)), _mm_andnot_ps(up, _mm_set1_ps(-pill_half)));
		__m128 lx = _mm_mul_ps(r, p_dx);
		__m128 ly = sum_in_double(_mm_mul_ps(r, p_dy), h);
		__m128 lz = _mm_mul_ps(r, p_dz);
		__m128 px = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[0]), lx), _mm_mul_ps(_mm_set1_ps(m[4]), ly)), _mm_mul_ps(_mm_set1_ps(m[8]), lz)), _mm_set1_ps(m[12]));
		__m128 py = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[1]), lx), _mm_mul_ps(_mm_set1_ps(m[5]), ly)), _mm_mul_ps(_mm_set1_ps(m[9]), lz)), _mm_set1_ps(m[13]));
		__m128 pz = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[2]), lx), _mm_mul_ps(_mm_set1_ps(m[6]), ly)), _mm_mul_ps(_mm_set1_ps(m[10]), lz)), _mm_set1_ps(m[14]));
		return _mm_add_ps(_mm_add_ps(_mm_mul_ps(p_ux, px), _mm_mul_ps(p_uy, py)), _mm_mul_ps(p_uz, pz));
	}

	// Axes first wait in a screening queue of four, where the box's bound and
	// the pill's (its centre's projection -/+ radius + |half axis|) sort out
	// those that surely separate, which ends the test as the full one would,
	// and those that surely neither separate nor go below the best depth found
	// so far, which it would test for nothing; the rest go on to the queue
	// above in their order. The slack covers every rounding of the full
	// projections, so a screened test keeps every bit of the full one's result.
	bool screened = false;
	float slack = 0;
	float least_bound = INFINITY; // the least bounded depth screened so far
	float centre_gap[3]; // the pill's centre less the box's
	AxisQueue screen_queue;

	// Only where no projection can fail: finite, rigid placements of a pill
	// with a radius well above the slack, and sizes whose axes (products of
	// three lengths) square well inside float.
	bool start_screening() {
		const float *m = pill_transform.elements;
		float magnitude = box.get_magnitude() + PlacedBox::reach(m[12], m[13], m[14]) + pill_radius + pill_half * PlacedBox::reach(m[4], m[5], m[6]);
		if (!(pill_half >= 0 && magnitude >= 1e-6f && magnitude <= 1e5f) || !PlacedBox::is_rigid(pill_transform)) {
			return false;
		}
		slack = magnitude * 1e-4f;
		for (int k = 0; k < 3; k++) {
			centre_gap[k] = m[12 + k] - box.get_centre()[k];
		}
		return pill_radius >= 4 * slack;
	}

	bool screen(const Vector3 &p_axis, bool p_raw) {
		return screen_queue.push(p_axis, p_raw) || screen_flush();
	}

	// False when a screened axis surely separates, or a full test fails.
	bool screen_flush() {
		int count = screen_queue.take();
		if (count == 0) {
			return true;
		}
		__m128 ax, ay, az;
		load_axis_lanes(screen_queue.axes, count, ax, ay, az);
		return screen_lanes(ax, ay, az, screen_queue.raw_lanes(count), (1 << count) - 1);
	}

	// Screens the lanes whose bit is set, in lane order; a lane of the raw
	// mask holds a direction still to be normalised.
	bool screen_lanes(__m128 p_x, __m128 p_y, __m128 p_z, __m128 p_raw, int p_lanes) {
		const __m128 no_sign = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
		__m128 inv = PlacedBox::inverse_lengths(p_x, p_y, p_z);
		// A face normal is projected on the hull as it comes, a direction once
		// normalised; the pill's range is always that of the unit axis.
		__m128 hull_scale = _mm_or_ps(_mm_and_ps(p_raw, inv), _mm_andnot_ps(p_raw, _mm_set1_ps(1.0f)));
		const float *m = pill_transform.elements;
		__m128 gap = _mm_sub_ps(_mm_mul_ps(PlacedBox::dot(p_x, p_y, p_z, m + 12), inv), _mm_mul_ps(PlacedBox::dot(p_x, p_y, p_z, box.get_centre()), hull_scale));
		__m128 core = _mm_mul_ps(_mm_and_ps(PlacedBox::dot(p_x, p_y, p_z, m + 4), no_sign), inv);
		__m128 reach = _mm_add_ps(_mm_add_ps(_mm_set1_ps(pill_radius), _mm_mul_ps(_mm_set1_ps(pill_half), core)), _mm_mul_ps(box.half_width4(p_x, p_y, p_z), hull_scale));
		return keep_lanes(p_x, p_y, p_z, gap, reach, _mm_movemask_ps(p_raw), p_lanes);
	}

	// screen_lanes for lanes that all hold directions, with the two centres'
	// projections taken as one.
	bool screen_directions(__m128 p_x, __m128 p_y, __m128 p_z, int p_lanes) {
		const __m128 no_sign = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
		__m128 inv = PlacedBox::inverse_lengths(p_x, p_y, p_z);
		const float *m = pill_transform.elements;
		__m128 gap = _mm_mul_ps(PlacedBox::dot(p_x, p_y, p_z, centre_gap), inv);
		__m128 widths = _mm_add_ps(box.half_width4(p_x, p_y, p_z), _mm_mul_ps(_mm_set1_ps(pill_half), _mm_and_ps(PlacedBox::dot(p_x, p_y, p_z, m + 4), no_sign)));
		__m128 reach = _mm_add_ps(_mm_mul_ps(widths, inv), _mm_set1_ps(pill_radius));
		return keep_lanes(p_x, p_y, p_z, gap, reach, (1 << LANES) - 1, p_lanes);
	}

	// The screen's verdict on the lanes: false when one surely separates;
	// those it cannot leave out go on to the full test in lane order.
	bool keep_lanes(__m128 p_x, __m128 p_y, __m128 p_z, __m128 p_gap, __m128 p_reach, int p_raw_lanes, int p_lanes) {
		return PlacedBox::keep_lanes(p_x, p_y, p_z, p_gap, p_reach, slack, best_depth, p_lanes, p_raw_lanes, least_bound,
				[this](const Vector3 &p_axis, bool p_raw) { return enqueue(p_axis, p_raw); });
	}

	// Everything after the faces, in the order of all_axes, made in lanes.
	bool screened_axes(const Vector3 &p_centre, const Vector3 &p_half_axis) {
		if (!screen_flush()) {
			return false;
		}
		HullAxisLanes lanes(hull, placed);
		auto screen = [this](__m128 p_x, __m128 p_y, __m128 p_z, int p_lanes) { return screen_directions(p_x, p_y, p_z, p_lanes); };
		Vector3 upper = p_centre + p_half_axis;
		Vector3 lower = p_centre - p_half_axis;
		return lanes.edge_plane_axes(p_half_axis, screen) && lanes.edge_perpendiculars(upper, screen) && lanes.vertex_directions(upper, screen) &&
				lanes.edge_perpendiculars(lower, screen) && lanes.vertex_directions(lower, screen) && lanes.edge_crosses(p_half_axis, screen) &&
				lanes.vertex_line_perpendiculars(p_centre, p_half_axis, screen) && flush();
	}

	bool queue_axis(const Vector3 &p_axis, bool p_raw) {
		return screened ? screen(p_axis, p_raw) : enqueue(p_axis, p_raw);
	}

	bool flush_all() {
		return (!screened || screen_flush()) && flush();
	}

	// Tests the queued axes in order; false when one separates or cannot be compared.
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
		__m128 raw_mask = queue.raw_lanes(count);
		if (_mm_movemask_ps(raw_mask)) {
			normalize_masked_lanes(raw_mask, ax, ay, az);
			alignas(16) float xs[LANES], ys[LANES], zs[LANES];
			_mm_store_ps(xs, ax);
			_mm_store_ps(ys, ay);
			_mm_store_ps(zs, az);
			for (int k = 0; k < count; k++) {
				queue.axes[k] = Vector3(xs[k], ys[k], zs[k]);
			}
		}
		__m128 uy, uz;
		__m128 ux = normalized_lanes(ax, ay, az, uy, uz);
		const float *m = pill_transform.elements;
		// The axis in the pill's local axes: its dot with each axis column.
		__m128 lx = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, _mm_set1_ps(m[0])), _mm_mul_ps(ay, _mm_set1_ps(m[1]))), _mm_mul_ps(az, _mm_set1_ps(m[2])));
		__m128 ly = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, _mm_set1_ps(m[4])), _mm_mul_ps(ay, _mm_set1_ps(m[5]))), _mm_mul_ps(az, _mm_set1_ps(m[6])));
		__m128 lz = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, _mm_set1_ps(m[8])), _mm_mul_ps(ay, _mm_set1_ps(m[9]))), _mm_mul_ps(az, _mm_set1_ps(m[10])));
		__m128 dy, dz;
		__m128 dx = normalized_lanes(lx, ly, lz, dy, dz);
		const __m128 sign = _mm_set1_ps(-0.0f);
		alignas(16) float highs[LANES], lows[LANES];
		_mm_store_ps(highs, caps_on(ux, uy, uz, dx, dy, dz));
		_mm_store_ps(lows, caps_on(ux, uy, uz, _mm_xor_ps(dx, sign), _mm_xor_ps(dy, sign), _mm_xor_ps(dz, sign)));
		if (placed.placed_count() < 1) {
			for (int k = 0; k < count; k++) {
				if (!test(queue.axes[k], lows[k], highs[k])) {
					return false;
				}
			}
			return true;
		}
		// The axis times each vertex, (x * px + y * py) + z * pz, as range has it.
		alignas(16) float hull_lows[LANES], hull_highs[LANES];
		placed.ranges4(ax, ay, az, hull_lows, hull_highs);
		for (int k = 0; k < count; k++) {
			if (is_bad_range(hull_lows[k], hull_highs[k]) || is_bad_range(lows[k], highs[k])) {
				bad = true;
				return false;
			}
			if (!separator.test_projection(queue.axes[k], best_depth, best_axis, hull_lows[k], hull_highs[k], lows[k], highs[k])) {
				return false;
			}
		}
		return true;
	}
#else
	bool batched = false;
	bool flush_all() { return true; }
#endif

	// The hull's range on the axis beside the pill's, tested.
	bool test(const Vector3 &p_axis, float p_min_P, float p_max_P) {
		float min_H = 0, max_H = 0;
		placed.range(p_axis, min_H, max_H);
		if (is_bad_range(min_H, max_H) || is_bad_range(p_min_P, p_max_P)) {
			bad = true;
			return false;
		}
		return separator.test_projection(p_axis, best_depth, best_axis, min_H, max_H, p_min_P, p_max_P);
	}

	// False when the axis separates the two, or cannot be compared (for a
	// queued axis: when one queued before it, or it, does once the queue is full).
	bool axis(const Vector3 &p_axis) {
#ifdef __SSE2__
		if (batched) {
			return queue_axis(p_axis, false);
		}
#endif
		return full_test(p_axis);
	}

	// The axis projected in full, one by one.
	bool full_test(const Vector3 &p_axis) {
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
#ifdef __SSE2__
		if (batched) {
			return queue_axis(p_axis, true);
		}
#endif
		normalize_axis(p_axis);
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
		Vector3 half_axis = Vector3(m[4], m[5], m[6]) * pill_half;
		Vector3 centre = pill_transform.get_translation();
		// A face opposite an earlier one mirrors its ranges (the pill's too):
		// it can neither win nor separate.
		bool mirrored = placed.is_placed() && typeid(pill) == typeid(PillVolume);
		for (int i = 0; i < hull.get_face_count(); i++) {
			// Read from the caches once they are built (the first plane asked for builds them).
			const ConvexPolygonVolume::Face *faces = hull.get_face_array();
			if (mirrored && faces && faces[i].repeats) {
				continue;
			}
			// The normals turned by the hull's axis columns, not renormalised.
			Vector3 n = faces ? faces[i].plane.normal : hull.get_face_plane(i).normal;
			if (!axis(hull_transform.transform_no_translation(n))) {
				return false;
			}
		}
#ifdef __SSE2__
		if (screened) {
			return screened_axes(centre, half_axis);
		}
#endif
		for (int i = 0; i < hull.get_edge_count(); i++) {
			Vector3 a, b;
			edge(i, a, b);
			Vector3 e = b - a;
			// In the plane of the edge and the pill's axis, at right angles to the edge.
			if (!direction(Vector3::cross(Vector3::cross(e, half_axis), e))) {
				return false;
			}
		}
		return cap_axes(centre + half_axis) && cap_axes(centre - half_axis) && side_axes(centre, half_axis) && flush_all();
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
	// The roles found once; handles repeats the search only to report a refusal.
	const PillVolume *pill = as_pill(p_A);
	const ConvexPolygonVolume *hull = pill ? as_hull(p_B) : nullptr;
	bool pill_is_A = hull != nullptr;
	if (!pill_is_A) {
		hull = as_hull(p_A);
		pill = hull ? as_pill(p_B) : nullptr;
	}
	if (!hull || !pill) {
		ERR_FAIL_COND(!handles(p_A, p_B));
		return;
	}
	Test test(*this, *hull, pill_is_A ? p_transform_B : p_transform_A, *pill, pill_is_A ? p_transform_A : p_transform_B);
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
