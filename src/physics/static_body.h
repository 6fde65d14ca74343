// StaticBody: a body the simulation never moves by itself; moves requested by its owner are carried out in the next step.
#ifndef STATIC_BODY_H
#define STATIC_BODY_H
#include "physics/physics_body.h"

class StaticBody : public PhysicsBody {
	// A new body is moving towards the identity placement, where it already is.
	bool move_pending = true;
	float last_step = 0;
	// Derived by compute_change, which the const velocity getters run.
	mutable Vector3 linear_velocity;
	mutable Vector3 angular_velocity;
	Matrix4 current_transform;
	Matrix4 pending_transform;
	IRef<Volume> volume;
	bool collidable = true;
	float friction = 1.0f;
	float bounce = 0.0f;
	uint32_t extra_flags = 0;
	WeakRef<IAPI> owner;

public:
	// Places the body at once, dropping a pending move; reports no velocity.
	void teleport(const Matrix4 &p_transform);
	void set_collidable(bool p_collidable) { collidable = p_collidable; }
	void set_extra_flags(uint32_t p_flags) { extra_flags = p_flags; }
	uint32_t get_extra_flags() const { return extra_flags; }
	void set_friction(float p_friction) { friction = p_friction; }
	void set_bounce(float p_bounce) { bounce = p_bounce; }
	void set_owner(IRef<IAPI> p_owner);
	bool is_move_pending() const { return move_pending; }
	Matrix4 get_pending_transform() const { return pending_transform; }
	// Derives the velocities of the pending move from the last step's length; nothing before a step has run.
	void compute_change() const;
	// The angular velocity that turns the direction from into to in dt; zero when they are (anti)parallel.
	static Vector3 compute_angular_velocity(const Vector3 &p_from, const Vector3 &p_to, float p_dt);

	float get_friction() const override;
	float get_bounce() const override;
	float get_mass() const override;
	float get_inv_mass() const override;
	Matrix4 get_inv_inertia_tensor() const override;
	uint32_t get_flags() const override;
	// The placement the body is at; a requested move shows only once it was carried out.
	Matrix4 get_transform() const override;
	// Requests a move, carried out at the end of the next step.
	void set_transform(const Matrix4 &p_transform) override;
	IRef<Volume> get_volume() const override;
	Rect3 get_aabb() const override;
	Vector3 get_linear_velocity() const override;
	Vector3 get_angular_velocity() const override;
	void set_linear_velocity(const Vector3 &p_velocity) override;
	void set_angular_velocity(const Vector3 &p_velocity) override;
	void apply_impulse(const Vector3 &p_offset, const Vector3 &p_impulse) override;
	bool is_collidable() const override;
	// True only while a move is pending: a body at rest costs the world nothing.
	bool can_process() const override;
	bool is_pure_collision() const override;
	void collide_volume(const Volume &p_volume, const Matrix4 &p_transform, VolumeContactHandler *p_handler, float &r_friction, float &r_extra) override;
	IRef<IAPI> get_owner() const override;
	void integrate_changes(float p_dt) override;
	void integrate_forces(float p_dt) override;
	void integrate_velocities(float p_dt) override;
	bool can_freeze() const override;

	// The volume is required; a null one is reported and the body then has no box.
	explicit StaticBody(IRef<Volume> p_volume);
	~StaticBody() override;
};

#endif
