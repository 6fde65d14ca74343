// Random box-box placements for the tests and benchmark, and libccd's verdict on them where it is not too close to call.
#ifndef CCD_BOXES_H
#define CCD_BOXES_H

#include <math.h>

#include <random>
#include <vector>

#include "collision/ccd_shapes.h"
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

// The box described to libccd, grown by p_by on every side.
inline ccd_shapes::Box as_ccd(const Box &p_box, float p_by) {
	ccd_shapes::Box out;
	const float *m = p_box.transform.elements;
	for (int axis = 0; axis < 3; axis++) {
		out.centre[axis] = m[12 + axis];
		for (int i = 0; i < 3; i++) {
			out.axes[axis][i] = m[4 * axis + i];
		}
	}
	out.half[0] = (double)p_box.half.x + p_by;
	out.half[1] = (double)p_box.half.y + p_by;
	out.half[2] = (double)p_box.half.z + p_by;
	return out;
}

inline ccd_t solver() {
	return ccd_shapes::setup(ccd_shapes::box_support, ccd_shapes::box_centre, ccd_shapes::box_support, ccd_shapes::box_centre);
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
	ccd_shapes::Box small_a = as_ccd(p_pair.a, -p_margin), small_b = as_ccd(p_pair.b, -p_margin);
	ccd_shapes::Box big_a = as_ccd(p_pair.a, p_margin), big_b = as_ccd(p_pair.b, p_margin);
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
