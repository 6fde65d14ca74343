// The answers every body that the simulation never moves gives alike (the static body, the map's collision body).
#ifndef IMMOVABLE_BODY_H
#define IMMOVABLE_BODY_H

#include "types/math/vector3.h"

// Plain functions rather than a shared base: each body keeps its place in the
// class tree the script interface registers, and only calls these from its
// own overrides.
namespace immovable_body {

// No mass and no inverse mass: the solver treats the body as infinitely heavy.
inline float mass() {
	return 0.0f;
}

inline float inv_mass() {
	return 0.0f;
}

// Velocities and impulses given to the body are dropped.
inline void take_velocity(const Vector3 &) {}

inline void take_impulse(const Vector3 &, const Vector3 &) {}

// No force acts on it.
inline void integrate_forces(float) {}

// It never freezes.
inline bool can_freeze() {
	return false;
}

} // namespace immovable_body

#endif
