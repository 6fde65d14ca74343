// PillPillSeparator: parallel overlap or closest segment points, then the sphere contact through the contact solver.
#include "collision/pill_pill_separator.h"

#include <cmath>

#include "collision/contact_solver.h"
#include "collision/pill_contacts.h"
#include "collision/pill_volume.h"
#include "collision/separator_checks.h"

using pill_contacts::nearest_on_segment;

namespace {

const PillVolume *as_pill(const Volume &p_volume) {
	return separator_checks::as_concrete<PillVolume>(p_volume, Volume::PILL);
}

struct Capsule {
	Vector3 position;
	Vector3 axis; // the transform's Y column, as it is
	float radius;
	float half_length;
};

struct SphereContact {
	Vector3 position;
	Vector3 normal; // unit, from the second sphere towards the first
	float depth;
};

bool is_finite(const Vector3 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y) && std::isfinite(p_v.z);
}

bool is_finite(const Capsule &p_capsule) {
	return is_finite(p_capsule.position) && is_finite(p_capsule.axis) && std::isfinite(p_capsule.radius) &&
			std::isfinite(p_capsule.half_length);
}

Capsule describe(const PillVolume &p_pill, const Matrix4 &p_transform) {
	const float *m = p_transform.elements;
	return Capsule{ p_transform.get_translation(), Vector3(m[4], m[5], m[6]), p_pill.get_radius(), p_pill.get_half_height() };
}

bool collide_spheres(const Vector3 &p_s1, float p_r1, const Vector3 &p_s2, float p_r2, SphereContact &r_contact) {
	Vector3 rel = p_s1 - p_s2;
	float d = (float)std::sqrt((double)rel.squared_length());
	if (d > p_r1 + p_r2) {
		return false;
	}
	if (d <= 0) {
		r_contact.position = p_s1;
		r_contact.normal = Vector3(1, 0, 0);
		r_contact.depth = p_r1 + p_r2;
		return true;
	}
	Vector3 n = rel * (1.0f / d);
	r_contact.position = p_s1 + n * ((p_r2 - p_r1 - d) * 0.5f);
	r_contact.normal = n;
	r_contact.depth = p_r1 + p_r2 - d;
	return true;
}

void closest_segment_points(const Vector3 &a1, const Vector3 &a2, const Vector3 &b1, const Vector3 &b2, Vector3 &r_s1, Vector3 &r_s2) {
	Vector3 la = a2 - a1;
	Vector3 lb = b2 - b1;
	float laa = la.dot(la);
	float lbb = lb.dot(lb);
	// A segment without length is its one point: the divisions below would
	// give points that are not numbers.
	if (!(laa > 0) || !(lbb > 0)) {
		r_s1 = laa > 0 ? nearest_on_segment(b1, a1, a2) : a1;
		r_s2 = nearest_on_segment(r_s1, b1, b2);
		return;
	}
	// End against end.
	float da1 = la.dot(b1 - a1), db1 = lb.dot(b1 - a1);
	if (da1 <= 0 && db1 >= 0) {
		r_s1 = a1;
		r_s2 = b1;
		return;
	}
	float da2 = la.dot(b2 - a1), db2 = lb.dot(b2 - a1);
	if (da2 <= 0 && db2 <= 0) {
		r_s1 = a1;
		r_s2 = b2;
		return;
	}
	float da3 = la.dot(b1 - a2), db3 = lb.dot(b1 - a2);
	if (da3 >= 0 && db3 >= 0) {
		r_s1 = a2;
		r_s2 = b1;
		return;
	}
	float da4 = la.dot(b2 - a2), db4 = lb.dot(b2 - a2);
	if (da4 >= 0 && db4 <= 0) {
		r_s1 = a2;
		r_s2 = b2;
		return;
	}
	// An end of B against the inside of A.
	if (da1 >= 0 && da3 <= 0) {
		float k = da1 / laa;
		if (lb.dot(b1 - a1 - la * k) >= 0) {
			r_s1 = a1 + la * k;
			r_s2 = b1;
			return;
		}
	}
	if (da2 >= 0 && da4 <= 0) {
		float k = da2 / laa;
		if (lb.dot(b2 - a1 - la * k) <= 0) {
			r_s1 = a1 + la * k;
			r_s2 = b2;
			return;
		}
	}
	// An end of A against the inside of B.
	if (db1 <= 0 && db2 >= 0) {
		float k = -db1 / lbb;
		if (la.dot(a1 - b1 - lb * k) >= 0) {
			r_s1 = a1;
			r_s2 = b1 + lb * k;
			return;
		}
	}
	if (db3 <= 0 && db4 >= 0) {
		float k = -db3 / lbb;
		if (la.dot(a2 - b1 - lb * k) <= 0) {
			r_s1 = a2;
			r_s2 = b1 + lb * k;
			return;
		}
	}
	// Inside both.
	float m = la.dot(lb);
	float det = laa * lbb - m * m;
	if (det <= 0) {
		r_s1 = a1;
		r_s2 = b1;
		return;
	}
	float f = 1.0f / det;
	float alpha = (da1 * lbb - db1 * m) * f;
	float beta = (da1 * m - db1 * laa) * f;
	r_s1 = a1 + la * alpha;
	r_s2 = b1 + lb * beta;
}

