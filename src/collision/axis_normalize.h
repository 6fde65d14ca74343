// normalize_axis: Vector3::normalize written out where the separators' compiler can see it, with the same bits.
#ifndef AXIS_NORMALIZE_H
#define AXIS_NORMALIZE_H

#include "types/math/math_funcs.h"
#include "types/math/vector3.h"

// The same arithmetic as Vector3::normalize: the length in double rounded to
// float, then its float inverse; a zero vector stays as it is.
inline void normalize_axis(Vector3 &r_v) {
	real_t len = (real_t)Math::sqrt(r_v.squared_length());
	if (len == 0) {
		return;
	}
	real_t inv = 1.0f / len;
	r_v.x *= inv;
	r_v.y *= inv;
	r_v.z *= inv;
}

#endif
