// ContactSolver: contact points from two support features (point, edge or face each), by projection, closest points or clipping.
#include "collision/contact_solver.h"

#include "types/math/polygon_clipper.h"
#include "types/performance_metrics.h"

namespace {

typedef PerformanceMetrics::AreaTimer AreaTimer;

// Made on first use and kept for the run; 32 points clipped by 32 side planes
// stay within its 128.
PolygonClipper &get_clipper() {
	static PolygonClipper clipper;
	return clipper;
}

void report(VolumeContactHandler *p_handler, const Vector3 &p_A, const Vector3 &p_B, bool p_swap) {
	VolumeContact contact;
	contact.point_A = p_swap ? p_B : p_A;
	contact.point_B = p_swap ? p_A : p_B;
	p_handler->add_contact(contact, true);
}

Vector3 get_closest_point_to_segment(const Vector3 &p_point, const Vector3 *p_segment) {
	Vector3 e = p_segment[1] - p_segment[0];
	float len = e.length();
	if ((double)len < 1e-10) {
		return p_segment[0];
	}
	Vector3 u = e / len;
	float t = (p_point - p_segment[0]).dot(u);
	if (t <= 0) {
		return p_segment[0];
	}
	if (t >= len) {
		return p_segment[1];
	}
	return p_segment[0] + u * t;
}

// The face normal of an outward clockwise polygon, from its first three points.
Vector3 get_face_normal(const Vector3 *p_polygon) {
	return Vector3::cross(p_polygon[0] - p_polygon[2], p_polygon[0] - p_polygon[1]).get_normalized();
}

// No test of the side or of the polygon's outline: a point in front of the
// face still gives its projection, the pair then pointing the other way.
void solve_point_poly(const Vector3 &p_point, const Vector3 *p_polygon, VolumeContactHandler *p_handler, bool p_swap) {
	Vector3 n = get_face_normal(p_polygon);
	float d = n.dot(p_polygon[0]);
	float dist = n.dot(p_point) - d;
	report(p_handler, p_point, p_point - n * dist, p_swap);
}

void solve_edge_edge(const Vector3 *p_A, const Vector3 *p_B, VolumeContactHandler *p_handler) {
	Vector3 dA = p_A[1] - p_A[0];
	Vector3 dB = p_B[1] - p_B[0];
	Vector3 c = Vector3::cross(dA, dB);
	// The normal of the plane holding segment B and the common perpendicular.
	Vector3 m = Vector3::cross(c, dB);
	float w = dA.dot(m);
	// The tolerances of this file are double constants: the float is widened to meet them.
	if (Math::absf(w) < 1e-5) {
		return; // parallel, or a segment without length
	}
	float t = (p_B[0].dot(m) - p_A[0].dot(m)) / w;
	if (t < 0) {
		t = 0;
	}
	if (t > 1) {
		t = 1;
	}
	Vector3 pA = p_A[0] + dA * t;
	report(p_handler, pA, get_closest_point_to_segment(pA, p_B), false);
}

bool is_repeated(const PolygonClipper &p_clipper, int p_index) {
	Vector3 p = p_clipper.get_point(p_index);
	for (int i = 0; i < p_index; i++) {
		if (p_clipper.get_point(i) == p) {
			return true;
		}
	}
	return false;
}

// What of the clipped feature C lies over the reference face F, each point
// with its projection onto F.
void solve_poly_poly(const Vector3 *p_A, int p_A_count, const Vector3 *p_B, int p_B_count, VolumeContactHandler *p_handler, bool p_swap) {
	ERR_FAIL_COND(p_B_count < 3);
	ERR_FAIL_COND(p_A_count < 2);
	PolygonClipper &clipper = get_clipper();
	clipper.clear();
	Vector3 n = get_face_normal(p_B);
	float d = n.dot(p_B[0]);
	for (int i = 0; i < p_A_count; i++) {
		clipper.add_point(p_A[i]);
	}
	for (int i = 0; i < p_B_count; i++) {
		int prev = (i == 0) ? p_B_count - 1 : i - 1;
		Vector3 side = Vector3::cross(n, p_B[i] - p_B[prev]).get_normalized();
		clipper.clip(Plane(p_B[i], side));
	}
	int count = clipper.get_point_count();
	for (int i = 0; i < count; i++) {
		Vector3 p = clipper.get_point(i);
		float dist = n.dot(p) - d;
		if (dist > 1e-5) {
			continue; // in front of the face
		}
		// The clipper closes a two-point polygon on itself, so a cut edge comes
		// back with its crossing twice; each end of the edge counts once.
		if (p_A_count == 2 && is_repeated(clipper, i)) {
			continue;
		}
		report(p_handler, p, p - n * dist, p_swap);
	}
}

} // namespace

