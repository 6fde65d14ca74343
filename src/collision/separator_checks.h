// Checks the separators share on what volumes hand back: ranges that are numbers, support counts within the array.
#ifndef SEPARATOR_CHECKS_H
#define SEPARATOR_CHECKS_H

#include <cmath>

#include "collision/volume.h"

namespace separator_checks {

// A range with a bound that is not a number (a radius or transform that is not
// one) cannot be compared: every test on it would answer "overlapping".
inline bool is_bad_range(float p_min, float p_max) {
	return std::isnan(p_min) || std::isnan(p_max);
}

// A support count outside the caller's array: only a volume that breaks its
// contract (a script one) hands one back.
inline bool is_bad_count(int p_count, int p_max) {
	return p_count < 0 || p_count > p_max;
}

} // namespace separator_checks

#endif
