// Plane: construction from points, intersections and segment clipping.
#include "types/math/plane.h"
#include "types/string/rstring.h"

Plane::Plane(const Vector3 &p_point1, const Vector3 &p_point2, const Vector3 &p_point3, ClockDirection p_dir) {
	// The operand order sets the sign of the normal. For (0, 0, 0), (1, 0, 0), (0, 1, 0) the
	// clockwise branch gives (0, 0, -1), the other one (0, 0, 1).
	if (p_dir == CLOCKWISE) {
		normal = Vector3::cross(p_point1 - p_point3, p_point1 - p_point2);
	} else {
		normal = Vector3::cross(p_point1 - p_point2, p_point1 - p_point3);
	}
	normal.normalize();
	d = normal.dot(p_point1);
}

Plane &Plane::normalize() {
	real_t len = normal.length();
	if (len == 0) {
		normal.zero();
		d = 0;
		return *this;
	}
	// Both sides of normal.p = d shrink by one factor, so the plane keeps its points: (0, 0, 2)
	// with d = 6 becomes (0, 0, 1) with d = 3.
	normal = normal / len;
	d = d / len;
	return *this;
}

// Expects unit normals, as the dot product stands for the cosine of their angle. The same plane
// facing the other way gives -1 and does not match.
bool Plane::is_almost_like(const Plane &p_plane) const {
	return (double)normal.dot(p_plane.normal) > 0.999 && Math::absd(d - p_plane.d) < 0.0001;
}

Vector3 Plane::get_any_perpendicular_normal() const {
	Vector3 ref(1, 0, 0);
	// Near the x axis the projection below would leave almost nothing to normalise, so the y axis
	// serves instead.
	if (Math::absd(normal.dot(ref)) > 0.99) {
		ref = Vector3(0, 1, 0);
	}
	Vector3 r = ref - normal * normal.dot(ref);
	r.normalize();
	return r;
}

bool Plane::get_intersection_with_planes(const Plane &p_plane1, const Plane &p_plane2, Vector3 *p_result) const {
	const Vector3 &na = normal;
	const Vector3 &nb = p_plane1.normal;
	const Vector3 &nc = p_plane2.normal;
	// Cramer's rule: the planes x = 1, y = 2 and z = 3 give det = 1 and the point (1, 2, 3).
	real_t det = Vector3::cross(na, nb).dot(nc);
	if (Math::absd(det) <= 0.00001) {
		return false;
	}
	if (p_result) {
		*p_result = (Vector3::cross(nb, nc) * d + Vector3::cross(nc, na) * p_plane1.d + Vector3::cross(na, nb) * p_plane2.d) *
				(1.0f / det);
	}
	return true;
}

int Plane::get_intersection_with_segment(Vector3 p_from, Vector3 p_to, Vector3 *p_result, real_t p_epsilon) const {
	real_t den = normal.dot(p_from - p_to);
	if (Math::absf(den) <= p_epsilon) {
		return INTERSECT_NONE;
	}
	// t is 0 at p_from and 1 at p_to. From z = 3 to z = -1 against the plane z = 0, den is 4 and t
	// is 0.75.
	real_t t = (normal.dot(p_from) - d) / den;
	if (t < -p_epsilon || t > p_epsilon + 1.0) {
		return INTERSECT_NONE;
	}
	if (p_result) {
		*p_result = p_from + (p_to - p_from) * t;
	}
	return INTERSECT_POINT;
}

int Plane::get_intersection_with_ray(Vector3 p_from, Vector3 p_dir, Vector3 *p_result, real_t p_epsilon) const {
	real_t den = normal.dot(p_dir);
	if (Math::absf(den) <= p_epsilon) {
		return INTERSECT_NONE;
	}
	real_t t = (normal.dot(p_from) - d) / den;
	// Points ahead have a negative t here: from z = 5 along (0, 0, -1) to z = 0, den is -1 and t
	// is -5.
	if (t > p_epsilon) {
		return INTERSECT_NONE;
	}
	if (p_result) {
		*p_result = p_from - p_dir * t;
	}
	return INTERSECT_POINT;
}

int Plane::get_intersection_with_rect(Vector3 p_from, Vector3 p_dir, Vector3 *p_result, real_t p_epsilon) const {
	real_t den = normal.dot(p_dir);
	if (Math::absf(den) <= p_epsilon) {
		if (p_result) {
			*p_result = p_from;
		}
		return INTERSECT_COPLANAR;
	}
	real_t t = (normal.dot(p_from) - d) / den;
	if (p_result) {
		*p_result = p_from - p_dir * t;
	}
	return INTERSECT_POINT;
}

// The crossing parameter of the segment, when it crosses within epsilon of its ends.
static bool segment_crossing(const Plane &p_plane, const Vector3 &p_from, const Vector3 &p_to, real_t p_epsilon, real_t *r_t) {
	real_t den = p_plane.normal.dot(p_from - p_to);
	if (Math::absf(den) <= p_epsilon) {
		return false;
	}
	real_t t = (p_plane.normal.dot(p_from) - p_plane.d) / den;
	if (t < -p_epsilon || t > 1.0 + p_epsilon) {
		return false;
	}
	*r_t = t;
	return true;
}

bool Plane::get_segment_over(Vector3 &p_from, Vector3 &p_to, real_t p_epsilon) const {
	bool over = d < normal.dot(p_from);
	real_t t;
	// Without a crossing, the side of p_from answers for the whole segment.
	if (!segment_crossing(*this, p_from, p_to, p_epsilon, &t)) {
		return over;
	}
	Vector3 p = p_from + (p_to - p_from) * t;
	if (over) {
		p_to = p;
	} else {
		p_from = p;
	}
	return true;
}

bool Plane::get_segment_under(Vector3 &p_from, Vector3 &p_to, real_t p_epsilon) const {
	bool over = d < normal.dot(p_from);
	real_t t;
	if (!segment_crossing(*this, p_from, p_to, p_epsilon, &t)) {
		return !over;
	}
	Vector3 p = p_from + (p_to - p_from) * t;
	if (over) {
		p_from = p;
	} else {
		p_to = p;
	}
	return true;
}

Plane::operator String() const {
	return String(normal) + ", " + String::num(d);
}
