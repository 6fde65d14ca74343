// Checks the separators share on what volumes hand back: ranges that are numbers, support counts within the array, the class behind a type answer.
#ifndef SEPARATOR_CHECKS_H
#define SEPARATOR_CHECKS_H

#include <cmath>

#include "collision/volume.h"

namespace separator_checks {

// A range with a bound that is not a number (a radius or transform that is not
// one) cannot be compared: every test on it would answer "overlapping". One
// that ends before it starts (a sphere made with a negative radius) has no
// points to touch.
inline bool is_bad_range(float p_min, float p_max) {
	return std::isnan(p_min) || std::isnan(p_max) || p_min > p_max;
}

// A support count outside the caller's array: only a volume that breaks its
// contract (a script one) hands one back.
inline bool is_bad_count(int p_count, int p_max) {
	return p_count < 0 || p_count > p_max;
}

// The volume as the class its type answer names, or null: a volume may answer
// a type without being of its class (a script one), and then has none of the
// class's data to read.
template <class T>
const T *as_concrete(const Volume &p_volume, Volume::VolumeType p_type) {
	if (p_volume.get_volume_type() != p_type) {
		return nullptr;
	}
	return dynamic_cast<const T *>(&p_volume);
}

} // namespace separator_checks

#endif