bool collide_capsules(const Capsule &p_A, const Capsule &p_B, SphereContact &r_contact) {
	const Vector3 &p1 = p_A.position, &u1 = p_A.axis;
	const Vector3 &p2 = p_B.position;
	Vector3 u2 = p_B.axis;
	float l1 = p_A.half_length, l2 = p_B.half_length;
	float g = u1.dot(u2);
	if (1 - g * g < 0.00001f) {
		if (g < 0) {
			u2 = -u2;
		}
		// The overlap of the two segments, measured along u1 from p1.
		float k = u1.dot(p1 - p2);
		float lo = -l1 > -l2 - k ? -l1 : -l2 - k;
		float hi = l2 - k < l1 ? l2 - k : l1;
		if (lo <= hi) {
			float s = (lo + hi) * 0.5f;
			return collide_spheres(p1 + u1 * s, p_A.radius, p2 + u2 * (s + k), p_B.radius, r_contact);
		}
	}
	Vector3 s1, s2;
	closest_segment_points(p1 + u1 * l1, p1 - u1 * l1, p2 + u2 * l2, p2 - u2 * l2, s1, s2);
	return collide_spheres(s1, p_A.radius, s2, p_B.radius, r_contact);
}

} // namespace

String PillPillSeparator::get_name() const {
	return "PillPillSeparator";
}

bool PillPillSeparator::handles(const Volume &p_A, const Volume &p_B) const {
	return as_pill(p_A) && as_pill(p_B);
}

void PillPillSeparator::separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const {
	const PillVolume *pill_A = as_pill(p_A);
	const PillVolume *pill_B = as_pill(p_B);
	ERR_FAIL_COND(!pill_A || !pill_B);
	Capsule A = describe(*pill_A, p_transform_A);
	Capsule B = describe(*pill_B, p_transform_B);
	// Every comparison with a value that is not a number is false, and the
	// routines below would then report a contact made of such values.
	bool finite = is_finite(A) && is_finite(B);
	ERR_FAIL_COND(!finite);
	SphereContact contact;
	if (!collide_capsules(A, B, contact)) {
		return;
	}
	Vector3 point_A = contact.position - contact.normal * contact.depth * 0.5f;
	Vector3 point_B = contact.position + contact.normal * contact.depth * 0.5f;
	// Finite values far out can still overflow on the way.
	bool finite_contact = is_finite(point_A) && is_finite(point_B);
	ERR_FAIL_COND(!finite_contact);
	ContactSolver::solve(&point_A, 1, &point_B, 1, p_handler);
}
