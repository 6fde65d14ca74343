// Oriented boxes for libccd, the independent overlap oracle of the box-box tests and benchmark, and the random placements both use.
#ifndef CCD_BOXES_H
#define CCD_BOXES_H

#include <ccd/ccd.h>
#include <math.h>

#include <random>
#include <vector>

#include "types/math/matrix4.h"

namespace ccd_boxes {

// A box of half sizes (hx, hy, hz) along the local axes of its placement.
struct Box {
	Vector3 half;
	Matrix4 transform;
};

struct Pair {
	Box a;
	Box b;
};

// The box's support point: the corner whose local signs follow the direction,
// all in double precision.
inline void support(const void *p_object, const ccd_vec3_t *p_direction, ccd_vec3_t *r_point) {
	const Box &box = *(const Box *)p_object;
	const float *m = box.transform.elements;
	double half[3] = { box.half.x, box.half.y, box.half.z };
	double out[3] = { m[12], m[13], m[14] };
	for (int axis = 0; axis < 3; axis++) {
		const float *col = m + 4 * axis;
		double along = col[0] * p_direction->v[0] + col[1] * p_direction->v[1] + col[2] * p_direction->v[2];
		double s = along >= 0 ? half[axis] : -half[axis];
		out[0] += col[0] * s;
		out[1] += col[1] * s;
		out[2] += col[2] * s;
	}
	ccdVec3Set(r_point, out[0], out[1], out[2]);
}

inline void center(const void *p_object, ccd_vec3_t *r_center) {
	const float *m = ((const Box *)p_object)->transform.elements;
	ccdVec3Set(r_center, m[12], m[13], m[14]);
}

inline ccd_t solver() {
	ccd_t ccd;
	CCD_INIT(&ccd);
	ccd.support1 = support;
	ccd.support2 = support;
	ccd.center1 = center;
	ccd.center2 = center;
	ccd.max_iterations = 1000;
	ccd.epa_tolerance = 1e-9;
	ccd.mpr_tolerance = 1e-9;
	return ccd;
}

inline Box grown(const Box &p_box, float p_by) {
	Box b = p_box;
	b.half = b.half + Vector3(p_by, p_by, p_by);
	return b;
}

enum Verdict {
	APART,
	OVERLAPPING,
	TOUCHING, // within p_margin of touching: libccd's answer changes within it
};

// libccd's answer for the boxes grown and shrunk by the margin: overlapping
// when even the shrunk boxes meet, apart when even the grown ones do not.
inline Verdict verdict(const Pair &p_pair, float p_margin) {
	ccd_t ccd = solver();
	Box small_a = grown(p_pair.a, -p_margin), small_b = grown(p_pair.b, -p_margin);
	Box big_a = grown(p_pair.a, p_margin), big_b = grown(p_pair.b, p_margin);
	if (ccdGJKIntersect(&small_a, &small_b, &ccd)) {
		return OVERLAPPING;
	}
	if (!ccdGJKIntersect(&big_a, &big_b, &ccd)) {
		return APART;
	}
	return TOUCHING;
}

inline Matrix4 random_rotation(std::mt19937 &p_rng, const Vector3 &p_origin) {
	std::normal_distribution<double> gauss;
	double w = gauss(p_rng), x = gauss(p_rng), y = gauss(p_rng), z = gauss(p_rng);
	double n = sqrt(w * w + x * x + y * y + z * z);
	w /= n;
	x /= n;
	y /= n;
	z /= n;
	// The rotation matrix of the unit quaternion, columns first.
	Matrix4 m((float)(1 - 2 * (y * y + z * z)), (float)(2 * (x * y + w * z)), (float)(2 * (x * z - w * y)), 0,
			(float)(2 * (x * y - w * z)), (float)(1 - 2 * (x * x + z * z)), (float)(2 * (y * z + w * x)), 0,
			(float)(2 * (x * z + w * y)), (float)(2 * (y * z - w * x)), (float)(1 - 2 * (x * x + y * y)), 0,
			p_origin.x, p_origin.y, p_origin.z, 1);
	return m;
}

// Boxes of half sizes 0.2 .. 1.5 turned at random, the second placed in a cube
// around the first so that about half of the pairs overlap.
inline std::vector<Pair> random_pairs(unsigned p_seed, int p_count) {
	std::mt19937 rng(p_seed);
	std::uniform_real_distribution<float> size(0.2f, 1.5f);
	std::uniform_real_distribution<float> spot(-2.2f, 2.2f);
	std::vector<Pair> pairs;
	for (int i = 0; i < p_count; i++) {
		Pair p;
		p.a.half = Vector3(size(rng), size(rng), size(rng));
		p.a.transform = random_rotation(rng, Vector3(0, 0, 0));
		p.b.half = Vector3(size(rng), size(rng), size(rng));
		Vector3 origin(spot(rng), spot(rng), spot(rng));
		p.b.transform = random_rotation(rng, origin);
		pairs.push_back(p);
	}
	return pairs;
}

// The box builder takes (half size along Y, along X, along Z).
inline Vector3 builder_extents(const Vector3 &p_half) {
	return Vector3(p_half.y, p_half.x, p_half.z);
}

} // namespace ccd_boxes

#endif
