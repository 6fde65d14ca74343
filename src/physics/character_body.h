// CharacterBody: the upright body of a walking creature, which turns to a target direction, walks, stands on and rides floors, jumps and hovers.
#ifndef CHARACTER_BODY_H
#define CHARACTER_BODY_H
#include "physics/physics_body.h"

class CharacterBody : public PhysicsBody {
	Vector3 position;
	float max_walk_velocity = 0;
	float walk_accel = 9;
	float walk_damp = 14;
	float turn_speed = 10;
	float walk_velocity = 0;
	float jump_accel_dump = 0.1f;
	Vector3 linear_velocity;
	Vector3 target_dir;
	Vector3 facing_vector;
	float jump_impulse = 10;
	float jump_damp = 5;
	bool influence = false;
	bool jump = false;
	bool rising = false;
	bool hover = false;
	float gravity_factor = 1.0f;
	bool collidable = true;
	bool freezable = true;
	Vector3 applied_floor_velocity;
	Vector3 floor_velocity;
	Vector3 floor_point_velocity;
	bool floor_contact = false;
	float floor_time = 1e10f;
	float floor_timeout = 0.1f;
	Vector3 down;
	Matrix4 transform;
	IRef<Volume> volume;
	float mass = 0;
	float inv_mass = 0;
	bool friction_request = false;
	WeakRef<IAPI> owner;

	void apply_mass(float p_mass);
	// The placement at the body's position looking along -facing with up against
	// gravity; keeps the rotation it has where those give no frame.
	void look_along(const Vector3 &p_facing, const Vector3 &p_up);

public:
	// Non-finite masses are refused with a report: the constructor makes the body
	// immovable, set_mass keeps the mass it had. A character never turns from contacts.
	void set_mass(float p_mass);

	// The plain settings: any finite value is taken as given; a value that is not a
	// finite number is refused with a report.
	void set_walk_max_velocity(float p_velocity);
	float get_max_walk_velocity() const { return max_walk_velocity; }
	void set_walk_accel(float p_accel);
	float get_walk_accel() const { return walk_accel; }
	void set_walk_damp(float p_damp);
	float get_walk_damp() const { return walk_damp; }
	void set_turn_speed(float p_speed);
	float get_turn_speed() const { return turn_speed; }
	// The horizontal speed measured by the last integrate_forces.
	float get_walk_velocity() const { return walk_velocity; }
	// Scales walking acceleration and turning while airborne.
	void set_jump_accel_dump(float p_factor);
	void set_jump_impulse(float p_impulse);
	float get_jump_impulse() const { return jump_impulse; }
	// Stored and returned only.
	void set_jump_damp(float p_damp);
	float get_jump_damp() const { return jump_damp; }
	// The direction to walk and face; its part along gravity is ignored.
	void set_target_dir(const Vector3 &p_dir);
	Vector3 get_target_dir() const { return target_dir; }
	Vector3 get_facing_vector() const { return facing_vector; }
	void set_gravity_factor(float p_factor);
	float get_gravity_factor() const { return gravity_factor; }
	void set_hover(bool p_hover) { hover = p_hover; }
	bool get_hover() const { return hover; }
	// The jump request as last stored.
	bool is_jump() const { return jump; }
	bool is_rising() const { return rising; }
	void set_collidable(bool p_collidable) { collidable = p_collidable; }
	// In influence mode the body is not moved and reports FLAG_INFLUENCE.
	void set_influence(bool p_influence) { influence = p_influence; }
	bool is_influence() const { return influence; }
	float get_floor_time() const { return floor_time; }
	Vector3 get_floor_velocity() const { return floor_velocity; }
	Vector3 get_floor_point_velocity() const { return floor_point_velocity; }
	Vector3 get_applied_floor_velocity() const { return applied_floor_velocity; }
	bool has_floor_contact() const { return floor_contact; }
	Vector3 get_down() const { return down; }
	Vector3 get_position() const { return position; }
	bool get_friction_request() const { return friction_request; }

	// Starts a jump from the floor, or releases one; in hover mode only stores the request.
	void set_jump(bool p_jump);
	// Faces f at once (not normalised); the next step turns the facing back towards the target.
	void set_facing_vector(const Vector3 &p_facing);
	// Turns the target direction about gravity by the angle in radians.
	void spin(float p_angle);

	// The step's helpers.
	void process_floor(float p_dt);
	void process_jump(float p_dt);
	void fly(float p_dt);
	// Turns v about gravity towards t, faster the larger the angle left.
	void adjust_turn_velocity(Vector3 &r_v, const Vector3 &p_target, float p_dt, bool p_is_velocity);

	// On the floor: not rising and a floor contact less than the timeout ago.
	bool is_on_floor() const;
	// Moving against the world's gravity; false outside a world.
	bool is_going_up() const;
	// The world's gravity, or the negated Y axis of the placement outside a world.
	Vector3 get_gravity() const;

	void set_owner(IRef<IAPI> p_owner);

	float get_friction() const override;
	float get_bounce() const override;
	float get_mass() const override;
	float get_inv_mass() const override;
	Matrix4 get_inv_inertia_tensor() const override;
	uint32_t get_flags() const override;
	Matrix4 get_transform() const override;
	// Takes the translation only; the orientation stays. A matrix whose translation
	// is not finite is refused with a report.
	void set_transform(const Matrix4 &p_transform) override;
	IRef<Volume> get_volume() const override;
	Rect3 get_aabb() const override;
	Vector3 get_linear_velocity() const override;
	Vector3 get_angular_velocity() const override;
	// A vector with a component that is not a finite number is refused with a report.
	void set_linear_velocity(const Vector3 &p_velocity) override;
	void set_angular_velocity(const Vector3 &p_velocity) override;
	// Also forgets the floor velocity last applied, so the next step takes none off.
	void reset_velocity() override;
	// Linear only: the offset is ignored. Non-finite values are refused with a report.
	void apply_impulse(const Vector3 &p_offset, const Vector3 &p_impulse) override;
	// Floor detection: a contact whose normal is close to gravity is a floor.
	void notify_contact(const PhysicsBody &p_other, const Vector3 &p_point, const Vector3 &p_normal) override;
	bool is_collidable() const override;
	bool is_pure_collision() const override;
	void collide_volume(const Volume &p_volume, const Matrix4 &p_transform, VolumeContactHandler *p_handler, float &r_friction, float &r_extra) override;
	IRef<IAPI> get_owner() const override;
	// True exactly when the character cannot freeze.
	bool needs_collision_notify_even_if_peer_is_null() const override;
	bool must_avoid_penetration() const override;
	void integrate_forces(float p_dt) override;
	void integrate_velocities(float p_dt) override;
	bool can_freeze() const override;

	virtual void notify_friction_request(bool p_request);
	virtual bool has_kinetic_friction() const;
	virtual void set_can_freeze(bool p_can);
	virtual bool is_cb() const;

	// The volume is required; a null one is reported and the body then has no box.
	CharacterBody(IRef<Volume> p_volume, float p_mass = 0);
	~CharacterBody() override;
};

#endif
