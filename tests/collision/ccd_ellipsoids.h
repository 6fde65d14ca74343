// Ellipsoids described to libccd (the tests' and benchmarks' independent overlap answer), with the engine ellipsoid's support mapping worked in double.
#ifndef CCD_ELLIPSOIDS_H
#define CCD_ELLIPSOIDS_H

#include <ccd/ccd.h>

#include <cmath>

#include "collision/ccd_shapes.h"
#include "types/math/matrix4.h"

namespace ccd_ellipsoids {

// Semi-axes along the columns of axes (unit, world space) about the centre.
// The support point is the one the engine's ellipsoid answers: the direction
// in local axes, made unit, scaled by the semi-axes (not the farthest point
// unless the semi-axes are equal). exact_support is the farthest point.
struct Ellipsoid {
	double centre[3];
	double axes[3][3]; // axes[i] is local axis i in world space
	double radius[3];
};

inline Ellipsoid from_placement(const Matrix4 &p_at, const Vector3 &p_radius) {
	Ellipsoid e;
	for (int k = 0; k < 3; k++) {
		e.centre[k] = p_at.elements[12 + k];
		e.radius[k] = (&p_radius.x)[k];
		for (int j = 0; j < 3; j++) {
			e.axes[k][j] = p_at.elements[k * 4 + j];
		}
	}
	return e;
}

inline void to_world(const Ellipsoid &p_e, const double p_local[3], ccd_vec3_t *r_vec) {
	for (int i = 0; i < 3; i++) {
		r_vec->v[i] = p_e.centre[i] + p_e.axes[0][i] * p_local[0] + p_e.axes[1][i] * p_local[1] + p_e.axes[2][i] * p_local[2];
	}
}

inline void local_direction(const Ellipsoid &p_e, const ccd_vec3_t *p_dir, double r_local[3]) {
	for (int a = 0; a < 3; a++) {
		r_local[a] = p_e.axes[a][0] * p_dir->v[0] + p_e.axes[a][1] * p_dir->v[1] + p_e.axes[a][2] * p_dir->v[2];
	}
}

inline void support(const void *p_obj, const ccd_vec3_t *p_dir, ccd_vec3_t *r_vec) {
	const Ellipsoid *e = static_cast<const Ellipsoid *>(p_obj);
	double l[3];
	local_direction(*e, p_dir, l);
	double len = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
	double k = len > 0 ? 1 / len : 0;
	double p[3] = { e->radius[0] * l[0] * k, e->radius[1] * l[1] * k, e->radius[2] * l[2] * k };
	to_world(*e, p, r_vec);
}

// The point of the surface farthest along the direction: r^2 l / |r l|.
inline void exact_support(const void *p_obj, const ccd_vec3_t *p_dir, ccd_vec3_t *r_vec) {
	const Ellipsoid *e = static_cast<const Ellipsoid *>(p_obj);
	double l[3];
	local_direction(*e, p_dir, l);
	double rl[3] = { e->radius[0] * l[0], e->radius[1] * l[1], e->radius[2] * l[2] };
	double len = std::sqrt(rl[0] * rl[0] + rl[1] * rl[1] + rl[2] * rl[2]);
	double k = len > 0 ? 1 / len : 0;
	double p[3] = { e->radius[0] * rl[0] * k, e->radius[1] * rl[1] * k, e->radius[2] * rl[2] * k };
	to_world(*e, p, r_vec);
}

inline void centre(const void *p_obj, ccd_vec3_t *r_centre) {
	const Ellipsoid *e = static_cast<const Ellipsoid *>(p_obj);
	for (int i = 0; i < 3; i++) {
		r_centre->v[i] = e->centre[i];
	}
}

} // namespace ccd_ellipsoids

#endif
