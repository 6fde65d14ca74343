// Math: the scalar functions every math type goes through, and the engine's random generator.
#ifndef MATH_FUNCS_H
#define MATH_FUNCS_H

#include <math.h>
#include <stdint.h>

#include "types/typedefs.h"

#define Math_PI 3.14159265358979323846

class Math {
public:
	enum {
		RANDOM_MAX = 2147483647
	};

	// State of the global generator; 1234567 at program start.
	static uint32_t default_seed;

	static inline double sin(double p_x) { return ::sin(p_x); }
	static inline double cos(double p_x) { return ::cos(p_x); }
	static inline double asin(double p_x) { return ::asin(p_x); }
	static inline double acos(double p_x) { return ::acos(p_x); }
	static inline double atan2(double p_y, double p_x) { return ::atan2(p_y, p_x); }
	// Remainder with the sign of the dividend.
	static inline double fmod(double p_a, double p_b) { return ::fmod(p_a, p_b); }
	static inline double floor(double p_x) { return ::floor(p_x); }
	static inline double pow(double p_base, double p_power) { return ::pow(p_base, p_power); }
	static inline double sqrt(double p_x) { return ::sqrt(p_x); }

	static inline float absf(float p_x) { return ::fabsf(p_x); }
	static inline double absd(double p_x) { return ::fabs(p_x); }

	// Halves away from zero; zero and small negatives give -0.
	static double round(double p_x);

	// 0 .. RANDOM_MAX from the global generator.
	static uint32_t rand();
	// The same step on a caller-held seed, which is advanced.
	static uint32_t rand_from_seed(uint32_t &p_seed);
	// rand() / RANDOM_MAX: in [0, 1], exactly 1 only for RANDOM_MAX.
	static double randf();
	// from + f * (to - from) with f in [0, 1] built in single precision.
	static double random(double p_from, double p_to);
};

#endif
