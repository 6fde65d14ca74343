// Pills described to libccd, and their exact gaps to pills and boxes worked in double: the independent answers of the pill tests and benchmark.
#ifndef CCD_PILLS_H
#define CCD_PILLS_H

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "collision/ccd_boxes.h"
#include "collision/ccd_shapes.h"
#include "types/math/matrix4.h"

namespace ccd_pills {

// A pill of the engine's description: the core along the local Y axis.
struct Pill {
	float height;
	float radius;
	Matrix4 transform;
};

// The same pill as two world end points and a radius.
struct Capsule {
	double a[3];
	double b[3];
	double radius;
};

inline Capsule as_ccd(const Pill &p_pill) {
	Capsule c;
	const float *m = p_pill.transform.elements;
	double half = std::fabs((double)p_pill.height) * 0.5;
	for (int i = 0; i < 3; i++) {
		c.a[i] = (double)m[12 + i] + (double)m[4 + i] * half;
		c.b[i] = (double)m[12 + i] - (double)m[4 + i] * half;
	}
	c.radius = p_pill.radius;
	return c;
}

inline void capsule_support(const void *p_obj, const ccd_vec3_t *p_dir, ccd_vec3_t *r_vec) {
	const Capsule *c = static_cast<const Capsule *>(p_obj);
	double da = 0, db = 0, len = 0;
	for (int i = 0; i < 3; i++) {
		da += c->a[i] * p_dir->v[i];
		db += c->b[i] * p_dir->v[i];
		len += p_dir->v[i] * p_dir->v[i];
	}
	len = std::sqrt(len);
	const double *end = da >= db ? c->a : c->b;
	double k = len > 0 ? c->radius / len : 0;
	for (int i = 0; i < 3; i++) {
		r_vec->v[i] = end[i] + p_dir->v[i] * k;
	}
}

inline void capsule_centre(const void *p_obj, ccd_vec3_t *r_centre) {
	const Capsule *c = static_cast<const Capsule *>(p_obj);
	for (int i = 0; i < 3; i++) {
		r_centre->v[i] = (c->a[i] + c->b[i]) * 0.5;
	}
}

inline void point_at(const Capsule &p_c, double p_t, double r_p[3]) {
	for (int i = 0; i < 3; i++) {
		r_p[i] = p_c.a[i] + (p_c.b[i] - p_c.a[i]) * p_t;
	}
}

inline double point_segment_distance(const double p_p[3], const Capsule &p_c) {
	double e[3], w[3], ee = 0, ew = 0;
	for (int i = 0; i < 3; i++) {
		e[i] = p_c.b[i] - p_c.a[i];
		w[i] = p_p[i] - p_c.a[i];
		ee += e[i] * e[i];
		ew += e[i] * w[i];
	}
	double t = ee > 0 ? std::min(1.0, std::max(0.0, ew / ee)) : 0;
	double d = 0;
	for (int i = 0; i < 3; i++) {
		double r = w[i] - e[i] * t;
		d += r * r;
	}
	return std::sqrt(d);
}

// The distance from a point to the solid box (0 inside).
inline double point_box_distance(const double p_p[3], const ccd_shapes::Box &p_box) {
	double d = 0;
	for (int a = 0; a < 3; a++) {
		double local = 0;
		for (int i = 0; i < 3; i++) {
			local += (p_p[i] - p_box.centre[i]) * p_box.axes[a][i];
		}
		double beyond = std::fabs(local) - p_box.half[a];
		if (beyond > 0) {
			d += beyond * beyond;
		}
	}
	return std::sqrt(d);
}

// The least of a convex function of t over [0, 1], by golden-section search.
template <class F>
double least(F p_f) {
	const double g = 0.6180339887498949;
	double lo = 0, hi = 1;
	double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
	double f1 = p_f(x1), f2 = p_f(x2);
	for (int i = 0; i < 120; i++) {
		if (f1 < f2) {
			hi = x2;
			x2 = x1;
			f2 = f1;
			x1 = hi - g * (hi - lo);
			f1 = p_f(x1);
		} else {
			lo = x1;
			x1 = x2;
			f1 = f2;
			x2 = lo + g * (hi - lo);
			f2 = p_f(x2);
		}
	}
	return std::min(std::min(f1, f2), std::min(p_f(0), p_f(1)));
}

// The distance between the two pills' surfaces; negative when they overlap.
inline double pill_pill_gap(const Capsule &p_a, const Capsule &p_b) {
	double d = least([&](double t) {
		double p[3];
		point_at(p_a, t, p);
		return point_segment_distance(p, p_b);
	});
	return d - p_a.radius - p_b.radius;
}

// The distance between the pill and the box; negative when they overlap
// (then by at least the radius when the core enters the box).
inline double pill_box_gap(const Capsule &p_pill, const ccd_shapes::Box &p_box) {
	double d = least([&](double t) {
		double p[3];
		point_at(p_pill, t, p);
		return point_box_distance(p, p_box);
	});
	return d - p_pill.radius;
}

// Pills of height 0 .. 2.5 and radius 0.1 .. 1, turned at random, the second
// in a cube around the first so that about half of the pairs overlap.
inline std::vector<Pill> random_pills(std::mt19937 &p_rng, int p_count, float p_spread) {
	std::uniform_real_distribution<float> height(0.0f, 2.5f);
	std::uniform_real_distribution<float> radius(0.1f, 1.0f);
	std::uniform_real_distribution<float> spot(-p_spread, p_spread);
	std::vector<Pill> pills;
	for (int i = 0; i < p_count; i++) {
		Pill p;
		p.height = height(p_rng);
		p.radius = radius(p_rng);
		p.transform = ccd_boxes::random_rotation(p_rng, Vector3(spot(p_rng), spot(p_rng), spot(p_rng)));
		pills.push_back(p);
	}
	return pills;
}

inline ccd_t pill_pill_solver() {
	return ccd_shapes::setup(capsule_support, capsule_centre, capsule_support, capsule_centre);
}

inline ccd_t box_pill_solver() {
	return ccd_shapes::setup(ccd_shapes::box_support, ccd_shapes::box_centre, capsule_support, capsule_centre);
}

} // namespace ccd_pills

#endif
