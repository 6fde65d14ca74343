// Shared pieces of the physics tests: an object store for the volumes, a volume with chosen moments, and a signal counter.
#ifndef PHYSICS_TEST_HELPERS_H
#define PHYSICS_TEST_HELPERS_H
#include <gtest/gtest.h>

#include "collision/collision_test_helpers.h"
#include "collision/sphere_volume.h"
#include "physics/broad_phase_basic.h"
#include "types/signals/signal_target.h"

namespace physics_test {

// Volumes are counted objects: each case gets an object store to hold them.
// Each case starts with the octree broad phase installed, as start-up leaves it.
class PhysicsTest : public collision_test::WithStore {
	BroadPhase::CreateFunc saved_create = nullptr;

protected:
	// Before the fixtures' own members, which may be worlds.
	PhysicsTest() :
			saved_create(BroadPhase::create_func) {
		BroadPhaseBasic::set_as_default();
	}
	~PhysicsTest() override { BroadPhase::create_func = saved_create; }
	IRef<Volume> sphere(float p_radius) { return iref_from_new<Volume>(memnew(SphereVolume(p_radius))); }
};

// A ball whose moments of inertia are chosen by the test; it remembers the mass it was asked about.
class MomentsVolume : public SphereVolume {
public:
	Vector3 moments;
	mutable float asked_mass = 0;
	mutable int asked = 0;
	Vector3 get_local_inertia(float p_mass) const override {
		asked_mass = p_mass;
		asked++;
		return moments;
	}
	explicit MomentsVolume(const Vector3 &p_moments) :
			SphereVolume(1.0f), moments(p_moments) {}
};

struct EmitCounter : public SignalTarget {
	int count = 0;
	void on_emit() { count++; }
};

inline Matrix4 translated(float p_x, float p_y, float p_z) {
	Matrix4 m;
	m.load_translate(p_x, p_y, p_z);
	return m;
}

} // namespace physics_test

#endif
