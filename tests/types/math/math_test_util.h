// Shared helpers of the math tests: bitwise float comparison and approximate vector checks.
#ifndef MATH_TEST_UTIL_H
#define MATH_TEST_UTIL_H

#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include "types/math/matrix4.h"

namespace math_test {

// Copies the four bytes with memcpy because reading the float through a uint32_t pointer would
// break strict aliasing.
inline uint32_t bits(float p_f) {
	uint32_t u;
	memcpy(&u, &p_f, 4);
	return u;
}

inline uint64_t bits(double p_d) {
	uint64_t u;
	memcpy(&u, &p_d, 8);
	return u;
}

// The tolerance is absolute and applies to each component on its own, so a difference of exactly
// p_eps passes. A NaN component makes its comparison false and so fails.
inline ::testing::AssertionResult near_v(const Vector3 &p_a, const Vector3 &p_b, float p_eps = 1e-5f) {
	if (fabsf(p_a.x - p_b.x) <= p_eps && fabsf(p_a.y - p_b.y) <= p_eps && fabsf(p_a.z - p_b.z) <= p_eps) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "(" << p_a.x << ", " << p_a.y << ", " << p_a.z << ") vs (" << p_b.x << ", "
										 << p_b.y << ", " << p_b.z << ")";
}

// The signs must match too: q and -q describe the same rotation but count as different here.
inline ::testing::AssertionResult near_q(const Quat &p_a, const Quat &p_b, float p_eps = 1e-5f) {
	if (fabsf(p_a.x - p_b.x) <= p_eps && fabsf(p_a.y - p_b.y) <= p_eps && fabsf(p_a.z - p_b.z) <= p_eps &&
			fabsf(p_a.w - p_b.w) <= p_eps) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "(" << p_a.x << ", " << p_a.y << ", " << p_a.z << ", " << p_a.w << ") vs ("
										 << p_b.x << ", " << p_b.y << ", " << p_b.z << ", " << p_b.w << ")";
}

inline ::testing::AssertionResult near_m(const Matrix4 &p_a, const Matrix4 &p_b, float p_eps = 1e-5f) {
	for (int i = 0; i < 16; i++) {
		// Written as a negated <= rather than a >, so that a NaN element is reported as a
		// mismatch.
		if (!(fabsf(p_a.elements[i] - p_b.elements[i]) <= p_eps)) {
			return ::testing::AssertionFailure() << "element " << i << ": " << p_a.elements[i] << " vs " << p_b.elements[i];
		}
	}
	return ::testing::AssertionSuccess();
}

// Stricter than near_v with a zero tolerance: 0.0f and -0.0f differ here, while a NaN matches one
// with the same bits.
inline bool same_bits(const Vector3 &p_a, const Vector3 &p_b) {
	return bits(p_a.x) == bits(p_b.x) && bits(p_a.y) == bits(p_b.y) && bits(p_a.z) == bits(p_b.z);
}

} // namespace math_test

#endif
