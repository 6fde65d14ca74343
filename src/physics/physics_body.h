// PhysicsBody: the abstract body every part of the physics world handles, with the freezing of resting bodies.
#ifndef PHYSICS_BODY_H
#define PHYSICS_BODY_H
#include "collision/volume.h"
#include "types/iapi/iref.h"
#include "types/signals/signals.h"
#include "types/variant.h"
#include <cstdint>

class Physics;
class PhysicsWorldSettings;

class PhysicsBody {
	friend class Physics;
	friend class SolverBodies;
	friend class BroadPhaseBasic;
	// Set and cleared only by the world the body is registered with.
	Physics *_ps = nullptr;
	Variant user_data;
	float idle_time = 0;
	float freeze_time = 0;
	// Fixed at construction and never reused in a run: the world orders pairs and
	// breaks ties by it, so a simulation never depends on where bodies were allocated.
	uint64_t serial;
	// The body's copy among the solver's (see SolverBodies), when it has one this step.
	int solver_slot = -1;
	// Its place in its world's walking order (Physics::body_slots) while registered.
	int world_slot = -1;
	// Its record in the first broad phase that holds it, so that the broad
	// phase finds it without a table (BroadPhaseBasic::find_record).
	void *broad_phase_record = nullptr;

public:
	enum : uint32_t {
		FLAG_STATIC = 1,
		FLAG_DYNAMIC = 4,
		FLAG_INFLUENCE = 8,
		FLAGS_COLLIDEABLE = FLAG_STATIC | FLAG_DYNAMIC,
		FLAGS_ALL = 0xFFFFFFFFu,
	};

	// Emitted after the body's placement changed inside the step or by a teleport.
	Signal<Method> transform_changed;

	virtual float get_friction() const = 0;
	virtual float get_bounce() const = 0;
	virtual float get_mass() const = 0;
	// 0: impulses cannot move the body.
	virtual float get_inv_mass() const = 0;
	// World-space, zero translation; the zero matrix for bodies that contacts do not turn.
	virtual Matrix4 get_inv_inertia_tensor() const = 0;
	virtual uint32_t get_flags() const = 0;
	virtual Matrix4 get_transform() const = 0;
	virtual void set_transform(const Matrix4 &p_transform) = 0;
	virtual IRef<Volume> get_volume() const = 0;
	// The world box of the volume at the current placement.
	virtual Rect3 get_aabb() const = 0;
	virtual Vector3 get_linear_velocity() const = 0;
	virtual Vector3 get_angular_velocity() const = 0;
	// The velocity of the material point at that world-oriented offset from the origin.
	virtual Vector3 get_velocity_at_point(const Vector3 &p_offset) const;
	virtual void set_linear_velocity(const Vector3 &p_velocity) = 0;
	virtual void set_angular_velocity(const Vector3 &p_velocity) = 0;
	virtual void reset_velocity();
	virtual void apply_impulse(const Vector3 &p_offset, const Vector3 &p_impulse) = 0;
	// A contact wakes a frozen body; an awake body keeps its idle time.
	virtual void notify_contact(const PhysicsBody &p_other, const Vector3 &p_point, const Vector3 &p_normal);
	virtual bool is_collidable() const;
	// The world integrates the body only while this is true.
	virtual bool can_process() const;
	virtual bool is_pure_collision() const = 0;
	virtual void collide_volume(const Volume &p_volume, const Matrix4 &p_transform, VolumeContactHandler *p_handler, float &r_friction, float &r_extra) = 0;
	// On a hit, the point and surface normal where the world segment meets the placed volume; outputs untouched otherwise.
	virtual bool intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) const;
	virtual IRef<IAPI> get_owner() const;
	virtual bool needs_collision_notify_even_if_peer_is_null() const;
	virtual bool must_avoid_penetration() const;
	virtual void integrate_changes(float p_dt);
	virtual void integrate_forces(float p_dt) = 0;
	virtual void integrate_velocities(float p_dt) = 0;
	virtual bool can_freeze() const = 0;
	// Frozen exactly while the frozen period has time left.
	virtual bool is_freezen() const;
	virtual void freeze();
	virtual void unfreeze(bool p_force);
	virtual void try_to_freeze();
	virtual void update_freeze(float p_dt);
	// Removes the body from its world first, so the world forgets it.
	virtual ~PhysicsBody();

	// The settings of the body's world; null while it is in none.
	PhysicsWorldSettings *get_world_settings() const;
	Physics *get_world() const { return _ps; }
	Variant get_user_data() const { return user_data; }
	void set_user_data(const Variant &p_data) { user_data = p_data; }
	float get_idle_time() const { return idle_time; }
	float get_freeze_time() const { return freeze_time; }
	// Increases with every body made; ordering by it is ordering by creation.
	uint64_t get_serial() const { return serial; }

	PhysicsBody();
	PhysicsBody(const PhysicsBody &) = delete;
	PhysicsBody &operator=(const PhysicsBody &) = delete;
};

// True when every component is a finite number; what the bodies accept from scripts.
bool physics_vector_is_finite(const Vector3 &p_v);
// True when every element is a finite number.
bool physics_matrix_is_finite(const Matrix4 &p_m);

// The mass rules of the bodies that have a mass: a negative mass is immovable,
// zero is a millionth, and a mass whose inverse is below 1e-7 is immovable too.
struct PhysicsMass {
	float mass = 0;
	float inv_mass = 0;
	// The mass the volume's inertia is asked for: the requested one, or the millionth for zero.
	float inertia_mass = 0;
};
PhysicsMass physics_mass_rules(float p_requested);

#endif
