// Physics: the physics world, which keeps its registered bodies and their settings; PhysicsWorldSettings: its gravity.
#ifndef PHYSICS_H
#define PHYSICS_H
#include "types/list.h"
#include "types/math/vector3.h"
#include "types/signals/signal_target.h"

class PhysicsBody;

class PhysicsWorldSettings {
	Vector3 gravity;

public:
	void set_gravity(const Vector3 &p_gravity) { gravity = p_gravity; }
	Vector3 get_gravity() const { return gravity; }
	PhysicsWorldSettings() :
			gravity(0, -9.8f, 0) {}
};

// The world refers to its bodies and never owns them.
class Physics : public SignalTarget {
	static Physics *singleton;

	PhysicsWorldSettings world_settings;
	List<PhysicsBody *> body_list;
	int iterations = 0;

public:
	enum {
		DEFAULT_MAX_ITERATIONS = 10,
	};

	// The world most recently made that still exists; null when there is none.
	static Physics *get_singleton() { return singleton; }
	PhysicsWorldSettings *get_world_settings() { return &world_settings; }
	int get_iterations() const { return iterations; }

	// A body belongs to at most one world: one registered elsewhere is refused with a report.
	virtual void register_body(PhysicsBody *p_body);
	// Nothing happens for a body that is in no world.
	virtual void remove_body(PhysicsBody *p_body);
	virtual int get_body_list_count() const;
	// The registered bodies, in registration order.
	const List<PhysicsBody *> &get_body_list() const { return body_list; }

	explicit Physics(int p_iterations = DEFAULT_MAX_ITERATIONS);
	// Leaves every body it held in no world.
	virtual ~Physics();
};

#endif