void ContactSolver::solve(const Vector3 *p_A, int p_A_count, const Vector3 *p_B, int p_B_count, VolumeContactHandler *p_handler) {
	ERR_FAIL_COND(p_A_count<=0);
	ERR_FAIL_COND(p_B_count<=0);
	static AreaTimer point_point(PerformanceMetrics::SECTION_PHYSICS, "ContactSolver solve point-point");
	static AreaTimer point_edge(PerformanceMetrics::SECTION_PHYSICS, "ContactSolver solve point-edge");
	static AreaTimer point_edge_swapped(PerformanceMetrics::SECTION_PHYSICS, "ContactSolver solve point-edge,swapped");
	static AreaTimer point_poly(PerformanceMetrics::SECTION_PHYSICS, "ContactSolver solve point-poly");
	static AreaTimer point_poly_swapped(PerformanceMetrics::SECTION_PHYSICS, "ContactSolver solve point-poly,swapped");
	static AreaTimer edge_edge(PerformanceMetrics::SECTION_PHYSICS, "ContactSolver solve edge-edge");
	static AreaTimer edge_poly(PerformanceMetrics::SECTION_PHYSICS, "ContactSolver solve edge-poly");
	static AreaTimer edge_poly_swapped(PerformanceMetrics::SECTION_PHYSICS, "ContactSolver solve edge-poly,swapped");
	static AreaTimer poly_poly(PerformanceMetrics::SECTION_PHYSICS, "ContactSolver solve poly-poly");

	if (p_A_count == 1 && p_B_count == 1) {
		AreaTimer::Scope area(point_point);
		report(p_handler, p_A[0], p_B[0], false);
	} else if (p_A_count == 1 && p_B_count == 2) {
		AreaTimer::Scope area(point_edge);
		report(p_handler, p_A[0], get_closest_point_to_segment(p_A[0], p_B), false);
	} else if (p_A_count == 2 && p_B_count == 1) {
		AreaTimer::Scope area(point_edge_swapped);
		report(p_handler, get_closest_point_to_segment(p_B[0], p_A), p_B[0], false);
	} else if (p_A_count == 1) {
		AreaTimer::Scope area(point_poly);
		solve_point_poly(p_A[0], p_B, p_handler, false);
	} else if (p_B_count == 1) {
		AreaTimer::Scope area(point_poly_swapped);
		solve_point_poly(p_B[0], p_A, p_handler, true);
	} else if (p_A_count == 2 && p_B_count == 2) {
		AreaTimer::Scope area(edge_edge);
		solve_edge_edge(p_A, p_B, p_handler);
	} else if (p_A_count == 2) {
		AreaTimer::Scope area(edge_poly);
		solve_poly_poly(p_A, p_A_count, p_B, p_B_count, p_handler, false);
	} else if (p_B_count == 2) {
		AreaTimer::Scope area(edge_poly_swapped);
		solve_poly_poly(p_B, p_B_count, p_A, p_A_count, p_handler, true);
	} else {
		AreaTimer::Scope area(poly_poly);
		solve_poly_poly(p_A, p_A_count, p_B, p_B_count, p_handler, false);
	}
}
