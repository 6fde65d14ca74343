// RigidBody: the dynamic body that gravity accelerates, damping slows, contact impulses push and the world integrates.
#ifndef RIGID_BODY_H
#define RIGID_BODY_H
#include "physics/physics_body.h"

class RigidBody : public PhysicsBody {
	friend class SolverBodies;
	float mass = 0;
	float inv_mass = 0;
	float linear_damp = 0.1f;
	float angular_damp = 0.1f;
	Vector3 linear_velocity;
	Vector3 angular_velocity;
	// Diagonal of the inverse inertia in the body's own axes.
	Vector3 inv_inertia;
	Matrix4 inv_inertia_tensor;
	Matrix4 transform;
	float friction = 1.0f;
	float bounce = 0.5f;
	IRef<Volume> volume;
	WeakRef<IAPI> owner;
	bool affected_by_gravity = true;

	void apply_mass(float p_mass);

public:
	// Non-finite masses are refused with a report: the constructor makes the body
	// immovable, set_mass keeps the mass it had.
	void set_mass(float p_mass);
	// Recomputes the world tensor from the local inverse inertia and the current transform.
	void recreate_inertia_tensor();
	void set_friction(float p_friction) { friction = p_friction; }
	void set_bounce(float p_bounce) { bounce = p_bounce; }
	void set_affected_by_gravity(bool p_affected) { affected_by_gravity = p_affected; }
	bool get_affected_by_gravity() const { return affected_by_gravity; }
	void set_owner(IRef<IAPI> p_owner);
	void set_linear_damp(float p_damp) { linear_damp = p_damp; }
	float get_linear_damp() const { return linear_damp; }
	void set_angular_damp(float p_damp) { angular_damp = p_damp; }
	float get_angular_damp() const { return angular_damp; }
	Vector3 get_inv_inertia() const { return inv_inertia; }

	float get_friction() const override;
	float get_bounce() const override;
	float get_mass() const override;
	float get_inv_mass() const override;
	Matrix4 get_inv_inertia_tensor() const override;
	uint32_t get_flags() const override;
	Matrix4 get_transform() const override;
	// Takes the matrix as it is: the tensor follows at the next integrate_velocities, nothing is emitted.
	void set_transform(const Matrix4 &p_transform) override;
	IRef<Volume> get_volume() const override;
	Rect3 get_aabb() const override;
	Vector3 get_linear_velocity() const override;
	Vector3 get_angular_velocity() const override;
	// A vector with a component that is not a finite number is refused with a report.
	void set_linear_velocity(const Vector3 &p_velocity) override;
	void set_angular_velocity(const Vector3 &p_velocity) override;
	// No effect on an immovable body; an offset or impulse that is not finite is refused with a report.
	void apply_impulse(const Vector3 &p_offset, const Vector3 &p_impulse) override;
	bool is_pure_collision() const override;
	void collide_volume(const Volume &p_volume, const Matrix4 &p_transform, VolumeContactHandler *p_handler, float &r_friction, float &r_extra) override;
	IRef<IAPI> get_owner() const override;
	void integrate_forces(float p_dt) override;
	void integrate_velocities(float p_dt) override;
	bool can_freeze() const override;

	// The volume is required; a null one is reported and the body then has no box.
	RigidBody(IRef<Volume> p_volume, float p_mass = 0);
	~RigidBody() override;
};

#endif
