// Spheres and boxes described to libccd, the independent collision answer of the tests and benchmarks (never linked into the engine).
#ifndef CCD_SHAPES_H
#define CCD_SHAPES_H

#include <ccd/ccd.h>

#include <cmath>

#include "types/math/matrix4.h"

namespace ccd_shapes {

struct Sphere {
	double centre[3];
	double radius;
};

// A box of half extents about its centre, its local axes the columns of axes.
struct Box {
	double centre[3];
	double axes[3][3]; // axes[i] is local axis i in world space (unit)
	double half[3];
};

// The box of half extents p_half placed by a rigid transform: its axes are the
// transform's rotation columns, its centre the translation.
inline Box box_at(const Matrix4 &p_at, const Vector3 &p_half) {
	Box b;
	for (int k = 0; k < 3; k++) {
		b.centre[k] = p_at.elements[12 + k];
		b.half[k] = (&p_half.x)[k];
		for (int j = 0; j < 3; j++) {
			b.axes[k][j] = p_at.elements[k * 4 + j];
		}
	}
	return b;
}

inline void sphere_support(const void *p_obj, const ccd_vec3_t *p_dir, ccd_vec3_t *r_vec) {
	const Sphere *s = static_cast<const Sphere *>(p_obj);
	double len = std::sqrt(p_dir->v[0] * p_dir->v[0] + p_dir->v[1] * p_dir->v[1] + p_dir->v[2] * p_dir->v[2]);
	double k = len > 0 ? s->radius / len : 0;
	for (int i = 0; i < 3; i++) {
		r_vec->v[i] = s->centre[i] + p_dir->v[i] * k;
	}
}

inline void sphere_centre(const void *p_obj, ccd_vec3_t *r_centre) {
	const Sphere *s = static_cast<const Sphere *>(p_obj);
	for (int i = 0; i < 3; i++) {
		r_centre->v[i] = s->centre[i];
	}
}

inline void box_support(const void *p_obj, const ccd_vec3_t *p_dir, ccd_vec3_t *r_vec) {
	const Box *b = static_cast<const Box *>(p_obj);
	for (int i = 0; i < 3; i++) {
		r_vec->v[i] = b->centre[i];
	}
	for (int a = 0; a < 3; a++) {
		double d = b->axes[a][0] * p_dir->v[0] + b->axes[a][1] * p_dir->v[1] + b->axes[a][2] * p_dir->v[2];
		double s = d >= 0 ? b->half[a] : -b->half[a];
		for (int i = 0; i < 3; i++) {
			r_vec->v[i] += b->axes[a][i] * s;
		}
	}
}

inline void box_centre(const void *p_obj, ccd_vec3_t *r_centre) {
	const Box *b = static_cast<const Box *>(p_obj);
	for (int i = 0; i < 3; i++) {
		r_centre->v[i] = b->centre[i];
	}
}

inline ccd_t setup(ccd_support_fn p_support1, ccd_center_fn p_centre1, ccd_support_fn p_support2, ccd_center_fn p_centre2) {
	ccd_t ccd;
	CCD_INIT(&ccd);
	ccd.support1 = p_support1;
	ccd.support2 = p_support2;
	ccd.center1 = p_centre1;
	ccd.center2 = p_centre2;
	ccd.max_iterations = 500;
	return ccd;
}

} // namespace ccd_shapes

#endif
