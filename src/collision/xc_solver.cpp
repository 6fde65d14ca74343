// XC_Solver: the two phases of portal refinement on the difference A - B (find a portal the origin ray leaves through, then push it out to the boundary).
#include "collision/xc_solver.h"

#include <cmath>
#include <utility>

#include "collision/separator_checks.h"

namespace {

bool is_finite(const Vector3 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y) && std::isfinite(p_v.z);
}

bool answer(Vector3 *r_normal, const Vector3 &p_normal, bool p_overlap) {
	if (r_normal) {
		*r_normal = p_normal;
	}
	return p_overlap;
}

} // namespace

bool XC_Solver::support(const Vector3 &p_direction, Vector3 &r_point) const {
	// A volume that writes no point (the plane) takes part with the origin.
	Vector3 on_A, on_B;
	int count_A = 0, count_B = 0;
	A->get_support(p_direction, transform_A, &on_A, count_A, 1);
	B->get_support(-p_direction, transform_B, &on_B, count_B, 1);
	if (separator_checks::is_bad_count(count_A, 1) || separator_checks::is_bad_count(count_B, 1)) {
		ERR_REPORT("Condition ' is_bad_count(count_A, 1) || is_bad_count(count_B, 1) ' failed.");
		return false;
	}
	r_point = on_A - on_B;
	// Overflow also lands here: a point beyond float is not one.
	ERR_FAIL_COND_V(!is_finite(r_point), false);
	return true;
}

bool XC_Solver::collide(Vector3 *r_normal) const {
	// An interior point of the difference; coinciding centres are moved apart
	// so that the ray from it towards the origin has a direction.
	Vector3 p0 = A->get_center(transform_A) - B->get_center(transform_B);
	ERR_FAIL_COND_V(!is_finite(p0), false);
	if ((double)p0.squared_length() < 1e-10) {
		p0 = Vector3(1e-5f, 0, 0);
	}

	Vector3 n = (-p0).get_normalized();
	Vector3 p1;
	if (!support(n, p1)) {
		return false;
	}
	if (!(p1.dot(n) > 0)) {
		return answer(r_normal, n, false);
	}

	n = Vector3::cross(p1, p0).get_normalized();
	if ((double)n.squared_length() < 1e-10) {
		// p1 lies on the line through p0 and the origin, beyond the origin.
		return answer(r_normal, (p1 - p0).get_normalized(), true);
	}
	Vector3 p2;
	if (!support(n, p2)) {
		return false;
	}
	if (!(p2.dot(n) > 0)) {
		return answer(r_normal, n, false);
	}

	n = Vector3::cross(p1 - p0, p2 - p0).get_normalized();
	ERR_FAIL_COND_V(n==Vector3(), false);
	if (n.dot(p0) > 0) {
		std::swap(p1, p2);
		n = -n;
	}

	// Phase one: turn the candidate portal (p1, p2, p3) until the ray from p0
	// through the origin passes through it.
	Vector3 p3;
	for (int iteration = 0;; iteration++) {
		if (iteration >= MAX_ITERATIONS || !is_finite(n)) {
			ERR_REPORT("Condition ' iteration>=MAX_ITERATIONS || !is_finite(n) ' failed. returned: false");
			return false;
		}
		if (!support(n, p3)) {
			return false;
		}
		if (!(p3.dot(n) > 0)) {
			return answer(r_normal, n, false);
		}
		if (Vector3::cross(p1, p3).dot(p0) < 0) {
			p2 = p3;
			n = Vector3::cross(p1 - p0, p3 - p0).get_normalized();
		} else if (Vector3::cross(p3, p2).dot(p0) < 0) {
			p1 = p3;
			n = Vector3::cross(p3 - p0, p2 - p0).get_normalized();
		} else {
			break;
		}
	}

	// Phase two: push the portal out until it lies on the boundary of the
	// difference; the origin behind it means the volumes overlap.
	bool hit = false;
	for (int iteration = 0;; iteration++) {
		n = Vector3::cross(p2 - p1, p3 - p1);
		ERR_FAIL_COND_V(n==Vector3(), true);
		n.normalize();
		ERR_FAIL_COND_V(!is_finite(n), false);
		if (n.dot(p1) >= 0 && !hit) {
			hit = true;
			answer(r_normal, n, hit);
		}
		// Deep overlaps of unequal ellipsoids can creep towards the boundary by
		// a few hundred-thousandths a step (their support point is not the
		// farthest one): the normal is as good as it gets, so no report.
		if (iteration >= MAX_ITERATIONS) {
			return answer(r_normal, n, hit);
		}
		Vector3 p4;
		if (!support(n, p4)) {
			return false;
		}
		float delta = (p4 - p3).dot(n);
		float separation = -p4.dot(n);
		if (!(delta > 1e-5f) || separation >= 0) {
			return answer(r_normal, n, hit);
		}
		float d1 = Vector3::cross(p4, p1).dot(p0);
		float d2 = Vector3::cross(p4, p2).dot(p0);
		float d3 = Vector3::cross(p4, p3).dot(p0);
		if (d1 < 0) {
			if (d2 < 0) {
				p1 = p4;
			} else {
				p3 = p4;
			}
		} else if (d3 < 0) {
			p2 = p4;
		} else {
			p1 = p4;
		}
	}
}
